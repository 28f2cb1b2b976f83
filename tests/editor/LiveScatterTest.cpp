// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorTestSupport.h"

#include "analysis/CaptureAlignment.h"

using namespace editor_test;

namespace
{
// Opposite signs and different sizes, so swapped or mirrored channels would give wrong points.
constexpr double kSlopeX = 1.0e-6;
constexpr double kSlopeY = -0.5e-6;

// Fills the whole ring with straight ramps, so a sample at a fractional position is known exactly.
void fillRingWithRamps(PluginAudioProcessor& processor, int count = -1)
{
    const int n = count < 0 ? processor.captureBuffer.getCapacity() : count;
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        x[static_cast<size_t>(i)] = kSlopeX * i;
        y[static_cast<size_t>(i)] = kSlopeY * i;
    }
    processor.captureBuffer.push(x.data(), y.data(), n);
}
} // namespace

TEST(EditorLiveScatter, PairsTheNewestSamplesDelayedByTheLagsAndScaledByTheGains)
{
    struct Case
    {
        // Lags are in samples, gains in dB.
        float lagX, lagY, scaleX, scaleY;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f },    { 2.5f, 0.0f, 0.0f, 0.0f },     { 0.0f, 2.5f, 0.0f, 0.0f },
        { 2.5f, 7.25f, 0.0f, 0.0f },   { 0.0f, 0.0f, -36.0f, -36.0f }, { 0.0f, 0.0f, 36.0f, 36.0f },
        { 512.0f, 0.0f, 6.0f, -6.0f },
    };

    EditorFixture f;
    // The ring is filled once. Each case changes only parameters and ticks again, so n - 1 remains
    // the index of the newest sample throughout.
    fillRingWithRamps(f.processor);
    const int n = f.processor.captureBuffer.getCapacity();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String::formatted("lags %.2f/%.2f gains %.0f/%.0f dB", c.lagX, c.lagY, c.scaleX, c.scaleY));
        setParameter(f.processor, ParameterIds::latencyX, c.lagX);
        setParameter(f.processor, ParameterIds::latencyY, c.lagY);
        setParameter(f.processor, ParameterIds::scaleX, c.scaleX);
        setParameter(f.processor, ParameterIds::scaleY, c.scaleY);
        f.tick();

        const auto& points = Access::visualizer(*f.editor).getCurvePoints();
        ASSERT_EQ(points.size(), 2048u);
        // Decibels to amplitude: 36 dB is a factor of 63.1, 6 dB about 2.
        const double gainX = std::pow(10.0, c.scaleX / 20.0);
        const double gainY = std::pow(10.0, c.scaleY / 20.0);
        // Point j shows sample newest - 2047 + j of each channel, taken `lag` samples earlier.
        // A fractional lag is interpolated, as the fit's capture is: the newest pairs it
        // cannot reach are left out.
        const bool fractional = c.lagX != std::floor(c.lagX) || c.lagY != std::floor(c.lagY);
        const int newest = n - 1 - (fractional ? 4 : 0);
        // Both ends, their neighbours and one point between. At unity gain a slip of one sample
        // moves X by 1e-6 and Y by 5e-7, far above the 1e-9 allowed.
        for (int j : { 0, 1, 1000, 2046, 2047 })
        {
            const double t = newest - 2047 + j;
            // On a ramp the value at a fractional time is just slope times time, so no
            // interpolation is needed here. The gain is applied before the limit, as a boosted
            // point must stop at the plot's edge.
            const double ex = juce::jlimit(-1.0, 1.0, kSlopeX * (t - c.lagX) * gainX);
            const double ey = juce::jlimit(-1.0, 1.0, kSlopeY * (t - c.lagY) * gainY);
            EXPECT_NEAR(points[static_cast<size_t>(j)].x, ex, 1e-9) << "point " << j;
            EXPECT_NEAR(points[static_cast<size_t>(j)].y, ey, 1e-9) << "point " << j;
        }
    }
}

// What the plot shows is what a freeze would measure: the newest pairs of the fit's own
// alignment, on a signal where interpolations differ (a linear one misses by up to 1e-4 here).
TEST(EditorLiveScatter, ShowsTheNewestPairsAsTheFitAlignsThem)
{
    EditorFixture f;
    pushDistortedSine(f.processor, f.processor.captureBuffer.getCapacity());
    const int n = f.processor.captureBuffer.getCapacity();
    std::vector<double> ringX(static_cast<size_t>(n)), ringY(static_cast<size_t>(n));
    // The fit's alignment gets the same pairs that the editor reads, so a difference can come only
    // from how each side aligns them.
    f.processor.captureBuffer.readLatest(ringX.data(), ringY.data(), n);

    // A lag on X alone, on Y alone and on both, all fractional, so interpolation is needed in each
    // case.
    for (const auto& lags : { std::pair { 3.37f, 0.0f }, std::pair { 0.0f, 41.5f }, std::pair { 100.25f, 7.75f } })
    {
        SCOPED_TRACE(juce::String::formatted("lags %.2f/%.2f", lags.first, lags.second));
        setParameter(f.processor, ParameterIds::latencyX, lags.first);
        setParameter(f.processor, ParameterIds::latencyY, lags.second);
        f.tick();

        const auto fitted = analysis::alignCapture(ringX, ringY, captureLengthSamples[0], lags.first, lags.second);
        ASSERT_TRUE(fitted.has_value());
        const auto& points = Access::visualizer(*f.editor).getCurvePoints();
        ASSERT_EQ(points.size(), 2048u);
        // The fit yields more pairs than the plot shows, so the two are matched from their newest
        // ends: with N fitted pairs, point 0 belongs to pair N - 2048.
        const size_t first = fitted->x.size() - points.size();
        double largest = 0.0;
        for (size_t j = 0; j < points.size(); ++j)
            largest = std::max({ largest, std::abs(points[j].x - fitted->x[first + j]),
                                 std::abs(points[j].y - fitted->y[first + j]) });
        EXPECT_LT(largest, 1e-12);
    }
}

TEST(EditorLiveScatter, GainsOfPlusMinus36DbShrinkOrClipThePoints)
{
    EditorFixture f;
    fillRingWithRamps(f.processor);

    setParameter(f.processor, ParameterIds::scaleX, -36.0f);
    setParameter(f.processor, ParameterIds::scaleY, 36.0f);
    f.tick();
    const auto newest = Access::visualizer(*f.editor).getCurvePoints().back();
    const double rawX = kSlopeX * (f.processor.captureBuffer.getCapacity() - 1);
    // Dividing by the raw sample leaves the gain alone: 10^(-36/20) is 0.0158489.
    EXPECT_NEAR(newest.x / rawX, 0.0158489, 1e-6);
    EXPECT_EQ(newest.y, -1.0) << "63x the Y ramp clips at the plot edge";
}

TEST(EditorLiveScatter, StopsWhileFrozen)
{
    EditorFixture f;
    // Still more than the 2048 pairs the scatter draws, so there is a full plot to compare with.
    fillRingWithRamps(f.processor, 5000); // short of the capture length: freezing only waits
    f.tick();
    const auto before = Access::visualizer(*f.editor).getCurvePoints();

    f.click(Access::freeze(*f.editor));
    // 12 dB would scale X by about 4 if the scatter were drawn again, so unchanged points prove
    // that the tick left them alone.
    setParameter(f.processor, ParameterIds::scaleX, 12.0f);
    f.tick();
    EXPECT_EQ(Access::visualizer(*f.editor).getCurvePoints(), before);
}
