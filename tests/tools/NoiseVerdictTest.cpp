// SPDX-License-Identifier: GPL-3.0-or-later
// Every check knows the noise: a finding the return's noise explains is a recording limit, named
// with the level to record at, not the device's behaviour; a device that really is not static
// stays so at a good level. measure and capture judge by the one rule.
#include "GeneratedChains.h"
#include "ToolTestSupport.h"
#include "analysis/Probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tool_test;

namespace
{
constexpr double rate = 48000.0;

double tanhDevice(double x)
{
    return std::tanh(2.0 * x);
}

// The probe through `device`, scaled so the return peaks at `peakDbfs`, with white noise
// `belowToneDb` under the final tone's RMS.
std::vector<double> quietReturn(const std::vector<double>& probe, const chains::Device& device, double peakDbfs,
                                double belowToneDb, unsigned seed)
{
    auto y = chains::play(probe, device, { {}, {}, false, 0.0, -400.0 }, rate, probe.size() + 4800);
    double peak = 0.0;
    for (double v : y)
        peak = std::max(peak, std::abs(v));
    const double gain = std::pow(10.0, peakDbfs / 20.0) / peak;
    std::mt19937_64 random(seed);
    // The final tone's RMS is near its peak / sqrt 2 for the soft curves used here.
    std::normal_distribution<double> noise(0.0, std::pow(10.0, (peakDbfs - belowToneDb) / 20.0) / std::sqrt(2.0));
    for (double& v : y)
        v = gain * v + noise(random);
    return y;
}

struct NoiseCase
{
    const char* name;
    chains::Device device;
    double peakDbfs;
    double belowToneDb;
    const char* verdict; // the start of the device line after "device        "
};

void PrintTo(const NoiseCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoiseVerdict : public testing::TestWithParam<NoiseCase>
{
};

TEST_P(NoiseVerdict, NamesWhatTheNoiseExplainsARecordingLimit)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto probe = analysis::Probe(rate, analysis::newestProbeEdition).generate();
    writeWav(folder.file("probe.wav"), { probe }, rate);
    writeWav(folder.file("return.wav"), { quietReturn(probe, c.device, c.peakDbfs, c.belowToneDb, 7) }, rate);
    const auto run = runInProcess(folder.resolve(
        { "measure", "@probe.wav", "--output-wav", "@return.wav", "-o", "@curve.tfunc", "--report", "@r.json" }));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("\ndevice        ") + c.verdict), std::string::npos) << run.out;
    const auto report = juce::JSON::parse(folder.file("r.json"));
    ASSERT_TRUE(report.isObject());
    EXPECT_GT(static_cast<double>(report["noiseRms"]), 0.0);
    const std::string verdict = c.verdict;
    if (verdict == "static")
        EXPECT_EQ(report["recordingLimits"].size(), 0) << run.out;
    if (verdict.rfind("not judged", 0) == 0)
    {
        EXPECT_FALSE(static_cast<bool>(report["static"]));
        EXPECT_EQ(report["reasons"].size(), 0) << run.out;
        EXPECT_GT(report["recordingLimits"].size(), 0) << run.out;
        EXPECT_NE(run.out.find("above the noise, which explains"), std::string::npos) << run.out;
        // A quiet return is to be recorded louder; one near full scale, with less noise.
        EXPECT_NE(run.out.find(c.peakDbfs < -20.0 ? ": record the return louder (its peak at least "
                                                  : " dBFS; record it with less noise"),
                  std::string::npos)
            << run.out;
    }
}

// A take of music with pauses: its noise comes from the stretches where X is silent, and judges
// its findings as the probe's lead-in judges a probe return's.
TEST(NoiseVerdictOfATake, ComesFromItsQuietStretches)
{
    TempFolder folder;
    const size_t length = 3 * 65536;
    std::vector<double> x(length, 0.0), y(length, 0.0);
    std::mt19937_64 random(3);
    std::normal_distribution<double> noise(0.0, 1e-3);
    for (size_t n = 0; n < length; ++n)
    {
        // Notes of 0.5 s with 0.25 s of silence between them.
        const bool playing = n % 36000 < 24000;
        x[n] = playing ? 0.8 * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(n) / rate) : 0.0;
        y[n] = 0.01 * tanhDevice(x[n]) + noise(random);
    }
    writeWav(folder.file("take.wav"), { x, y }, rate);
    const auto run = runInProcess(folder.resolve({ "measure", "@take.wav", "-o", "@curve.tfunc", "--report", "@r.json" }));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto report = juce::JSON::parse(folder.file("r.json"));
    EXPECT_NEAR(static_cast<double>(report["noiseRms"]), 1e-3, 1e-4);
    EXPECT_EQ(run.out.find("\ndevice        not static"), std::string::npos) << run.out;
}

const NoiseCase noiseCases[] = {
    // A static device's return recorded quietly: what the noise explains is no behaviour of its.
    { "staticTanhQuietAndNoisy", chains::staticCurve(tanhDevice), -40.0, 35.0, "not judged: a recording limit" },
    { "staticTanh45", chains::staticCurve(tanhDevice), -6.0, 45.0, "static" },
    { "staticTanh60", chains::staticCurve(tanhDevice), -6.0, 60.0, "static" },
    { "tube30", chains::staticCurve(chains::tubeLike), -6.0, 30.0, "not judged" },
    { "tube25", chains::staticCurve(chains::tubeLike), -6.0, 25.0, "not judged" },
    // Devices with memory stay not static at a good level, and at a fair one.
    { "compressorAtAGoodLevel", chains::compressor(), -6.0, 60.0, "not static" },
    { "echoAtAGoodLevel", chains::echo(), -6.0, 60.0, "not static" },
    { "backlashAtAGoodLevel", chains::backlash(), -6.0, 60.0, "not static" },
    { "compressorAt45", chains::compressor(), -6.0, 45.0, "not static" },
    { "echoAt45", chains::echo(), -6.0, 45.0, "not static" },
    { "backlashAt45", chains::backlash(), -6.0, 45.0, "not static" },
};

INSTANTIATE_TEST_SUITE_P(Returns, NoiseVerdict, testing::ValuesIn(noiseCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
