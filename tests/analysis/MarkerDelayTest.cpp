// SPDX-License-Identifier: GPL-3.0-or-later
// The delay of a device's return, found from the probe's markers.
#include "analysis/MarkerDelay.h"
#include "ProbeReturns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
using analysis::Probe;
using analysis_test::probeReturn;

constexpr double rate = 48000.0;

double softClip(double x)
{
    return std::tanh(2.0 * x);
}

// The return as far as marker B and a little beyond: the markers are all the search needs.
size_t returnLength(const Probe& probe, double delay)
{
    const auto& layout = probe.layout();
    // A return that starts early is shorter by as much. The sum is held at 0 before the cast,
    // since converting a negative double to size_t is undefined. The 4800 samples added are 0.1 s
    // at this rate.
    return static_cast<size_t>(
               std::max(0.0, static_cast<double>(layout.markerStart[1] + layout.markerLength) + delay)) +
           4800;
}

struct Case
{
    const char* name;
    double delay; // samples the return lags the probe
    std::function<double(double)> curve;
    bool inverted;
    int marker; // the marker the delay comes from; -1: either (the stronger one)
    bool bothFound;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class MarkerDelay : public testing::TestWithParam<Case>
{
};

TEST_P(MarkerDelay, IsFoundToAFractionOfASample)
{
    const auto& c = GetParam();
    // Built once and shared by the cases, since it depends on the rate alone.
    static const Probe probe(rate);
    const auto y = probeReturn(probe, c.delay, c.curve, returnLength(probe, c.delay));
    const auto found = analysis::locateProbeMarkers(probe, y);
    ASSERT_TRUE(found.found);
    EXPECT_NEAR(found.delay, c.delay, 0.02);
    EXPECT_EQ(found.inverted, c.inverted);
    if (c.marker >= 0)
        EXPECT_EQ(found.marker, c.marker);
    EXPECT_EQ(found.bothFound, c.bothFound);
    // When both markers are heard they must agree on the delay, whichever one was chosen.
    if (found.bothFound)
        EXPECT_NEAR(found.otherDelay, c.delay, 0.02);
    EXPECT_GT(found.strength, 0.9);
    // No case here adds a second copy, so this bound stays below the 0.2 that the echo test
    // demands of a real one.
    EXPECT_LT(found.echoStrength, 0.15);
}

// In "startedAfterMarkerA" the delay is -1.5 * 48000 - 0.62 = -72000.62 samples: marker A has
// passed before the return begins, so the delay must come from marker 1 alone.
const Case cases[] = {
    { "lateByAFraction", 1234.37, softClip, false, -1, true },
    { "earlyByThousands", -2345.71, softClip, false, -1, true },
    { "invertingDevice", 17.5, [](double x) { return -softClip(x); }, true, -1, true },
    { "startedAfterMarkerA", -1.5 * rate - 0.62, softClip, false, 1, false },
    { "hardClipBelowTheMarkersPeak", 321.45, [](double x) { return std::clamp(x, -0.4, 0.4); }, false, -1, true },
};

INSTANTIATE_TEST_SUITE_P(Returns, MarkerDelay, testing::ValuesIn(cases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(MarkerEcho, ASecondCopyOfTheMarkerIsReportedWithItsDistance)
{
    const Probe probe(rate);
    const double delay = 500.0;
    const auto direct = probeReturn(probe, delay, softClip, returnLength(probe, delay));
    // 0.075 * 48000 = 3600 samples. That fits into the 4800 samples returnLength() leaves after
    // marker B, so the echo of B is not cut off.
    const auto echoDelay = static_cast<size_t>(0.075 * rate);
    auto y = direct;
    for (size_t n = echoDelay; n < y.size(); ++n)
        y[n] += 0.3 * direct[n - echoDelay];

    const auto found = analysis::locateProbeMarkers(probe, y);
    ASSERT_TRUE(found.found);
    EXPECT_NEAR(found.delay, delay, 0.02);
    // The echo's distance counts from the direct marker, so 3600 is expected and not 500 + 3600.
    EXPECT_NEAR(found.echoDelay, static_cast<double>(echoDelay), 1.0);
    EXPECT_GT(found.echoStrength, 0.2);
    EXPECT_LT(found.echoStrength, 0.5);
}

TEST(MarkerEcho, NothingIsFoundInAReturnWithoutMarkers)
{
    const Probe probe(rate);
    const struct
    {
        const char* name;
        std::vector<double> y;
    } returns[] = {
        { "a tone", analysis_test::sine(returnLength(probe, 0.0), 436.36, 0.5) },
        { "silence", std::vector<double>(returnLength(probe, 0.0), 0.0) },
        { "shorter than a marker", std::vector<double>(100, 0.5) },
        { "empty", {} },
    };
    for (const auto& r : returns)
        EXPECT_FALSE(analysis::locateProbeMarkers(probe, r.y).found) << r.name;
    // A probe built with a NaN rate must still be accepted as an argument and simply find nothing.
    EXPECT_FALSE(analysis::locateProbeMarkers(Probe(std::nan("")), returns[0].y).found);
}
} // namespace
