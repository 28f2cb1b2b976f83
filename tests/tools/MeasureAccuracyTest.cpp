// SPDX-License-Identifier: GPL-3.0-or-later
// `measure` on recordings of known devices: the exported curve matches the device's curve.
#include "measurement/MeasureRecording.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace tool_test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double toneHz = 97.0;
constexpr size_t tableSize = 16384;
constexpr double gridStep = 2.0 / (tableSize - 1);
constexpr int smoothingHalfWindow = 25; // Smoothing 50: a 51-point Savitzky-Golay window

struct DeviceCase
{
    const char* name;
    Device f;
    // Of the ideal normalised curve g = f / max|f| on [-1, 1]:
    double slope;     // largest |g'|
    double curvature; // largest |g''|
    double kink;      // largest jump of g' (0 for a smooth curve)
};

const DeviceCase devices[] = {
    { "tanh", [](double x) { return std::tanh(2.0 * x); }, 2.0 / std::tanh(2.0), 4.0 * 0.7699 / std::tanh(2.0), 0.0 },
    { "asymmetricSoftClip", [](double x) { return std::tanh(2.5 * (x + 0.1)) - std::tanh(0.25); },
      2.5 / (std::tanh(2.25) + std::tanh(0.25)), 6.25 * 0.7699 / (std::tanh(2.25) + std::tanh(0.25)), 0.0 },
    { "hardClip", [](double x) { return std::clamp(x, -0.6, 0.6); }, 1.0 / 0.6, 0.0, 1.0 / 0.6 },
};

// g: the device normalised to its peak output over the input range the 0 dB sine covers.
double idealCurve(const DeviceCase& device, double x)
{
    const double peak = std::max(std::abs(device.f(-1.0)), std::abs(device.f(1.0)));
    return device.f(x) / peak;
}

// Upper bound of |table - g|, summed from each step the samples go through:
// - the Mean method joins consecutive samples by straight lines: a chord error of at most
//   step^2 / 8 * |g''| where g is smooth, step * kink / 4 across a kink, with step = 2 pi f / fs
//   the largest move of the normalised sine between samples;
// - a fractional latency interpolates samples (Catmull-Rom), at most another step * kink / 4;
// - the sampled peak of X falls short of the sine's by at most step^2 / 8, stretching x by that;
// - the 51-point cubic smoothing rounds a kink by 0.094 * kink * 25 grid steps (least-squares
//   cubic through |u| over a window of half-width W reads 0.1875 W at its centre);
// - the final half-step resampling shifts the curve by half a grid step.
// Doubled, since the bounds are first-order estimates.
double errorBound(const DeviceCase& device, bool fractionalLatency)
{
    const double step = 2.0 * M_PI * toneHz / sampleRate;
    const double chord = step * step / 8.0 * device.curvature + step * device.kink / 4.0;
    const double interpolation = fractionalLatency ? step * device.kink / 4.0 : 0.0;
    const double peak = step * step / 8.0 * device.slope;
    const double smoothing = 0.094 * device.kink * smoothingHalfWindow * gridStep;
    const double shift = gridStep / 2.0 * device.slope;
    return 2.0 * (chord + interpolation + peak + smoothing + shift);
}

struct DelayCase
{
    const char* name;
    double xDelay; // of the recording
    double yDelay;
    juce::StringArray compensation;
};

const DelayCase delays[] = {
    { "aligned", 0.0, 0.0, {} },
    { "yLagsWhole", 0.0, 37.0, { "--latency-x", "37" } },
    { "yLagsFraction", 0.0, 5.25, { "--latency-x", "5.25" } },
    { "xLagsFraction", 12.5, 0.0, { "--latency-y", "12.5" } },
};

double maxError(const std::vector<double>& table, const DeviceCase& device, double* where = nullptr)
{
    double worst = 0.0;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const double e = std::abs(table[i] - idealCurve(device, gridInput(i, table.size())));
        if (e > worst)
        {
            worst = e;
            if (where != nullptr)
                *where = gridInput(i, table.size());
        }
    }
    return worst;
}

void PrintTo(const DeviceCase& c, std::ostream* os)
{
    *os << c.name;
}

void PrintTo(const DelayCase& c, std::ostream* os)
{
    *os << c.name;
}

