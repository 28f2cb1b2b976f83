// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a transfer table as a curve.
#include "analysis/CurveTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(CurveTable, EntriesAreJoinedByStraightLinesAndHeldBeyondTheEnds)
{
    const std::vector<double> table { 0.0, 1.0, 4.0 }; // at x = -1, 0, +1
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double x, y;
    } points[] = { { -1.0, 0.0 }, { -0.5, 0.5 }, { 0.0, 1.0 },  { 0.5, 2.5 }, { 1.0, 4.0 },
                   { -3.0, 0.0 }, { 7.0, 4.0 },  { -inf, 0.0 }, { inf, 4.0 } };
    for (const auto& p : points)
        EXPECT_DOUBLE_EQ(analysis::evaluateCurve(table, p.x), p.y) << p.x;
    EXPECT_TRUE(std::isnan(analysis::evaluateCurve(table, std::nan(""))));
    EXPECT_TRUE(std::isnan(analysis::evaluateCurve({}, 0.0)));
    EXPECT_EQ(analysis::evaluateCurve({ 0.3 }, 0.9), 0.3);
}

TEST(CurveTable, SummaryGivesTheRangeTheKeyValuesAndTheDirection)
{
    const struct
    {
        const char* name;
        std::vector<double> table;
        double minimum, maximum, atZero;
        bool nonDecreasing, nonIncreasing;
    } cases[] = {
        { "rising", { -1.0, 0.0, 1.0 }, -1.0, 1.0, 0.0, true, false },
        { "falling", { 2.0, 1.0, -1.0 }, -1.0, 2.0, 1.0, false, true },
        { "constant", { 0.5, 0.5 }, 0.5, 0.5, 0.5, true, true },
        { "folded", { 1.0, -1.0, 1.0 }, -1.0, 1.0, -1.0, false, false },
    };
    for (const auto& c : cases)
    {
        const auto s = analysis::summariseCurve(c.table);
        EXPECT_EQ(s.minimum, c.minimum) << c.name;
        EXPECT_EQ(s.maximum, c.maximum) << c.name;
        EXPECT_EQ(s.atMinusOne, c.table.front()) << c.name;
        EXPECT_EQ(s.atZero, c.atZero) << c.name;
        EXPECT_EQ(s.atPlusOne, c.table.back()) << c.name;
        EXPECT_EQ(s.nonDecreasing, c.nonDecreasing) << c.name;
        EXPECT_EQ(s.nonIncreasing, c.nonIncreasing) << c.name;
    }
}
// A local fit's last values turning steeply beyond the inputs reached (here below -0.8) are
// replaced by the line of the outermost stretch reached; a side reached to its end is kept.
TEST(CurveTable, IsContinuedBeyondTheInputsReachedAlongItsOutermostStretch)
{
    constexpr size_t n = 16384;
    std::vector<double> table(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double x = 2.0 * static_cast<double>(i) / (n - 1) - 1.0;
        table[i] = x < -0.8 ? 50.0 : 0.5 * x;
    }
    const auto continued = analysis::continuedBeyond(table, -0.8, 1.0);
    EXPECT_NEAR(analysis::evaluateCurve(continued, -1.0), -0.5, 1e-9);
    EXPECT_NEAR(analysis::evaluateCurve(continued, -0.9), -0.45, 1e-9);
    for (size_t i = n / 2; i < n; ++i)
        ASSERT_EQ(continued[i], table[i]);
    // Reached within a hair of both ends (a sampled tone): nothing changes.
    EXPECT_EQ(analysis::continuedBeyond(table, -0.9999, 1.0), table);
    // Garbage ranges change nothing either.
    EXPECT_EQ(analysis::continuedBeyond(table, std::nan(""), 1.0), table);
    EXPECT_EQ(analysis::continuedBeyond(table, 0.5, -0.5), table);
}
} // namespace
