/*
 * Checks the filling of missing table entries and the bin averaging that can produce a table with
 * such gaps. Small tables show the rules exactly, and grid-sized ones show the behaviour with very
 * few known entries.
 */
#include "estimation/TableCompletion.h"
#include "estimation/BinAveraging.h"
#include "estimation/TransferGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(CompleteTable, BridgesGapsAndExtendsTheEdgesLinearly)
{
    struct Case
    {
        const char* name;
        std::vector<double> table;
        std::vector<double> completed;
    };
    // Interior gaps are filled first, and the edges then continue the slope of their two outermost
    // entries. In { NaN, 0, NaN, 4, NaN } the gap becomes 2, so the slope is 2 at both ends,
    // giving -2 and 6. The values are small integers, which lets the comparison be exact.
    const Case cases[] = {
        { "no value", { kNaN, kNaN, kNaN }, { 0, 0, 0 } },
        { "one value", { kNaN, 2.5, kNaN, kNaN }, { 2.5, 2.5, 2.5, 2.5 } },
        { "interior gap", { 1, kNaN, kNaN, 4 }, { 1, 2, 3, 4 } },
        { "two gaps", { 0, kNaN, 2, kNaN, kNaN, -4 }, { 0, 1, 2, 0, -2, -4 } },
        { "edges follow the outermost pair", { kNaN, kNaN, 1, 2, 4, kNaN }, { -1, 0, 1, 2, 4, 6 } },
        { "edge slope taken after filling", { kNaN, 0, kNaN, 4, kNaN }, { -2, 0, 2, 4, 6 } },
        { "infinities are gaps", { kInf, 1, -kInf, 3 }, { 0, 1, 2, 3 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(completeTable(c.table), c.completed) << c.name;
}

TEST(CompleteTable, TurnsAGridTableWithOneOrNoEntryIntoAConstant)
{
    std::vector<double> table(kTransferTableSize, kNaN);
    EXPECT_EQ(completeTable(table), std::vector<double>(kTransferTableSize, 0.0));
    table[9000] = -0.75;
    EXPECT_EQ(completeTable(table), std::vector<double>(kTransferTableSize, -0.75));
}

TEST(CompleteTable, ExtensionIsUnbounded)
{
    std::vector<double> table(kTransferTableSize, kNaN);
    table[4096] = 0.0;
    table[4097] = 0.001;
    const std::vector<double> completed = completeTable(table);
    // Two neighbouring entries fix the slope at 0.001 per step: 4096 steps down give -4.096 and
    // 12287 steps up give about 12.287, with no clamp to [-1, 1].
    EXPECT_NEAR(completed.front(), -4.096, 1e-12);
    EXPECT_NEAR(completed.back(), 0.001 * (16383 - 4096), 1e-9);
}

TEST(AverageBins, AveragesEachGridBinAndLeavesEmptyBinsNaN)
{
    const double step = 2.0 / 16383.0;
    // The bin is the whole number of steps above -1. Samples at 0 and 0.5 steps share bin 0 with
    // mean (1 + 3) / 2 = 2, and 1.5 steps lands in bin 1. The pair with a NaN x must not reach any
    // bin.
    const std::vector<double> x = { -1.0, -1.0 + 0.5 * step, -1.0 + 1.5 * step, 1.0, 1.0 - 0.5 * step, 7.0, kNaN, 0.0 };
    const std::vector<double> y = { 1.0, 3.0, 10.0, 4.0, 6.0, 8.0, 100.0, kInf };
    const std::vector<double> bins = averageBins(x, y);
    ASSERT_EQ(bins.size(), kTransferTableSize);
    EXPECT_DOUBLE_EQ(bins[0], 2.0);
    EXPECT_DOUBLE_EQ(bins[1], 10.0);
    EXPECT_DOUBLE_EQ(bins[16382], 6.0);  // 1 - step/2 lies in [x_16382, x_16383)
    EXPECT_DOUBLE_EQ(bins[16383], 6.0);  // x = +1 and the clamped 7 both land in the top bin
    EXPECT_TRUE(std::isnan(bins[8191])); // x = 0 came with an infinite y
    EXPECT_TRUE(std::isnan(bins[2]));
}