class MeasureAccuracy : public testing::TestWithParam<std::tuple<DeviceCase, DelayCase>>
{
};

TEST_P(MeasureAccuracy, MatchesTheDeviceCurveWithinTheErrorBudget)
{
    const auto& [device, delay] = GetParam();
    TempFolder folder;
    const auto recording = record(sine(toneHz), device.f, 20000, delay.xDelay, delay.yDelay);
    writeWav(folder.file("in.wav"), { recording.x, recording.y });

    juce::StringArray args { "measure",  folder.file("in.wav").getFullPathName(),
                             "-o",       folder.file("curve.tfunc").getFullPathName(),
                             "--length", "16k" };
    args.addArray(delay.compensation);
    const auto run = runInProcess(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto table = readTable(folder.file("curve.tfunc"));
    ASSERT_EQ(table.size(), tableSize);
    double where = 0.0;
    const double fractional = delay.xDelay + delay.yDelay != std::floor(delay.xDelay + delay.yDelay);
    const double bound = errorBound(device, fractional);
    const double worst = maxError(table, device, &where);
    EXPECT_LT(worst, bound) << "worst at x = " << where;
}

INSTANTIATE_TEST_SUITE_P(Devices, MeasureAccuracy,
                         testing::Combine(testing::ValuesIn(devices), testing::ValuesIn(delays)),
                         [](const auto& info)
                         { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });
} // namespace

namespace
{
varenne_cli::MeasureResult measureInProcess(const Recorded& r)
{
    audio_files::Recording recording;
    recording.x = r.x;
    recording.y = r.y;
    recording.sampleRate = sampleRate;
    varenne_cli::MeasureSettings settings;
    settings.lengthIndex = 0;
    return varenne_cli::measureRecording(recording, settings);
}

analysis::BranchGap branchGapOf(const varenne_cli::MeasureResult& result)
{
    return analysis::largestBranchGap(result.capture.x, result.capture.y);
}

// A static device traces one curve both ways: its branch gap is only what the chord errors of
// the two directions do not share, below 1e-3 (the tanh budget above is 4.7e-4). A device with
// memory, here an output that also carries 0.1 of the tone's quadrature, opens a loop whose
// branches at x = 0 lie 2 * 0.1 apart, divided by Y's peak (1.00 here, checked below).
TEST(MeasureReport, BranchGapSeparatesStaticDevicesFromDevicesWithMemory)
{
    const auto tone = sine(toneHz);
    const auto staticDevice = record(
        tone, [](double x) { return std::tanh(2.0 * x); }, 20000);
    auto withMemory = staticDevice;
    for (size_t n = 0; n < withMemory.y.size(); ++n)
        withMemory.y[n] += 0.1 * std::cos(2.0 * M_PI * toneHz * static_cast<double>(n) / sampleRate);
    const double peakY = std::abs(*std::max_element(withMemory.y.begin(), withMemory.y.end(),
                                                    [](double a, double b) { return std::abs(a) < std::abs(b); }));
    ASSERT_NEAR(peakY, 1.0, 0.03);

    const auto still = branchGapOf(measureInProcess(staticDevice));
    ASSERT_TRUE(still.measured);
    EXPECT_LT(still.gap, 1e-3);

    const auto loop = branchGapOf(measureInProcess(withMemory));
    ASSERT_TRUE(loop.measured);
    EXPECT_NEAR(loop.gap, 0.2 / peakY, 0.01);
    EXPECT_NEAR(loop.atInput, 0.0, 0.05);
}

// An X offset by a quarter of its peak reaches -0.5 .. +1 of it: only that part is measured.
// The sampled extremes miss the sine's by at most step^2 / 8 = 2e-5.
TEST(MeasureReport, CoveredRangeIsThePartOfTheInputTheCaptureReached)
{
    const auto offset = [](double t) { return 0.25 + 0.75 * std::sin(2.0 * M_PI * toneHz * t / sampleRate); };
    const auto result = measureInProcess(record(
        offset, [](double x) { return std::tanh(2.0 * x); }, 20000));
    EXPECT_NEAR(result.covered.lowest, -0.5, 1e-4);
    EXPECT_NEAR(result.covered.highest, 1.0, 1e-4);
}
} // namespace
