/*
 * Checks the smoothing of a transfer table in its separate stages and as a whole. The complete
 * operation smooths with a window chosen from the smoothing value, resamples half a step back and
 * then scales the largest magnitude to one. That order matters: the peak is measured after
 * resampling, and the combined tests rebuild their expected tables the same way. Seeded random
 * tables make differences between windows visible.
 */
#include "estimation/TableSmoothing.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
std::vector<double> scaledToPeakOne(std::vector<double> table)
{
    const double peak = testsignals::largestMagnitude(table);
    for (double& value : table)
        value /= peak;
    return table;
}

std::vector<double> ramp(std::size_t length)
{
    std::vector<double> table(length);
    for (std::size_t i = 0; i < length; ++i)
        table[i] = static_cast<double>(i);
    return table;
}
} // namespace

TEST(SavitzkyGolayKernel, MatchesTheClassicCoefficients)
{
    struct Case
    {
        int window;
        int order;
        std::vector<double> numerators;
        double denominator;
    };
    // The numerators add up to the denominator, so a constant passes through unchanged. A parabola
    // goes through any three points exactly, which is why window 3 with order 2 leaves the middle
    // sample as it is.
    const Case cases[] = {
        { 3, 2, { 0, 1, 0 }, 1 },
        { 5, 3, { -3, 12, 17, 12, -3 }, 35 },
        { 7, 3, { -2, 3, 6, 7, 6, 3, -2 }, 21 },
    };
    for (const Case& c : cases)
    {
        const std::vector<double> kernel = savitzkyGolayKernel(c.window, c.order);
        ASSERT_EQ(kernel.size(), c.numerators.size()) << "window " << c.window;
        for (std::size_t i = 0; i < kernel.size(); ++i)
            EXPECT_NEAR(kernel[i], c.numerators[i] / c.denominator, 1e-12) << "window " << c.window << " entry " << i;
    }
}

TEST(SavitzkyGolayKernel, IsEmptyForWindowsAndOrdersOutOfRange)
{
    // The window must be odd and at least 3, and the order must lie between 0 and window - 1; the
    // pairs break these rules at their limits.
    const std::pair<int, int> invalid[] = { { 1, 0 }, { 2, 1 }, { 4, 2 }, { 5, 5 }, { 5, -1 }, { -3, 1 } };
    for (const auto& [window, order] : invalid)
        EXPECT_TRUE(savitzkyGolayKernel(window, order).empty()) << window << ", " << order;
    EXPECT_EQ(savitzkyGolayKernel(99, 3).size(), 99u);
}

TEST(SavitzkyGolaySmooth, MirrorsTheEdgesAndKeepsInteriorLines)
{
    const std::vector<double> smoothed = savitzkyGolaySmooth(ramp(20), 5);
    // Mirroring does not repeat the edge entry, so the window around entry 0 sees 2, 1, 0, 1, 2.
    // With the five-point coefficients that is (-6 + 12 + 0 + 12 - 6) / 35 = 12 / 35. Around entry
    // 1 it sees 1, 0, 1, 2, 3, giving (-3 + 0 + 17 + 24 - 9) / 35 = 29 / 35.
    EXPECT_NEAR(smoothed[0], 12.0 / 35.0, 1e-12);
    EXPECT_NEAR(smoothed[1], 29.0 / 35.0, 1e-12);
    for (std::size_t i = 2; i < 18; ++i)
        EXPECT_NEAR(smoothed[i], static_cast<double>(i), 1e-12);
    // The top end mirrors about entry 19 the same way the bottom mirrors about entry 0.
    EXPECT_NEAR(smoothed[19], 19.0 - 12.0 / 35.0, 1e-12);
    EXPECT_NEAR(smoothed[18], 19.0 - 29.0 / 35.0, 1e-12);
}

TEST(SavitzkyGolaySmooth, ShrinksTheWindowToShortTables)
{
    const std::vector<double> table = testsignals::uniform(50, -1.0, 1.0, 7);
    // With 50 entries the largest odd window that fits is 49, so the larger requests must give the
    // same result. The comparison with 47 shows that the window size still matters here.
    const std::vector<double> window49 = savitzkyGolaySmooth(table, 49);
    EXPECT_EQ(savitzkyGolaySmooth(table, 80), window49);
    EXPECT_EQ(savitzkyGolaySmooth(table, 100), window49);
    EXPECT_GT(testsignals::largestDifference(window49, savitzkyGolaySmooth(table, 47)), 1e-6);

    const std::vector<double> tiny = { 3.0, -1.0 };
    EXPECT_EQ(savitzkyGolaySmooth(tiny, 5), tiny);
    const std::vector<double> three = { 3.0, -1.0, 2.0 };
    EXPECT_LT(testsignals::largestDifference(savitzkyGolaySmooth(three, 9), three), 1e-15); // window 3: identity
}

