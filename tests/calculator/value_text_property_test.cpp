/*
 * Checks the text conversions against two properties from the fuzz header, which report a failure
 * as a non-empty message. checkValueText replays the stored seed files, and checkRoundTrip takes
 * chosen edge values and then random ones.
 */
#include "fuzz/value_text_property.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace isoberg {
namespace {

// The fuzz target's seed inputs, replayed through the same property.
TEST(ValueTextProperty, HoldsForTheFuzzSeeds) {
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ISOBERG_FUZZ_SEEDS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
        EXPECT_EQ(fuzzing::checkValueText(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size()),
                  "")
            << entry.path();
        ++seeds;
    }
    // Without a minimum, an empty seed directory would pass with nothing checked.
    EXPECT_GE(seeds, 10u);
}

class RoundTrip : public ::testing::TestWithParam<double> {};

TEST_P(RoundTrip, ShownValueReadsBack) {
    EXPECT_EQ(fuzzing::checkRoundTrip(GetParam()), "");
}

// The pairs sit on both sides of a rounding step: without decimals, 9999999.4 stays at seven
// digits while 9999999.5 becomes 10000000.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundTrip,
    ::testing::Values(0.0, -0.0, 0.125, -0.00001, -0.000001, 9.5, 0.99999996, -0.99999996,
                      9999999.4, 9999999.5, -999999.4, 1234567.0, 12345678.0, 1e-300, -1e-300,
                      5e-324, std::numeric_limits<double>::max(),
                      -std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN(), 10.0, 9.190190, -1.5));

TEST(RoundTrip, HoldsForRandomValuesOfEveryMagnitude) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = rng();
        double value = 0.0;
        // Raw bits reach every exponent, including infinities and NaN.
        std::memcpy(&value, &bits, sizeof value);
        // Half of the work goes to ordinary sizes, below 2^29 in magnitude, which raw bits seldom
        // give.
        const double scaled = std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(rng),
                                         static_cast<int>(rng() % 60) - 30);
        ASSERT_EQ(fuzzing::checkRoundTrip(value), "") << value;
        ASSERT_EQ(fuzzing::checkRoundTrip(scaled), "") << scaled;
    }
}

} // namespace
} // namespace isoberg
