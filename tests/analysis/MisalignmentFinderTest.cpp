// SPDX-License-Identifier: GPL-3.0-or-later
// The delay left between X and Y, taken for a misalignment only when removing it turns the
// loop into a curve.
#include "analysis/MisalignmentFinder.h"
#include "GeneratedChains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr size_t pairs = 16384;
constexpr size_t reach = 16384;
// The pairs compared, and X's margins that let Y be searched that far either way.
constexpr size_t handed = pairs + 2 * (reach + 2);
const double tonePeriod = rate / 187.0;

// Noise low-passed twice at cornerHz (white when 0): broadband material with no period.
std::vector<double> music(size_t length, double cornerHz)
{
    std::mt19937_64 random(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> v(length);
    const double a = std::exp(-2.0 * M_PI * cornerHz / rate);
    double s1 = 0.0, s2 = 0.0, peak = 0.0;
    for (double& sample : v)
    {
        s1 = a * s1 + (1.0 - a) * gauss(random);
        s2 = a * s2 + (1.0 - a) * s1;
        sample = cornerHz > 0.0 ? s2 : gauss(random);
        peak = std::max(peak, std::abs(sample));
    }
    for (double& sample : v)
        sample *= 0.9 / peak;
    return v;
}

// chains::backlash() with another width.
chains::Device backlashOf(double width)
{
    return [width](const std::vector<double>& x, double)
    {
        std::vector<double> y(x.size());
        double held = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
        {
            held = std::clamp(held, x[n] - width, x[n] + width);
            y[n] = std::tanh(2.2 * held);
        }
        return y;
    };
}

// tanh(2.2 x) through a one-pole low-pass at 3 kHz, as a cabinet darkens what an amp returns.
chains::Device darkenedClip()
{
    return [](const std::vector<double>& x, double sampleRate)
    {
        const double a = std::exp(-2.0 * M_PI * 3000.0 / sampleRate);
        std::vector<double> y(x.size());
        double state = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
            y[n] = state = a * state + (1.0 - a) * std::tanh(2.2 * x[n]);
        return y;
    };
}

chains::Device softClip()
{
    return chains::staticCurve([](double x) { return std::tanh(2.2 * x); });
}

struct Case
{
    const char* name;
    bool tone;
    chains::Device device;
    double delay;           // samples the device's return lags
    bool misaligned;        // aligning closes the loop
    double expectedDelay;   // what is left to align, modulo the period for the tone
    double noiseDb = -90.0; // in the return, of full scale
    double cornerHz = 2000.0;
    double tolerance = 0.05; // samples
    bool antiAlias = false;  // the return's converters' low-pass
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class FindMisalignment : public testing::TestWithParam<Case>
{
};

TEST_P(FindMisalignment, ReportsOnlyDelaysThatCloseTheLoop)
{
    const auto& c = GetParam();
    // The device has been playing for a while: the pairs start after its first delay.
    constexpr size_t settled = reach;
    auto x = c.tone ? chains::tone(187.0, 0.8, rate, settled + handed) : music(settled + handed, c.cornerHz);
    const chains::Chain chain { {}, {}, c.antiAlias, c.delay, c.noiseDb };
    auto y = chains::play(x, c.device, chain, rate, x.size());
    x.erase(x.begin(), x.begin() + settled);
    y.erase(y.begin(), y.begin() + settled);

    const auto found = analysis::findMisalignment(x, y, reach);
    ASSERT_TRUE(found.found);
    EXPECT_EQ(found.closesLoop, c.misaligned)
        << "delay " << found.delay << ", gap " << found.gapBefore << " -> " << found.gapAfter << ", spread "
        << found.spreadBeforeDb << " -> " << found.spreadAfterDb << " dB";
    if (c.misaligned)
        EXPECT_NEAR(found.delay, c.expectedDelay, c.tolerance);
    if (c.tone)
        EXPECT_NEAR(found.period, tonePeriod, 0.5);
    else
        EXPECT_EQ(found.period, 0.0);
}

// Noise low-passed at 2 kHz stands for music; at 300 Hz for dark music.
const Case cases[] = {
    { "toneDelayedByAFraction", true, softClip(), 37.25, true, 37.25 },
    { "toneDelayedByMoreThanAPeriod", true, softClip(), 300.0, true, 300.0 - rate / 187.0 },
    { "toneLeadingY", true, softClip(), -12.5, true, -12.5 },
    { "toneDelayedByAQuarterSample", true, softClip(), 0.3, true, 0.3 },
    { "noisyToneDelayed", true, softClip(), 37.25, true, 37.25, -60.0 },
    { "noisyToneDelayedByAQuarterSample", true, softClip(), 0.3, true, 0.3, -60.0 },
    { "musicDelayedBeyondTheLags", false, softClip(), 700.4, true, 700.4 },
    { "musicDelayedALittle", false, softClip(), 3.75, true, 3.75 },
    { "noisyMusicDelayed", false, softClip(), 700.4, true, 700.4, -60.0 },
    { "darkMusicDelayed", false, softClip(), 37.4, true, 37.4, -90.0, 300.0 },
    // A compressor whose return really lags: aligning is right, the card may say so.
    { "compressorDelayed", false, chains::compressor(), 37.25, true, 37.25 },
    { "compressorDelayedOnWhiteNoise", false, chains::compressor(), 100.0, true, 100.0, -90.0, 0.0 },
    { "alignedTone", true, softClip(), 0.0, false, 0.0 },
    { "alignedMusic", false, softClip(), 0.0, false, 0.0 },
    { "compressorOnTone", true, chains::compressor(), 0.0, false, 0.0 },
    { "compressorOnMusic", false, chains::compressor(), 0.0, false, 0.0 },
    { "compressorOnDarkMusic", false, chains::compressor(), 0.0, false, 0.0, -90.0, 300.0 },
    { "narrowBacklashOnTone", true, backlashOf(0.01), 0.0, false, 0.0 },
    { "backlashOnTone", true, backlashOf(0.05), 0.0, false, 0.0 },
    { "wideBacklashOnTone", true, backlashOf(0.2), 0.0, false, 0.0 },
    { "narrowBacklashOnMusic", false, backlashOf(0.03), 0.0, false, 0.0 },
    { "backlashOnMusic", false, backlashOf(0.05), 0.0, false, 0.0 },
    { "wideBacklashOnMusic", false, backlashOf(0.2), 0.0, false, 0.0 },
    { "backlashOnDarkMusic", false, backlashOf(0.05), 0.0, false, 0.0, -90.0, 300.0 },
    // On a tone its harmonics' phases stay unexplained after any delay.
    { "delayedBacklashOnTone", true, backlashOf(0.05), 37.25, false, 0.0 },
    // The same with a backlash: its own lag of about half a sample adds to the delay.
    { "delayedBacklashOnMusic", false, backlashOf(0.05), 37.25, true, 37.25, -90.0, 2000.0, 1.0 },
    { "echoOnTone", true, chains::echo(), 0.0, false, 0.0 },
    { "echoOnMusic", false, chains::echo(), 0.0, false, 0.0 },
    { "darkenedClipOnMusic", false, darkenedClip(), 0.0, false, 0.0 },
    { "darkenedClipOnWhiteNoise", false, darkenedClip(), 0.0, false, 0.0, -90.0, 0.0 },
    // White noise: a cloud until aligned. A fraction of a sample is found to within 0.1 (Y holds
    // what Catmull-Rom cannot rebuild of X near half the rate); a plug-in's latency exactly.
    { "whiteNoiseDelayed", false, softClip(), 37.25, true, 37.25, -90.0, 0.0, 0.1 },
    { "whiteNoiseDelayedByAPluginsLatency", false, softClip(), 256.0, true, 256.0, -90.0, 0.0 },
    { "whiteNoiseDelayedFar", false, softClip(), 9000.6, true, 9000.6, -60.0, 0.0, 0.1 },
    { "musicDelayedFarBack", false, softClip(), 12345.3, true, 12345.3 },
    { "musicLeadingFar", false, softClip(), -5000.75, true, -5000.75 },
    // Through converters Y lacks X's top band: the pairs stay a cloud however they are aligned.
    { "whiteNoiseThroughConverters", false, softClip(), 37.25, false, 0.0, -90.0, 0.0, 0.05, true },
    { "alignedWhiteNoise", false, softClip(), 0.0, false, 0.0, -90.0, 0.0 },
    { "compressorOnWhiteNoise", false, chains::compressor(), 0.0, false, 0.0, -90.0, 0.0 },
    { "backlashOnWhiteNoise", false, backlashOf(0.05), 0.0, false, 0.0, -90.0, 0.0 },
    { "echoOnWhiteNoise", false, chains::echo(), 0.0, false, 0.0, -90.0, 0.0 },
    { "delayedBacklashOnWhiteNoise", false, backlashOf(0.05), 37.25, true, 37.25, -90.0, 0.0, 0.1 },
};

INSTANTIATE_TEST_SUITE_P(Devices, FindMisalignment, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindMisalignment, SilenceOrTooFewPairsFindNothing)
{
    const std::vector<double> silence(handed, 0.0);
    const auto x = chains::tone(187.0, 0.8, rate, handed);
    EXPECT_FALSE(analysis::findMisalignment(x, silence, reach).found);
    EXPECT_FALSE(analysis::findMisalignment(silence, x, reach).found);
    const std::vector<double> few(x.begin(), x.begin() + 2 * reach + 2000);
    EXPECT_FALSE(analysis::findMisalignment(few, few, reach).found);
}
} // namespace
