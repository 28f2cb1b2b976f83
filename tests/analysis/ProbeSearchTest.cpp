// SPDX-License-Identifier: GPL-3.0-or-later
// The probe found inside a longer recording of what was played, as a plug-in's history holds it.
#include "ProbeReturns.h"
#include "analysis/ProbeSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
using analysis::Probe;
using analysis::ProbeEdition;

double softClip(double x)
{
    return std::tanh(2.0 * x);
}

// Loud, broadband material that is not the probe.
std::vector<double> noise(size_t n, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0.0, 0.2);
    std::vector<double> v(n);
    for (auto& s : v)
        s = gauss(random);
    return v;
}

// `played` written over x from index `at` on (negative: its first samples lie before x).
void writeAt(std::vector<double>& x, const std::vector<double>& played, std::ptrdiff_t at)
{
    for (size_t i = 0; i < played.size(); ++i)
    {
        const auto k = at + static_cast<std::ptrdiff_t>(i);
        if (k >= 0 && k < static_cast<std::ptrdiff_t>(x.size()))
            x[static_cast<size_t>(k)] = played[i];
    }
}

std::vector<double> scaled(std::vector<double> v, double gain, double offset = 0.0)
{
    for (auto& s : v)
        s = gain * s + offset;
    return v;
}

struct Play
{
    std::ptrdiff_t at;
    double gain;
    double offset;
    ProbeEdition edition;
};

struct StartsCase
{
    const char* name;
    double rate;
    double seconds; // of the recording
    std::vector<Play> plays;
    std::vector<std::ptrdiff_t> expected; // newest first
};

