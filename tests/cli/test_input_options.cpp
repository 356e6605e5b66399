// The bench's input options: every whole number is checked against its range before it is
// narrowed, and refused with the option's name and range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/cli/inputs_options.h"

namespace {

struct OptionCase {
    std::vector<std::string> args;
    std::string expected;  // empty: taken
};

// Parses the options as the commands do; returns the refusal, or "" when all were taken.
std::string refusal(const std::vector<std::string>& args, bench::ManualInputs& inputs) {
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            if (!bench::takeInputOption(args, i, inputs)) return "not an input option: " + args[i];
        }
    } catch (const bench::UsageError& e) {
        return e.what();
    }
    return "";
}

TEST(InputOptions, WholeNumbersOutsideTheirRangeAreRefusedWithNameAndRange) {
    const OptionCase cases[] = {
        // Values that a narrowing to 32 bits used to wrap onto others (failure 20, click x 5).
        {{"--fail", "4294967316"}, "--fail takes a whole number from 0 to 1000000, not '4294967316'"},
        {{"--click", "4294967301,62"}, "--click x takes a whole number from -2147483648 to 2147483647"},
        {{"--click", "5,-2147483649"}, "--click y takes a whole number from -2147483648 to 2147483647"},
        {{"--click", "5,62,4294967296"}, "--click bits takes a whole number from 0 to 4294967295"},
        {{"--click", "5,62,left,10001"}, "--click repeats takes a whole number from 0 to 10000"},
        {{"--set", "4294967297=1"}, "--set token takes a whole number from 1 to 100000"},
        {{"--passes", "99999999999999999999"}, "--passes takes a whole number from 1 to 1000000"},
        {{"--rxp", "version=-1"}, "--rxp version takes a whole number from 0 to 4294967295"},
        {{"--fsgps", "valid=0x100000000"}, "--fsgps valid takes a whole number from 0 to 4294967295"},
        {{"--fail", "20x"}, "--fail takes a whole number"},
        // The ends of each range are taken.
        {{"--fail", "0", "--fail", "1000000", "--click", "-2147483648,2147483647,0xFFFFFFFF,10000",
          "--set", "882=1", "--passes", "1000000", "--rxp", "version=4294967295"}, ""},
    };
    for (const OptionCase& c : cases) {
        bench::ManualInputs inputs;
        const std::string message = refusal(c.args, inputs);
        if (c.expected.empty()) {
            EXPECT_EQ(message, "") << c.args[0];
        } else {
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        }
    }
}

TEST(InputOptions, TakenNumbersKeepTheirValue) {
    bench::ManualInputs inputs;
    ASSERT_EQ(refusal({"--fail", "21", "--click", "-5,330,0x20000000,3"}, inputs), "");
    ASSERT_EQ(inputs.failures.size(), 1u);
    EXPECT_EQ(inputs.failures[0], 21);
    ASSERT_EQ(inputs.clicks.size(), 1u);
    EXPECT_EQ(inputs.clicks[0].x, -5);
    EXPECT_EQ(inputs.clicks[0].y, 330);
    EXPECT_EQ(inputs.clicks[0].bits, 0x20000000u);
    EXPECT_EQ(inputs.clicks[0].repeats, 3);
}

}  // namespace
