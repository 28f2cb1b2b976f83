// SPDX-License-Identifier: GPL-3.0-or-later
// Delay between X and Y: which latency compensates which lag, detection and its hint.
#include "measurement/MeasureRecording.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace tool_test;

namespace
{
constexpr size_t recordingLength = 20000;

double tanhDevice(double x)
{
    return std::tanh(2.0 * x);
}

// A glide from 60 Hz to 240 Hz over the recording: unlike a steady tone it matches itself only
// at its true delay, so delays beyond half a period can be found.
Signal glide()
{
    return [](double t)
    {
        const double f0 = 60.0 / 48000.0;
        const double f1 = 240.0 / 48000.0;
        return std::sin(2.0 * M_PI * (f0 * t + (f1 - f0) * t * t / (2.0 * recordingLength)));
    };
}

varenne_cli::MeasureResult measure(const Recorded& r, varenne_cli::MeasureSettings settings)
{
    audio_files::Recording recording;
    recording.x = r.x;
    recording.y = r.y;
    recording.sampleRate = 48000.0;
    settings.lengthIndex = 0; // 16k
    return varenne_cli::measureRecording(recording, settings);
}

double maxDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

struct DelayCase
{
    const char* name;
    bool gliding;
    double xDelay;
    double yDelay;
};

void PrintTo(const DelayCase& c, std::ostream* os)
{
    *os << c.name;
}

const DelayCase delayCases[] = {
    { "yLagsThreeSamples", false, 0.0, 3.0 }, { "yLagsAFraction", false, 0.0, 7.25 },
    { "xLagsAFraction", false, 5.5, 0.0 },    { "xLagsTwelveSamples", false, 12.0, 0.0 },
    { "yLagsFarBehind", true, 0.0, 300.4 },   { "xLagsFarBehind", true, 211.63, 0.0 },
};

class AutoLatency : public testing::TestWithParam<DelayCase>
{
};

// The curve of a delayed recording, compensated automatically, must equal the aligned one
// within twice the tanh accuracy budget of MeasureAccuracyTest at this tone (4.7e-4 at 97 Hz;
// the glide reaches 240 Hz, whose chord and peak terms grow with the frequency squared to 1.2e-3).
TEST_P(AutoLatency, RecoversTheDelayAndTheAlignedCurve)
{
    const auto& c = GetParam();
    const auto signal = c.gliding ? glide() : sine(97.0);
    const double tolerance = c.gliding ? 2.4e-3 : 9.4e-4;

    const auto aligned = measure(record(signal, tanhDevice, recordingLength), {});
    varenne_cli::MeasureSettings settings;
    settings.autoLatency = true;
    const auto delayed = measure(record(signal, tanhDevice, recordingLength, c.xDelay, c.yDelay), settings);

    ASSERT_TRUE(delayed.detectedDelay.found);
    EXPECT_NEAR(delayed.detectedDelay.delay, c.yDelay - c.xDelay, 0.05);
    // The lagging side's partner is delayed; the parameters hold it to 0.01 sample.
    EXPECT_NEAR(delayed.latencyX, c.yDelay, 0.055);
    EXPECT_NEAR(delayed.latencyY, c.xDelay, 0.055);
    EXPECT_LT(maxDifference(delayed.table(), aligned.table()), tolerance);
}

INSTANTIATE_TEST_SUITE_P(Delays, AutoLatency, testing::ValuesIn(delayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Latency X delays X: it is what lines X up with a Y the device delayed. Applying the same
// number to the other side doubles the misalignment instead, which opens the X/Y trace into a
// loop and ruins the reproduction.
TEST(LatencySemantics, LatencyXCompensatesAYThatLags)
{
    const auto recording = record(sine(97.0), tanhDevice, recordingLength, 0.0, 20.0);
    varenne_cli::MeasureSettings right;
    right.latencyX = 20.0;
    varenne_cli::MeasureSettings wrong;
    wrong.latencyY = 20.0;

    const double rightDb = measure(recording, right).fits.reproductionErrorDb;
    const double wrongDb = measure(recording, wrong).fits.reproductionErrorDb;
    EXPECT_LT(rightDb, -60.0);
    EXPECT_GT(wrongDb, -20.0); // 40 samples of a 495-sample period: a phase error of 29 degrees
}

TEST(LatencySemantics, InvertingDeviceIsDetectedWithItsDelay)
{
    const auto recording = record(
        glide(), [](double x) { return -tanhDevice(x); }, recordingLength, 0.0, 4.0);
    varenne_cli::MeasureSettings settings;
    settings.autoLatency = true;
    const auto result = measure(recording, settings);
    EXPECT_TRUE(result.detectedDelay.inverted);
    EXPECT_NEAR(result.detectedDelay.delay, 4.0, 0.05);
    EXPECT_LT(result.fits.reproductionErrorDb, -50.0);
}

// Without latency options the delay is found and taken out; given latencies win, and the
// detected delay is a hint when they miss it by more than half a sample.
TEST(LatencyHint, AppearsOnlyWhenTheGivenLatenciesMissTheDelay)
{
    TempFolder folder;
    const auto recording = record(sine(97.0), tanhDevice, recordingLength, 0.0, 20.0);
    writeWav(folder.file("in.wav"), { recording.x, recording.y });
    const auto run = [&folder](juce::StringArray extra)
    {
        juce::StringArray args { "measure",  folder.file("in.wav").getFullPathName(),
                                 "-o",       folder.file("c.tfunc").getFullPathName(),
                                 "--length", "16k" };
        args.addArray(extra);
        return runInProcess(args);
    };

    // A latency on the wrong side: the hint counts it and names the setting right in total.
    const auto wrongSide = run({ "--latency-y", "20" });
    ASSERT_EQ(wrongSide.exitCode, 0) << wrongSide.err;
    EXPECT_NE(
        wrongSide.err.find("hint: the recording suggests Y lags X by 20.00 samples; after the given latencies Y "
                           "lags X by 40.00 samples; try --latency-x 20.00 without --latency-y or give no latency"),
        std::string::npos)
        << wrongSide.err;

    const auto close = run({ "--latency-x", "19.6" });
    ASSERT_EQ(close.exitCode, 0) << close.err;
    EXPECT_EQ(close.err.find("hint"), std::string::npos) << close.err;

    // Found by default; --auto-latency is the same.
    for (const auto& options : { juce::StringArray {}, juce::StringArray { "--auto-latency" } })
    {
        const auto found = run(options);
        ASSERT_EQ(found.exitCode, 0) << found.err;
        EXPECT_EQ(found.err.find("hint"), std::string::npos) << found.err;
        EXPECT_NE(found.out.find("delay         Y lags X by 20.00 samples (found), compensated"), std::string::npos)
            << found.out;
        EXPECT_NE(found.out.find("the signal repeats every"), std::string::npos) << found.out;
    }
}
} // namespace
