// A fixture whose every test has a folder of its own, made empty before the test and removed after
// it: one per process, suite and test, as the same test may run at once from another build tree.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace test_support {

class TestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test.test_suite_name()) + "_" + std::to_string(::getpid()) + "_" + test.name();
        std::replace(name.begin(), name.end(), '/', '_');  // a parameterized test's names hold slashes
        root_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path root_;
};

}  // namespace test_support