void PrintTo(const StartsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProbeStarts : public testing::TestWithParam<StartsCase>
{
};

TEST_P(ProbeStarts, AreFoundByTheMarkersNewestFirst)
{
    const auto& c = GetParam();
    const Probe probe(c.rate, ProbeEdition::withBand);
    auto x = noise(static_cast<size_t>(c.seconds * c.rate), 3);
    for (const auto& play : c.plays)
        writeAt(x, scaled(Probe(c.rate, play.edition).generate(), play.gain, play.offset), play.at);
    EXPECT_EQ(analysis::probeStartsIn(probe, x), c.expected);
}

constexpr auto band = ProbeEdition::withBand;
const StartsCase startsCases[] = {
    { "afterMusic", 48000.0, 13.0, { { 96000, 1.0, 0.0, band } }, { 96000 } },
    { "quietInvertedOnADcOffset", 44100.0, 12.0, { { 30011, -0.01, 0.2, band } }, { 30011 } },
    // Only marker B is held: the play began before the recording did.
    { "begunBeforeTheRecording", 48000.0, 8.0, { { -100000, 0.5, 0.0, band } }, { -100000 } },
    // Only marker A of the newer play is held yet.
    { "twoPlays", 48000.0, 16.0, { { -200000, 1.0, 0.0, band }, { 600000, 1.0, 0.0, band } }, { 600000, -200000 } },
    { "theOlderEditionIsAnotherSignal", 48000.0, 12.0, { { 48000, 1.0, 0.0, ProbeEdition::tonesOnly } }, {} },
    { "musicAlone", 96000.0, 3.0, {}, {} },
};

INSTANTIATE_TEST_SUITE_P(Recordings, ProbeStarts, testing::ValuesIn(startsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeStarts, BadSamplesFindNothingAndBreakNothing)
{
    const Probe probe(48000.0, ProbeEdition::withBand);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(analysis::probeStartsIn(probe, {}).empty());
    EXPECT_TRUE(analysis::probeStartsIn(probe, std::vector<double>(1000, 0.5)).empty());
    EXPECT_TRUE(analysis::probeStartsIn(probe, std::vector<double>(200000, 0.0)).empty());
    for (const double bad : { nan, inf, 1e300 })
        EXPECT_TRUE(analysis::probeStartsIn(probe, std::vector<double>(100000, bad)).empty()) << bad;
    EXPECT_TRUE(analysis::probeStartsIn(Probe(0.0, ProbeEdition::withBand), noise(1000, 1)).empty());

    // A play is still found where the samples around it are not numbers.
    auto x = std::vector<double>(700000, nan);
    writeAt(x, probe.generate(), 20000);
    EXPECT_EQ(analysis::probeStartsIn(probe, x), std::vector<std::ptrdiff_t> { 20000 });
}

// What a device returned of a recording x, `delay` samples late.
std::vector<double> returnOf(const std::vector<double>& x, double delay)
{
    auto y = analysis_test::delayed(x, delay, x.size());
    for (auto& v : y)
        v = softClip(v);
    return y;
}

bool sameSection(const analysis::BandSection& a, const analysis::BandSection& b)
{
    if (a.levels.size() != b.levels.size() || a.sampleRate != b.sampleRate)
        return false;
    for (size_t i = 0; i < a.levels.size(); ++i)
        if (a.levels[i].x != b.levels[i].x || a.levels[i].y != b.levels[i].y)
            return false;
    return true;
}

TEST(NewestBandSection, IsTheSectionOfTheRecordingThatBeginsWithTheProbe)
{
    constexpr double rate = 48000.0;
    constexpr double delay = 20.5;
    const Probe probe(rate, ProbeEdition::withBand);
    const auto played = probe.generate();
    constexpr std::ptrdiff_t at = 31234;
    std::vector<double> x(played.size() + 60000, 0.0);
    writeAt(x, noise(static_cast<size_t>(at), 5), 0);
    writeAt(x, played, at);
    const auto y = returnOf(x, delay);

    // As the tool reads the recording: from the probe's first sample on.
    const std::vector<double> fromProbeX(x.begin() + at, x.end());
    const std::vector<double> fromProbeY(y.begin() + at, y.end());
    const auto expected = analysis::bandSectionOf(probe, fromProbeX, fromProbeY, 0, delay, 0.0);
    const auto found = analysis::newestBandSection(probe, x, y, delay, 0.0);
    ASSERT_TRUE(expected && found);
    EXPECT_TRUE(sameSection(*found, *expected));
}

TEST(NewestBandSection, ComesFromTheNewestPlayThatHoldsItWhole)
{
    constexpr double rate = 48000.0;
    const Probe probe(rate, ProbeEdition::withBand);
    const auto played = probe.generate();
    const auto& layout = probe.layout();
    const auto bandEnd = static_cast<std::ptrdiff_t>(layout.band.back().measuredStart() +
                                                     layout.band.back().periods * layout.band.back().period);
    // An older play at half the level, then a newer one whose band section ends with the recording.
    const std::ptrdiff_t older = 24000;
    const auto newer = older + static_cast<std::ptrdiff_t>(played.size()) + 4800;
    std::vector<double> x(static_cast<size_t>(newer + bandEnd), 0.0);
    writeAt(x, scaled(played, 0.5), older);
    writeAt(x, played, newer);
    const auto y = returnOf(x, 0.0);

    const auto peakOf = [](const std::vector<double>& v)
    {
        double peak = 0.0;
        for (double s : v)
            peak = std::max(peak, std::abs(s));
        return peak;
    };
    // One sample short of the newer play's band section: the older play's is taken.
    const auto cut = analysis::newestBandSection(probe, x, std::vector<double>(y.begin(), y.end() - 1), 0.0, 0.0);
    ASSERT_TRUE(cut);
    EXPECT_NEAR(peakOf(cut->levels.front().x), 0.5 * analysis::probeBandPeak, 1e-9);

    const auto newest = analysis::newestBandSection(probe, x, y, 0.0, 0.0);
    ASSERT_TRUE(newest);
    EXPECT_NEAR(peakOf(newest->levels.front().x), analysis::probeBandPeak, 1e-9);

    // A sample of the newer play's band section that is not a number: the older play's is taken.
    auto broken = y;
    broken[static_cast<size_t>(newer + bandEnd - 100)] = std::numeric_limits<double>::quiet_NaN();
    const auto whole = analysis::newestBandSection(probe, x, broken, 0.0, 0.0);
    ASSERT_TRUE(whole);
    EXPECT_NEAR(peakOf(whole->levels.front().x), 0.5 * analysis::probeBandPeak, 1e-9);
    EXPECT_FALSE(analysis::newestBandSection(Probe(rate, ProbeEdition::tonesOnly), x, y, 0.0, 0.0));
}
} // namespace
