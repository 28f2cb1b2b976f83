// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/CaptureAlignment.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace analysis;

namespace
{
// Checks which samples alignCapture pairs up for given latencies, and how applyFractionalShift
// interpolates between them. Most inputs are ramps holding their own index, so an output value
// tells directly which sample, or which point between two samples, it came from. Curved data and
// very short captures cover what ramps cannot show.
constexpr int snapshotSize = 131072;

// Snapshot whose X and Y values are their own indices (Y offset so the two never mix).
struct IndexSnapshot
{
    std::vector<double> x = std::vector<double>(snapshotSize);
    std::vector<double> y = std::vector<double>(snapshotSize);
    IndexSnapshot()
    {
        std::iota(x.begin(), x.end(), 0.0);
        std::iota(y.begin(), y.end(), 1e6);
    }
};
} // namespace

TEST(CaptureAlignment, WholeLatenciesSelectTheNewestPairsWithoutTouchingThem)
{
    const IndexSnapshot s;
    struct Case
    {
        int length;
        double latX, latY;
        long expectedCount, firstX, firstY;
    };
    const long start16k = snapshotSize - 16384;
    // The larger latency sets how many pairs are lost, and the signal with the smaller one starts
    // later by the difference. With X at 512, X starts at 114688, Y at 115200, and 16384 - 512 =
    // 15872 pairs remain. Equal latencies of 7 still cost 7 pairs, though both start at the same
    // index.
    const Case cases[] = {
        { 131072, 0.0, 0.0, 131072, 0, 0 },
        { 16384, 0.0, 0.0, 16384, start16k, start16k },
        { 16384, 512.0, 0.0, 16384 - 512, start16k, start16k + 512 },
        { 16384, 0.0, 3.0, 16384 - 3, start16k + 3, start16k },
        { 16384, 7.0, 7.0, 16384 - 7, start16k, start16k },
    };
    for (const auto& c : cases)
    {
        const auto aligned = analysis::alignCapture(s.x, s.y, c.length, c.latX, c.latY);
        ASSERT_TRUE(aligned.has_value());
        ASSERT_EQ(static_cast<long>(aligned->x.size()), c.expectedCount);
        ASSERT_EQ(aligned->y.size(), aligned->x.size());
        for (size_t k = 0; k < aligned->x.size(); ++k)
        {
            // Exact equality is meant: whole latencies only select samples, and these integers are
            // exact in a double.
            ASSERT_EQ(aligned->x[k], static_cast<double>(c.firstX + static_cast<long>(k))) << k;
            ASSERT_EQ(aligned->y[k], 1e6 + static_cast<double>(c.firstY + static_cast<long>(k))) << k;
        }
    }
}

TEST(CaptureAlignment, FractionalLatencyInterpolatesAndDropsTheMargins)
{
    const IndexSnapshot s;
    const long start = snapshotSize - 16384;

    // X half a sample late: e = 1, X starts at its own index 0 shifted by 0.5, Y at index 1.
    const auto half = analysis::alignCapture(s.x, s.y, 16384, 0.5, 0.0);
    ASSERT_TRUE(half.has_value());
    // The 7 lost pairs are a margin of 2, e = 1 and 4 dropped ends. X then reads 0.5 below Y's
    // index in each pair, which is the latency asked for.
    ASSERT_EQ(half->x.size(), 16384u - 7);
    for (size_t k = 0; k < half->x.size(); ++k)
    {
        // Catmull-Rom reproduces a straight line exactly.
        ASSERT_NEAR(half->x[k], start + 2.5 + static_cast<double>(k), 1e-9) << k;
        ASSERT_EQ(half->y[k], 1e6 + start + 3.0 + static_cast<double>(k)) << k;
    }

    // Both 2.5 late: both interpolated, still aligned sample for sample.
    const auto both = analysis::alignCapture(s.x, s.y, 16384, 2.5, 2.5);
    ASSERT_TRUE(both.has_value());
    ASSERT_EQ(both->x.size(), 16384u - 2 - 3 - 4); // margin, e = 3, then the dropped ends
    for (size_t k = 0; k < both->x.size(); ++k)
        ASSERT_NEAR(both->y[k] - both->x[k], 1e6, 1e-6) << k;
    EXPECT_NEAR(both->x.front(), start + 2.5, 1e-9);
}

TEST(CaptureAlignment, FractionalShiftFollowsCatmullRomOnCurvedData)
{
    // Cubes, because a straight line would not tell Catmull-Rom from plain linear interpolation.
    std::vector<double> v { 0, 1, 8, 27, 64, 125, 216 };
    const auto original = v;
    applyFractionalShift(v, 0.25);

    // Two samples at each end stay as they were; at index 5 the four-point formula would already
    // need a sample past the end.
    for (size_t i : { 0u, 1u, 5u, 6u })
        EXPECT_EQ(v[i], original[i]);
    for (size_t i = 2; i <= 4; ++i)
    {
        // Neighbours come from the untouched copy, since v has been overwritten by now. At i = 2
        // they are 1, 8, 27 and 64, giving 11.484375, not the true cube of 2.25, 11.390625.
        const double p0 = original[i - 1], p1 = original[i], p2 = original[i + 1], p3 = original[i + 2], f = 0.25;
        const double expected = 0.5 * (2 * p1 + (p2 - p0) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f +
                                       (3 * p1 - p0 - 3 * p2 + p3) * f * f * f);
        EXPECT_DOUBLE_EQ(v[i], expected) << i;
    }

    auto unchanged = original;
    // A shift this small must count as none: interpolating would move the middle values by about
    // 1e-9 and break the exact comparison.
    applyFractionalShift(unchanged, 1e-10);
    EXPECT_EQ(unchanged, original);
}

TEST(CaptureAlignment, LatenciesThatLeaveNoPairGiveNothing)
{
    const std::vector<double> tiny(600, 1.0);
    // The length limits the pairs, not the 600 samples available: 512 - 512 leaves none, while 600
    // - 512 below leaves 88.
    EXPECT_FALSE(alignCapture(tiny, tiny, 512, 512.0, 0.0).has_value());
    EXPECT_FALSE(alignCapture({}, {}, 16384, 0.0, 0.0).has_value());
    EXPECT_TRUE(alignCapture(tiny, tiny, 600, 512.0, 0.0).has_value());
}
