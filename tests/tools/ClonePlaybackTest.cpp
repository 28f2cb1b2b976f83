// SPDX-License-Identifier: GPL-3.0-or-later
// `measure --report` describes the device completely (levels, filters before and after the
// curve) and `apply --report` plays it: a generated device measured with the probe is played on
// other, quieter material and must return what the device returns there.
#include "GeneratedChains.h"
#include "ToolTestSupport.h"
#include "analysis/CurveTable.h"
#include "analysis/DeviceClone.h"
#include "analysis/Probe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tool_test;

namespace
{
constexpr double rate = 48000.0;
// Coupling capacitors around a soft clip, with the converters' low-pass and noise.
const chains::Chain coupled { { { 1, 15.0 } }, { { 1, 3.0 }, { 1, 8.0 } }, true, 321.6 };

// Music-like material the curve was not fitted on: three partials under a swell, 9 dB under
// the probe's level.
std::vector<double> material(size_t length)
{
    std::vector<double> v(length);
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double swell = 0.5 - 0.5 * std::cos(2.0 * pi * t / 1.5);
        v[i] = 0.28 * swell *
               (0.6 * std::sin(2.0 * pi * 97.0 * t) + 0.3 * std::sin(2.0 * pi * 331.0 * t + 1.0) +
                0.1 * std::sin(2.0 * pi * 1234.0 * t + 2.0));
    }
    return v;
}

// The device measured with the probe: curve.tfunc and report.json in the folder.
void measureDevice(const TempFolder& folder)
{
    const auto probe = analysis::Probe(rate).generate();
    const auto returned =
        chains::play(probe, chains::staticCurve(chains::softClip), coupled, rate, probe.size() + 48000);
    writeWav(folder.file("probe.wav"), { probe }, rate);
    writeWav(folder.file("return.wav"), { returned }, rate);
    const auto run = runInProcess(folder.resolve(
        { "measure", "@probe.wav", "--output-wav", "@return.wav", "-o", "@curve.tfunc", "--report", "@report.json" }));
    ASSERT_EQ(run.exitCode, 0) << run.err;
}

TEST(ClonePlayback, ApplyWithTheReportPlaysTheDeviceOnMaterialItWasNotMeasuredOn)
{
    TempFolder folder;
    measureDevice(folder);
    const auto report = juce::JSON::parse(folder.file("report.json"));
    // X is the probe, whose tone peaks at -1 dBFS; Y is what the chain returns of it.
    EXPECT_NEAR(static_cast<double>(report["peaks"]["xPeakDbfs"]), -1.0, 0.01);
    EXPECT_LT(static_cast<double>(report["peaks"]["yPeakDbfs"]), 0.0);
    // The level segments' misfits keep their key.
    EXPECT_TRUE(report["levels"].isArray());
    EXPECT_GT(report["clone"]["after"]["sections"].size(), 0);

    const auto in = material(72000);
    chains::Chain undelayed = coupled;
    undelayed.delay = 0.0;
    const auto device = chains::play(in, chains::staticCurve(chains::softClip), undelayed, rate, in.size());
    writeWav(folder.file("in.wav"), { in, in }, rate);

    const auto played = runInProcess(
        folder.resolve({ "apply", "@curve.tfunc", "@in.wav", "-o", "@device.wav", "--report", "@report.json" }));
    ASSERT_EQ(played.exitCode, 0) << played.err;
    const auto out = readWav(folder.file("device.wav"));
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].size(), in.size());
    EXPECT_EQ(out[0], out[1]);
    // The clone starts from silence as the device did; only the converters' low-pass is not in it.
    const double esr = analysis::errorToSignalRatio(device, out[0]);
    EXPECT_LT(esr, 3e-3);

    // Without the report: IN scaled to its own peak and through the curve alone, as always.
    const auto shaped = runInProcess(folder.resolve({ "apply", "@curve.tfunc", "@in.wav", "-o", "@shaped.wav" }));
    ASSERT_EQ(shaped.exitCode, 0) << shaped.err;
    const auto table = readTable(folder.file("curve.tfunc"));
    const auto plain = readWav(folder.file("shaped.wav"));
    double peak = 0.0;
    for (double v : in)
        peak = std::max(peak, std::abs(static_cast<double>(static_cast<float>(v))));
    for (size_t i = 0; i < in.size(); i += 101)
        ASSERT_EQ(static_cast<float>(plain[0][i]),
                  static_cast<float>(analysis::evaluateCurve(table, static_cast<double>(static_cast<float>(in[i])) / peak)))
            << i;
    EXPECT_GT(analysis::errorToSignalRatio(device, plain[0]), 0.1);
}

// A report apply cannot play from is refused with one line, and nothing is written.
TEST(ClonePlayback, ReportsThatCannotBePlayedAreRefused)
{
    TempFolder folder;
    measureDevice(folder);
    const auto report = folder.file("report.json").loadFileAsString();
    writeWav(folder.file("in.wav"), { material(4800) }, rate);
    writeWav(folder.file("in44.wav"), { material(4800) }, 44100.0);
    folder.file("corrupt.json").replaceWithText(report.substring(0, report.length() / 2));
    folder.file("old.json").replaceWithText("{\"static\": true}");
    auto nonFinite = report;
    const auto gainAt = nonFinite.indexOf(nonFinite.indexOf("\"clone\""), "\"gain\":");
    ASSERT_GE(gainAt, 0);
    folder.file("nan.json").replaceWithText(nonFinite.substring(0, gainAt) + "\"gain\": null, \"was\":" +
                                            nonFinite.substring(gainAt + 7));

    const FailureCase cases[] = {
        { "missing", { "apply", "@curve.tfunc", "@in.wav", "-o", "@out.wav", "--report", "@none.json" }, 1,
          "none.json: no such report" },
        { "corrupt", { "apply", "@curve.tfunc", "@in.wav", "-o", "@out.wav", "--report", "@corrupt.json" }, 1,
          "corrupt.json: not a JSON report" },
        { "noDescription", { "apply", "@curve.tfunc", "@in.wav", "-o", "@out.wav", "--report", "@old.json" }, 1,
          "old.json: no device description" },
        { "nonFinite", { "apply", "@curve.tfunc", "@in.wav", "-o", "@out.wav", "--report", "@nan.json" }, 1,
          "nan.json: the gain of the filter before the curve is not a finite number" },
        { "otherRate", { "apply", "@curve.tfunc", "@in44.wav", "-o", "@out.wav", "--report", "@report.json" }, 1,
          "is at 44100 Hz, but" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectFailure(runInProcess(folder.resolve(c.args)), c);
        EXPECT_FALSE(folder.file("out.wav").exists());
    }
    const auto otherRate = runInProcess(folder.resolve(cases[4].args));
    EXPECT_NE(otherRate.err.find("describes the device at 48000 Hz"), std::string::npos) << otherRate.err;
}
} // namespace
