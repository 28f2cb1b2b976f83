// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Probe.h"
#include "estimation/CaptureLimits.h"
#include "processor/ProbeHistory.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ProbeHistory, HoldsTheWholeProbeAndItsLatencyAtEveryRateUpTo192kHzAndNoMoreAbove)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        const auto probe = analysis::Probe(rate, analysis::newestProbeEdition).length();
        EXPECT_GE(probeHistoryLength(rate), probe + kMaxLatencySamples + static_cast<size_t>(rate / 2)) << rate;
    }
    EXPECT_EQ(probeHistoryLength(384000.0), probeHistoryLength(192000.0));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : { 0.0, -48000.0, nan, inf, std::numeric_limits<double>::denorm_min() })
        EXPECT_EQ(probeHistoryLength(bad), 0u) << bad;
}

TEST(ProbeHistory, ASnapshotWithoutTheProbeOrWithBadSamplesHoldsNoBandSection)
{
    const auto probe = analysis::Probe(48000.0, analysis::newestProbeEdition).generate();
    const std::vector<float> played(probe.begin(), probe.end());
    const std::vector<float> silence(probe.size(), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        HistorySnapshot history;
        double latency;
    };
    const Case cases[] = {
        { "empty", { {}, {}, 48000.0 }, 0.0 },
        { "noRate", { played, played, 0.0 }, 0.0 },
        { "returnNotANumber", { played, std::vector<float>(played.size(), nan), 48000.0 }, 0.0 },
        { "silence", { silence, silence, 48000.0 }, 0.0 },
        { "shorterY", { played, std::vector<float>(1000, 0.5f), 48000.0 }, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(probeBandSection(c.history, c.latency, c.latency)) << c.name;

    // The probe whole, at latencies out of range (taken as the alignment takes them).
    EXPECT_TRUE(probeBandSection({ played, played, 48000.0 }, std::numeric_limits<double>::infinity(), -3.0));
}
