#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace isoberg::test {

/// Prints a table case as its name in test listings and failure messages. A test file brings it
/// into its own namespace with `using test::PrintTo;`, where GoogleTest finds it.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

/// Names a table case's test after the case, for INSTANTIATE_TEST_SUITE_P.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& testCase) {
    return std::string(testCase.param.name);
}

} // namespace isoberg::test
