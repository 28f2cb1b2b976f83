// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Probe.h"
#include "estimation/CaptureLimits.h"
#include "processor/ProbeHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

// Checks how much history is kept for a probe at a given sample rate, and that a frozen copy of it
// gives the same band section as a direct analysis. A probe signal is generated, rounded to float
// and held as X and Y; FrozenHistory then either yields the section at the asked latencies or
// nothing. Each test builds its own probe and shares no state with the others.
TEST(ProbeHistory, HoldsTheWholeProbeAndItsLatencyAtEveryRateUpTo192kHzAndNoMoreAbove)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        const auto probe = analysis::Probe(rate, analysis::newestProbeEdition).length();
        // The history must span the probe, the largest latency and half a second more, which is
        // 24000 samples at 48000 Hz.
        EXPECT_GE(probeHistoryLength(rate), probe + kMaxLatencySamples + static_cast<size_t>(rate / 2)) << rate;
    }
    EXPECT_EQ(probeHistoryLength(384000.0), probeHistoryLength(192000.0));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The smallest denormal is above zero, so checking only the sign of the rate would not be
    // enough to get 0 here.
    for (const double bad : { 0.0, -48000.0, nan, inf, std::numeric_limits<double>::denorm_min() })
        EXPECT_EQ(probeHistoryLength(bad), 0u) << bad;
}

TEST(FrozenHistory, WithoutTheProbeOrWithBadSamplesHoldsNoBandSection)
{
    const auto probe = analysis::Probe(48000.0, analysis::newestProbeEdition).generate();
    const std::vector<float> played(probe.begin(), probe.end());
    const std::vector<float> silence(probe.size(), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        PairHistory::Pairs held;
        double rate;
    };
    const Case cases[] = {
        { "empty", { {}, {} }, 48000.0 },
        { "noRate", { played, played }, 0.0 },
        { "returnNotANumber", { played, std::vector<float>(played.size(), nan) }, 48000.0 },
        { "silence", { silence, silence }, 48000.0 },
        { "shorterY", { played, std::vector<float>(1000, 0.5f) }, 48000.0 },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(FrozenHistory(c.held, c.rate).bandSection(0.0, 0.0)) << c.name;
}

TEST(FrozenHistory, GivesTheBandSectionAtEachRefitsLatencies)
{
    const auto probe = analysis::Probe(48000.0, analysis::newestProbeEdition);
    const auto signal = probe.generate();
    std::vector<double> x(signal.size() + 20000, 0.0);
    std::copy(signal.begin(), signal.end(), x.begin() + 20000);
    const std::vector<float> played(x.begin(), x.end());
    const FrozenHistory history({ played, played }, 48000.0);

    // The history is built from floats, so the reference uses the same rounded samples; the
    // unrounded doubles could break the exact comparison below.
    const std::vector<double> rounded(played.begin(), played.end());
    const struct
    {
        // The taken values are the latencies after limiting: 1e9 becomes kMaxLatencySamples and -3
        // becomes 0.
        double latencyX, latencyY, takenX, takenY;
    } latencies[] = { { 0.0, 0.0, 0.0, 0.0 }, { 12.5, 3.0, 12.5, 3.0 }, { 1e9, -3.0, kMaxLatencySamples, 0.0 } };
    for (const auto& l : latencies)
    {
        const auto band = history.bandSection(l.latencyX, l.latencyY);
        const auto expected = analysis::newestBandSection(probe, rounded, rounded, l.takenX, l.takenY);
        // Stops here on an empty result, as the lines below dereference both.
        ASSERT_TRUE(band && expected) << l.latencyX;
        ASSERT_EQ(band->levels.size(), expected->levels.size());
        for (size_t i = 0; i < band->levels.size(); ++i)
        {
            EXPECT_EQ(band->levels[i].x, expected->levels[i].x) << l.latencyX;
            EXPECT_EQ(band->levels[i].y, expected->levels[i].y) << l.latencyX;
        }
    }
}