TEST(ResampleHalfStep, InterpolatesHalfAStepBackAndKeepsTheEnds)
{
    // Entry i takes the value at i - 0.5, and the numbers match weights (-1, 9, 9, -1) / 16 on
    // entries i - 2 to i + 1: entries 2 and 3 both become 9 * 16 / 16 = 9. Entry 4 would become -1
    // by that rule but stays 0, because the first two and last two entries are kept.
    EXPECT_EQ(resampleHalfStep({ 0, 0, 16, 0, 0, 0 }), (std::vector<double> { 0, 0, 9, 9, 0, 0 }));
    const std::vector<double> short4 = { 1, 5, -2, 7 };
    EXPECT_EQ(resampleHalfStep(short4), short4);
    // A cubic is reproduced exactly half a step back.
    std::vector<double> cubic(12), expected(12);
    for (std::size_t i = 0; i < cubic.size(); ++i)
    {
        const double t = static_cast<double>(i);
        cubic[i] = t * t * t - 4 * t;
        expected[i] = (t - 0.5) * (t - 0.5) * (t - 0.5) - 4 * (t - 0.5);
    }
    const std::vector<double> resampled = resampleHalfStep(cubic);
    for (std::size_t i = 2; i + 2 < cubic.size(); ++i)
        EXPECT_NEAR(resampled[i], expected[i], 1e-12) << i;
}

TEST(SmoothTransferTable, ChoosesTheWindowFromTheSmoothingValue)
{
    const std::vector<double> table = testsignals::uniform(16384, -1.0, 1.0, 11);
    struct Case
    {
        int smoothing;
        std::optional<int> window;
    };
    // Values up to 1 skip the smoothing, even values move up to the next odd window, and the
    // window stops at 99.
    const Case cases[] = { { -5, std::nullopt },
                           { 0, std::nullopt },
                           { 1, std::nullopt },
                           { 2, 3 },
                           { 3, 3 },
                           { 4, 5 },
                           { 5, 5 },
                           { 6, 7 },
                           { 50, 51 },
                           { 51, 51 },
                           { 98, 99 },
                           { 99, 99 },
                           { 100, 99 },
                           { 1000, 99 } };
    for (const Case& c : cases)
    {
        const std::vector<double> expected =
            scaledToPeakOne(resampleHalfStep(c.window ? savitzkyGolaySmooth(table, *c.window) : table));
        EXPECT_LT(testsignals::largestDifference(smoothTransferTable(table, c.smoothing), expected), 1e-15)
            << "smoothing " << c.smoothing;
    }
    // Smoothing 1, 2 and 3 agree (window 3 changes nothing), 4 and 5 agree, 5 and 6 do not.
    EXPECT_LT(testsignals::largestDifference(smoothTransferTable(table, 1), smoothTransferTable(table, 3)), 1e-12);
    EXPECT_EQ(smoothTransferTable(table, 4), smoothTransferTable(table, 5));
    EXPECT_EQ(smoothTransferTable(table, 98), smoothTransferTable(table, 100));
    EXPECT_GT(testsignals::largestDifference(smoothTransferTable(table, 5), smoothTransferTable(table, 6)), 1e-3);
}

TEST(SmoothTransferTable, ScalesToPeakOne)
{
    EXPECT_EQ(smoothTransferTable({ 0, 0, 16, 0, 0, 0 }, 1), (std::vector<double> { 0, 0, 1, 1, 0, 0 }));

    // 1e308 is close to the largest double, about 1.8e308, so a plain sum of two such entries
    // would overflow. The negative constant shows that scaling divides by the magnitude and keeps
    // the sign. An all-zero table has no peak to divide by and must stay zero.
    for (const double constant : { 3.5, -0.25, 1e308 })
        for (const std::size_t length : { 1u, 2u, 5u, 16384u })
        {
            const std::vector<double> smoothed = smoothTransferTable(std::vector<double>(length, constant), 50);
            ASSERT_EQ(smoothed.size(), length);
            for (const double value : smoothed)
                EXPECT_DOUBLE_EQ(value, constant > 0 ? 1.0 : -1.0) << constant << " length " << length;
        }

    EXPECT_EQ(smoothTransferTable(std::vector<double>(100, 0.0), 50), std::vector<double>(100, 0.0));
    EXPECT_TRUE(smoothTransferTable({}, 50).empty());
}

TEST(SmoothTransferTable, KeepsTheOutermostEntriesThroughTheResampling)
{
    const std::vector<double> table = testsignals::uniform(16384, -2.0, 2.0, 5);
    const std::vector<double> resampled = resampleHalfStep(table);
    // The divisor is the peak of the resampled table, not of the input, so even the entries that
    // resampling leaves alone are compared after division by it.
    const double peak = testsignals::largestMagnitude(resampled);
    const std::vector<double> smoothed = smoothTransferTable(table, 1);
    for (const std::size_t i : { 0u, 1u, 16382u, 16383u })
        EXPECT_EQ(smoothed[i], table[i] / peak) << i;
    EXPECT_NE(smoothed[2], table[2] / peak);
}
