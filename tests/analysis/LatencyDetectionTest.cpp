// SPDX-License-Identifier: GPL-3.0-or-later
// The delay between X and Y from their cross-correlation.
#include "analysis/LatencyDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using Signal = std::function<double(double t)>;

// Long enough that the largest shift used here, 300.4 samples, still leaves most of the two
// signals overlapping.
constexpr size_t length = 20000;

// A glide from 60 to 240 cycles per 48000 samples: no period, one correlation peak.
double glide(double t)
{
    // Frequencies are in cycles per sample. The phase's slope is f0 + (f1 - f0) * t / length, so
    // it reaches f1 at t = 20000. The half in the t * t term is what makes it end there and not at
    // twice the rise.
    const double f0 = 60.0 / 48000.0;
    const double f1 = 240.0 / 48000.0;
    return std::sin(2.0 * M_PI * (f0 * t + (f1 - f0) * t * t / (2.0 * static_cast<double>(length))));
}

double tone(double t)
{
    return std::sin(2.0 * M_PI * t / 480.0); // a period of 480 samples
}

struct Pair
{
    std::vector<double> x;
    std::vector<double> y;
};

// X = signal(n - xDelay), Y = gain * tanh(signal(n - yDelay)).
Pair record(const Signal& signal, double xDelay, double yDelay, double gain = 1.0)
{
    // The signal is evaluated at the shifted time itself, so a delay such as 7.25 is exact and no
    // interpolation error enters the tolerance.
    Pair p { std::vector<double>(length), std::vector<double>(length) };
    for (size_t n = 0; n < length; ++n)
    {
        const double t = static_cast<double>(n);
        p.x[n] = signal(t - xDelay);
        p.y[n] = gain * std::tanh(1.5 * signal(t - yDelay));
    }
    return p;
}

TEST(EstimateDelay, SignTellsWhichSideLags)
{
    const struct
    {
        const char* name;
        double xDelay, yDelay, gain;
        bool inverted;
    } cases[] = {
        { "Y lags by a fraction", 0.0, 7.25, 1.0, false }, { "X lags by a fraction", 5.5, 0.0, 1.0, false },
        { "Y lags far behind", 0.0, 300.4, 1.0, false },   { "aligned", 0.0, 0.0, 1.0, false },
        { "inverting device", 0.0, 4.0, -1.0, true },
    };
    for (const auto& c : cases)
    {
        const auto p = record(glide, c.xDelay, c.yDelay, c.gain);
        const auto estimate = analysis::estimateDelay(p.x, p.y);
        ASSERT_TRUE(estimate.found) << c.name;
        // A positive delay means Y lags: for "X lags by a fraction" the expected value is 0.0 -
        // 5.5 = -5.5.
        EXPECT_NEAR(estimate.delay, c.yDelay - c.xDelay, 0.05) << c.name;
        EXPECT_EQ(estimate.inverted, c.inverted) << c.name;
        // Compared by magnitude, because an inverting device may give a strong correlation of
        // negative sign.
        EXPECT_GT(std::abs(estimate.correlation), 0.9) << c.name;
        EXPECT_TRUE(estimate.alternatives.empty()) << c.name;
    }
}

// A periodic signal matches itself once per period: the delay nearest 0 is taken and the others
// within the lag range are reported.
TEST(EstimateDelay, PeriodicSignalsReportTheirOtherDelays)
{
    const auto p = record(tone, 0.0, 20.0);
    const auto estimate = analysis::estimateDelay(p.x, p.y, 512);
    ASSERT_TRUE(estimate.found);
    EXPECT_NEAR(estimate.delay, 20.0, 0.05);
    // With a period of 480 and lags up to 512 either way, only -460 and 500 remain beside 20. The
    // next ones, -940 and 980, lie outside. The alternatives are expected in ascending order.
    ASSERT_EQ(estimate.alternatives.size(), 2u);
    EXPECT_NEAR(estimate.alternatives[0], 20.0 - 480.0, 0.05);
    EXPECT_NEAR(estimate.alternatives[1], 20.0 + 480.0, 0.05);
}

TEST(EstimateDelay, NothingIsFoundWithoutTwoSoundingSignals)
{
    const auto p = record(glide, 0.0, 3.0);
    const std::vector<double> silence(length, 0.0);
    auto withNaN = p.y;
    // One bad sample in the middle must be enough to refuse the whole estimate.
    withNaN[length / 2] = std::nan("");
    const struct
    {
        const char* name;
        std::vector<double> x, y;
        int maxLag;
    } cases[] = {
        { "silent X", silence, p.y, 512 },
        { "silent Y", p.x, silence, 512 },
        { "a NaN in Y", p.x, withNaN, 512 },
        { "shorter than four lag ranges", std::vector<double>(p.x.begin(), p.x.begin() + 2051),
          std::vector<double>(p.y.begin(), p.y.begin() + 2051), 512 },
        { "empty", {}, {}, 512 },
        { "no lag range", p.x, p.y, 0 },
        { "a lag range beyond any signal", p.x, p.y, std::numeric_limits<int>::max() },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(analysis::estimateDelay(c.x, c.y, c.maxLag).found) << c.name;
}
} // namespace
