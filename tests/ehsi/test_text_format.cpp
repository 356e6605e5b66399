// The modules' own formatting and the tick's wrap against the C library they stand in for: the
// texts must come out byte for byte as snprintf builds them, ties and near-ties of the rounding
// included, the wrap as fmod of the truncated value, and the range-checked truncations as trunc.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ehsi/numbers.h"
#include "contract/text_format.h"

namespace {

// "%4.1f" and "%4.0f" as the EHSI's readouts write them, "%03.2f" as the range gauge does.
std::string fixed(double value, int decimals) {
    char out[kFormatRoom];
    const int length = decimals == 2 ? formatFixed(out, value, 2, 3) : formatFixed4(out, value, decimals);
    return length < 0 ? "(none)" : std::string(out, static_cast<size_t>(length));
}

std::string cFixed(double value, int decimals) {
    char out[64];
    std::snprintf(out, sizeof out, decimals == 2 ? "%03.2f" : decimals == 1 ? "%4.1f" : "%4.0f", value);
    return out;
}

// Values the rounding can get wrong: exact ties (odd multiples of 0.25 and 0.5), decimals that lie
// just below or above their tie in binary (0.15, 0.35, 99.95), the neighbours of each, signs,
// zeros and the smallest numbers.
std::vector<double> hardValues() {
    std::vector<double> values = {0.0, -0.0, 0.04, -0.04, 0.05, -0.05, 0.15, 0.25, 0.35, 0.45, 0.5, 1.5, 2.5, -2.5,
                                  0.95, 9.95, 9.25, 99.94, 99.95, 99.96, 99.25, 99.75, 123.5, 124.5, 9999.5, 9999.4,
                                  -999.5, -12.5, -0.5, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, 1e-300, 67108863.75,
                                  0.125, 0.375, 32.925, 999.99, 999.995, 999.985, 0.005, 0.015, 19.745};
    for (int i = -40000; i <= 40000; ++i) {
        values.push_back(i * 0.025);   // every tie of one decimal, and every hundredth between
        values.push_back(i * 0.25 + 0.125);
    }
    const size_t base = values.size();
    for (size_t i = 0; i < base; ++i) {
        values.push_back(std::nextafter(values[i], INFINITY));
        values.push_back(std::nextafter(values[i], -INFINITY));
    }
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> distance(-1000.0, 10000.0);
    for (int i = 0; i < 200000; ++i) values.push_back(distance(random));
    return values;
}

TEST(TextFormat, FixedPointTextsAreTheCLibrarysToTheByte) {
    int differing = 0;
    for (double v : hardValues()) {
        for (int decimals : {0, 1, 2}) {
            if (decimals == 2 && std::fabs(v) >= 33554432.0) continue;  // beyond two decimals' limit: refused below
            if (fixed(v, decimals) == cFixed(v, decimals)) continue;
            if (++differing <= 10)
                ADD_FAILURE() << "value " << std::hexfloat << v << std::defaultfloat << " (" << v << ") with " << decimals
                              << " decimals: '" << fixed(v, decimals) << "', the C library '" << cFixed(v, decimals) << "'";
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(TextFormat, FixedPointRefusesWhatItCannotHold) {
    for (double v : std::vector<double>{INFINITY, -INFINITY, NAN, 67108864.0, -67108864.0, 1e300}) {
        char out[kFormatRoom];
        EXPECT_EQ(formatFixed4(out, v, 1), -1) << v;
        EXPECT_EQ(formatFixed4(out, v, 0), -1) << v;
    }
    // Two decimals: up to 2^25, so that the hundredths fit 32 bits.
    for (double v : std::vector<double>{INFINITY, NAN, 33554432.0, -33554432.0}) {
        char out[kFormatRoom];
        EXPECT_EQ(formatFixed(out, v, 2, 3), -1) << v;
    }
    EXPECT_EQ(fixed(33554431.99, 2), cFixed(33554431.99, 2));
}

TEST(TextFormat, WholeNumbersAreTheCLibrarysToTheByte) {
    std::vector<int32_t> values = {INT_MIN, INT_MIN + 1, INT_MAX, -1000, -100, -99, -10, -9, -1, 0};
    for (int32_t v = -1200; v <= 1200; ++v) values.push_back(v);
    for (int32_t p = 10; p < 1000000000; p *= 10) values.insert(values.end(), {p - 1, p, -p, 1 - p});
    for (int32_t v : values) {
        char out[kFormatRoom], expected[32];
        std::snprintf(expected, sizeof expected, "%03d", v);
        EXPECT_EQ(std::string(out, static_cast<size_t>(formatZeroPadded3(out, v))), expected);
        const uint32_t u = static_cast<uint32_t>(v);
        std::snprintf(expected, sizeof expected, "%3u", static_cast<unsigned>(u));
        EXPECT_EQ(std::string(out, static_cast<size_t>(formatSpacePadded3(out, u))), expected);
    }
}

// The wrap as it was first written: fmod of the truncated value, made positive.
uint32_t wrappedByFmod(double value) {
    if (!std::isfinite(value)) return 0;
    double whole = std::fmod(std::trunc(value), 4294967296.0);
    if (whole < 0.0) whole += 4294967296.0;
    return static_cast<uint32_t>(whole);
}

TEST(TextFormat, TheTickWrapsAsTheTruncatedValueModulo2To32) {
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 999.9, -999.9, 4294967295.0, 4294967296.0, 4294967297.5,
                                  -4294967296.0, -4294967297.0, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0,
                                  9007199254740993.0, 9223372036854775807.0, -9223372036854775808.0, 1.8446744073709552e19,
                                  -1.8446744073709552e19, 1e300, -1e300, DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, INFINITY, -INFINITY, NAN};
    for (double p = 1.0; p < 1e20; p *= 2.0) values.insert(values.end(), {p, -p, p * 3.0 + 0.75, -(p * 3.0 + 0.75)});
    const size_t base = values.size();
    for (size_t i = 0; i < base; ++i) {
        values.push_back(std::nextafter(values[i], INFINITY));
        values.push_back(std::nextafter(values[i], -INFINITY));
    }
    for (double v : values) EXPECT_EQ(truncateWrappedToUint32(v), wrappedByFmod(v)) << std::hexfloat << v;
}

// The truncations as they were first written: trunc, then the range of the whole number.
template <typename Integer>
bool truncatedByTrunc(double value, Integer* result) {
    if (!std::isfinite(value)) return false;
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(std::numeric_limits<Integer>::min()) ||
        whole > static_cast<double>(std::numeric_limits<Integer>::max()))
        return false;
    *result = static_cast<Integer>(whole);
    return true;
}

TEST(TextFormat, TruncationsTakeExactlyTheWholeNumbersThatFit) {
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 0.999, -0.999, 1.0, -1.0, 359.99, -99.5, 2147483647.0, 2147483647.5,
                                  2147483648.0, -2147483648.0, -2147483648.5, -2147483649.0, 4294967295.0, 4294967295.5,
                                  4294967296.0, 1e300, -1e300, DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, -DBL_TRUE_MIN, INFINITY,
                                  -INFINITY, NAN};
    const size_t base = values.size();
    for (size_t i = 0; i < base; ++i) {
        values.push_back(std::nextafter(values[i], INFINITY));
        values.push_back(std::nextafter(values[i], -INFINITY));
    }
    for (double v : values) {
        int32_t signedWhole = -7, signedExpected = -7;
        EXPECT_EQ(truncateToInt32(v, &signedWhole), truncatedByTrunc(v, &signedExpected)) << std::hexfloat << v;
        EXPECT_EQ(signedWhole, signedExpected) << std::hexfloat << v;
        uint32_t unsignedWhole = 7, unsignedExpected = 7;
        EXPECT_EQ(truncateToUint32(v, &unsignedWhole), truncatedByTrunc(v, &unsignedExpected)) << std::hexfloat << v;
        EXPECT_EQ(unsignedWhole, unsignedExpected) << std::hexfloat << v;
    }
}

}  // namespace
