// SPDX-License-Identifier: GPL-3.0-or-later
// The probe's layout and its recognition at the start of X.
#include "analysis/Probe.h"
#include "ProbeReturns.h"
#include "estimation/CaptureLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using analysis::Probe;
using analysis_test::sine;

// Checks the layout against itself and against the generated samples, so the sections may change
// length as long as their order and their joints hold.
TEST(Probe, LayoutPlacesEverySectionInOrderAndEndsInTheFullLevelTone)
{
    for (const double rate : { 8000.0, 44100.0, 48000.0 })
    {
        const Probe probe(rate);
        const auto& layout = probe.layout();
        const auto samples = probe.generate();
        ASSERT_EQ(samples.size(), probe.length()) << rate;
        EXPECT_EQ(layout.fullLevel.start + layout.fullLevel.length, layout.total);
        // The last tone outlasts the longest capture by the settling time, so a capture of that
        // length taken from the end holds only settled tone.
        EXPECT_EQ(layout.fullLevel.length, static_cast<size_t>(kLongestCaptureSamples) + layout.settle);
        EXPECT_EQ(probe.headFrames(), layout.markerStart[0] + layout.markerLength);
        EXPECT_EQ(probe.returnReach(), layout.total + probe.maxDelaySamples() + 64);

        // Marker A, the three rising levels, marker B, the full-level tone: no overlaps.
        EXPECT_LE(layout.markerStart[0] + layout.markerLength, layout.levels[0].start);
        // The levels must join without a gap, while the markers may have space around them.
        // Writing s + 1 < size avoids the wrap that size - 1 would give for an empty unsigned
        // size.
        for (size_t s = 0; s + 1 < layout.levels.size(); ++s)
        {
            EXPECT_EQ(layout.levels[s].start + layout.levels[s].length, layout.levels[s + 1].start);
            EXPECT_LT(layout.levels[s].levelDb, layout.levels[s + 1].levelDb);
        }
        EXPECT_LE(layout.levels[2].start + layout.levels[2].length, layout.markerStart[1]);
        EXPECT_LE(layout.markerStart[1] + layout.markerLength, layout.fullLevel.start);

        // The markers sit in the probe exactly as marker() returns them, and differ.
        for (int m = 0; m < 2; ++m)
        {
            const auto& marker = probe.marker(m);
            ASSERT_EQ(marker.size(), layout.markerLength);
            // Every 97th sample is compared, which spans the marker with few checks. Equality is
            // exact: the marker is stored without any further scaling.
            for (size_t i = 0; i < marker.size(); i += 97)
                EXPECT_EQ(samples[layout.markerStart[static_cast<size_t>(m)] + i], marker[i]);
        }
        // Equal markers would leave a found one ambiguous between the probe's start and its later
        // part.
        EXPECT_NE(probe.marker(0), probe.marker(1));
        // The newest samples are the steady tone at its peak level.
        double peak = 0.0;
        // The index is unsigned, so the probe must hold at least 1000 samples. The tolerance below
        // allows for a sampled tone that does not land exactly on its crest.
        for (size_t i = samples.size() - 1000; i < samples.size(); ++i)
            peak = std::max(peak, std::abs(samples[i]));
        EXPECT_NEAR(peak, analysis::probePeak, 1e-3);
    }
}

TEST(Probe, IsRecognisedAtAnyGainButNotInvertedShiftedOrForeign)
{
    constexpr double rate = 8000.0;
    const Probe probe(rate);
    const auto samples = probe.generate();
    // Exactly headFrames() samples, the least that can be recognised; the "one sample short" case
    // drops the last of them and must fail.
    const std::vector<double> head(samples.begin(), samples.begin() + static_cast<long>(probe.headFrames()));
    const auto scaled = [&head](double gain)
    {
        auto v = head;
        for (double& s : v)
            s *= gain;
        return v;
    };
    // Marker A is left intact and only the samples before it are filled, so a refusal here comes
    // from the lead-in alone.
    auto noisyLead = head;
    for (size_t i = 0; i < probe.layout().markerStart[0]; ++i)
        noisyLead[i] = 0.1 * std::sin(0.3 * static_cast<double>(i));
    // Five zeros in front keep the whole head and make it longer, so only the marker's position
    // can cause the refusal.
    auto shifted = head;
    shifted.insert(shifted.begin(), 5, 0.0);

    const struct
    {
        const char* name;
        std::vector<double> x;
        bool recognised;
    } cases[] = {
        { "the probe", head, true },
        { "quieter", scaled(0.05), true },
        { "louder", scaled(1.1), true },
        { "inverted", scaled(-1.0), false },
        { "five samples late", shifted, false },
        { "sound in the lead-in", noisyLead, false },
        { "a tone", sine(head.size(), 72.7), false },
        { "silence", std::vector<double>(head.size(), 0.0), false },
        { "one sample short", std::vector<double>(head.begin(), head.end() - 1), false },
        { "empty", {}, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(probe.isStartOf(c.x), c.recognised) << c.name;
        // recogniseProbe builds its probe from the rate alone and must agree with isStartOf in
        // each case, handing back a probe of that same rate.
        const auto recognised = analysis::recogniseProbe(c.x, rate);
        EXPECT_EQ(recognised.has_value(), c.recognised) << c.name;
        if (recognised)
            EXPECT_EQ(recognised->sampleRate(), rate);
    }
    // Another rate's probe has its marker elsewhere and sounds different.
    const Probe other(rate * 2.0);
    // Both directions are tried, since each probe looks for its own marker at its own place. The
    // two probes must hold at least 20000 samples for these ranges to be valid.
    const auto otherSamples = other.generate();
    EXPECT_FALSE(probe.isStartOf(std::vector<double>(otherSamples.begin(), otherSamples.begin() + 20000)));
    EXPECT_FALSE(other.isStartOf(std::vector<double>(samples.begin(), samples.begin() + 20000)));
}

// Zero, negative, NaN and infinite rates all give a usable object of length zero, so callers can
// ask it anything without checking the rate first.
TEST(Probe, RatesThatAreNotPositiveAndFiniteGiveAnEmptyProbe)
{
    for (const double rate : { 0.0, -48000.0, std::nan(""), std::numeric_limits<double>::infinity() })
    {
        const Probe probe(rate);
        EXPECT_EQ(probe.length(), 0u) << rate;
        EXPECT_TRUE(probe.generate().empty()) << rate;
        EXPECT_TRUE(probe.marker(0).empty()) << rate;
        EXPECT_EQ(probe.headFrames(), 0u) << rate;
        // headFrames() is 0 here, so a length check alone would let these 1000 samples pass; an
        // empty probe must still match nothing.
        EXPECT_FALSE(probe.isStartOf(std::vector<double>(1000, 0.5))) << rate;
        EXPECT_FALSE(analysis::recogniseProbe(std::vector<double>(1000, 0.5), rate).has_value()) << rate;
    }
}
} // namespace
