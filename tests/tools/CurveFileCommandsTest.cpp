// SPDX-License-Identifier: GPL-3.0-or-later
// measure -> info / plot / apply, and the measured file against the plug-in's own export.
#include "CurveFile.h"
#include "measurement/MeasureTake.h"
#include "MessagePump.h"
#include "picture/Picture.h"
#include "commands/Plot.h"
#include "ToolTestSupport.h"
#include "audio_files/RecordingReader.h"
#include "presets/ArtistSettings.h"
#include "processor/CaptureRingBuffer.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/PluginParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <utility>

using namespace tool_test;

namespace
{
constexpr size_t length = 20000;
constexpr size_t capture = 16384;

double asymmetricSoftClip(double x)
{
    return std::tanh(2.5 * (x + 0.1)) - std::tanh(0.25);
}

class CurveFileCommands : public testing::Test
{
protected:
    void SetUp() override
    {
        recording = record(sine(97.0), asymmetricSoftClip, length);
        writeWav(folder.file("in.wav"), { recording.x, recording.y });
    }

    CliRun measure(juce::StringArray extra)
    {
        juce::StringArray args { "measure", path("in.wav"), "-o", path("curve.tfunc"), "--length", "16k" };
        args.addArray(extra);
        return runInProcess(args);
    }

    juce::String path(const char* name) const { return folder.file(name).getFullPathName(); }

    TempFolder folder;
    Recorded recording;
};

// The reported figure, parsed from "reproduction  error -71.3 dB".
double reportedErrorDb(const std::string& out)
{
    const auto at = out.find("reproduction  error ");
    EXPECT_NE(at, std::string::npos) << out;
    return std::stod(out.substr(at + 20));
}

// The file equals what the plug-in exports when it is frozen after the same samples: the
// processor is driven here without the tool (pairs pushed, the freeze, the export).
TEST_F(CurveFileCommands, MeasuredFileEqualsThePluginsExport)
{
    const auto run = measure({ "--method", "odr", "--smoothing", "30", "--latency-x", "5.25", "--latency-y", "2" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    juce::MemoryBlock toolFile;
    ASSERT_TRUE(folder.file("curve.tfunc").loadFileAsData(toolFile));

    PluginAudioProcessor plugin;
    const auto set = [&plugin](const char* id, float v)
    {
        auto* p = plugin.valueTreeState.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(v));
    };
    set(ParameterIds::captureAlgorithm, 0.0f);
    set(ParameterIds::smoothing, 30.0f);
    set(ParameterIds::captureLength, 0.0f);
    set(ParameterIds::latencyX, 5.25f);
    set(ParameterIds::latencyY, 2.0f);
    // The samples as the file holds them (32-bit floats).
    const auto samples = readWav(folder.file("in.wav"));
    plugin.captureBuffer.push(samples[0].data(), samples[1].data(), static_cast<int>(length));
    bool changed = false;
    plugin.onTransferFunctionChanged = [&changed] { changed = true; };
    ASSERT_TRUE(plugin.isCaptureComplete());
    plugin.captureAndRefit();
    ASSERT_TRUE(pumpMessagesUntil([&changed] { return changed; }));
    plugin.onTransferFunctionChanged = nullptr;
    juce::MemoryBlock pluginFile;
    plugin.createPresetData(pluginFile);

    EXPECT_EQ(toolFile, pluginFile);
}

TEST_F(CurveFileCommands, InfoShowsWhatMeasureWrote)
{
    saveArtistName("Stored Artist");
    ASSERT_EQ(measure({}).exitCode, 0);
    const auto table = readTable(folder.file("curve.tfunc"));
    const auto info = runInProcess({ "info", path("curve.tfunc") });
    ASSERT_EQ(info.exitCode, 0) << info.err;

    const auto line = [](const char* label, double v)
    { return std::string(label) + juce::String(v, 6).toStdString() + "\n"; };
    for (const auto& expected :
         { std::string("format version  3\n"), std::string("author          Solvane\n"),
           std::string("artist          Stored Artist\n"), line("minimum         ", table.front()),
           line("maximum         ", table.back()), line("f(-1)           ", table.front()),
           line("f(+1)           ", table.back()), std::string("monotonic       yes (rising)\n") })
        EXPECT_NE(info.out.find(expected), std::string::npos) << expected << "in\n" << info.out;

    // --artist replaces the stored name in the file only.
    ASSERT_EQ(measure({ "--artist", "Given Artist" }).exitCode, 0);
    EXPECT_NE(runInProcess({ "info", path("curve.tfunc") }).out.find("artist          Given Artist\n"),
              std::string::npos);
    EXPECT_EQ(loadArtistName(), "Stored Artist");
}

// apply(curve, X) with the report reproduces Y to the error measure reported: the captured X (the
// newest 16384 samples, no latency) is played as the device would and compared with Y. The WAV's
// 32-bit floats add noise near -150 dB, far below the error, so the two agree to 0.1 dB.
TEST_F(CurveFileCommands, ApplyReproducesYWithinTheReportedError)
{
    const auto run = measure({ "--report", path("report.json") });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const double reported = reportedErrorDb(run.out);

    const std::vector<double> x(recording.x.end() - capture, recording.x.end());
    const std::vector<double> y(recording.y.end() - capture, recording.y.end());
    writeWav(folder.file("x.wav"), { x });
    const auto applied = runInProcess(
        { "apply", path("curve.tfunc"), path("x.wav"), "-o", path("shaped.wav"), "--report", path("report.json") });
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    const auto shaped = readWav(folder.file("shaped.wav"));
    ASSERT_EQ(shaped.size(), 1u);
    ASSERT_EQ(shaped[0].size(), capture);

    double error = 0.0;
    double energy = 0.0;
    for (size_t i = 0; i < capture; ++i)
    {
        const double e = shaped[0][i] - y[i];
        error += e * e;
        energy += y[i] * y[i];
    }
    const double measured = 10.0 * std::log10(error / energy);
    EXPECT_LT(reported, -60.0);
    EXPECT_NEAR(measured, reported, 0.1);
}

// The plot draws the curve in the accent colour where the device is, on the axes the picture
// reports, and nothing of it where the device never goes (top left for a rising curve). The
// file holds exactly the picture drawn here from the same curve and recording.
TEST_F(CurveFileCommands, PlotDrawsTheCurveWhereTheDeviceIs)
{
    ASSERT_EQ(measure({}).exitCode, 0);
    const auto run = runInProcess({ "plot", path("curve.tfunc"), "-o", path("plot.png"), "--size", "300x200",
                                    "--scatter", path("in.wav"), "--length", "16k" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto image = juce::ImageFileFormat::loadFrom(folder.file("plot.png"));
    ASSERT_TRUE(image.isValid());
    ASSERT_EQ(image.getWidth(), 300);
    ASSERT_EQ(image.getHeight(), 200);

    std::ostringstream log;
    const varenne_cli::Arguments options({ "--length", "16k" }, varenne_cli::measurementOptionSpecs);
    const auto measured =
        varenne_cli::measureFiles(folder.file("in.wav"), nullptr, varenne_cli::measureOptionsFrom(options), log);
    const varenne_cli::ScatterPairs scatter { measured.result.capture.x, measured.result.capture.y,
                                              measured.result.capture.peakX, measured.recording.sampleRate, "in.wav" };
    varenne_cli::PictureLayout layout;
    const auto drawn = varenne_cli::renderPicture(
        varenne_cli::plotPicture("curve.tfunc", varenne_cli::readCurveFile(folder.file("curve.tfunc")), &scatter), 300,
        200, &layout);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(image.getPixelAt(x, y), drawn.getPixelAt(x, y)) << x << ", " << y;

    const auto table = readTable(folder.file("curve.tfunc"));
    const auto isCurve = [](juce::Colour c) { return c.getRed() > 150 && c.getRed() > c.getBlue() + 40; };
    for (double x : { -0.6, -0.1, 0.3, 0.8 })
    {
        const auto i = static_cast<size_t>(std::lround((x + 1.0) / 2.0 * (table.size() - 1)));
        const auto p = layout.curvePixel(x, table[i]).roundToInt();
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            found = found || isCurve(image.getPixelAt(p.x, p.y + dy));
        EXPECT_TRUE(found) << "no curve at x = " << x;
    }
    const auto topLeft = layout.curvePixel(-1.0, 1.0).roundToInt();
    const auto centre = layout.curvePixel(-0.35, 0.35).roundToInt();
    ASSERT_GT(centre.x - topLeft.x, 10);
    int curveInTopLeft = 0;
    for (int py = topLeft.y + 2; py < centre.y; ++py)
        for (int px = topLeft.x + 2; px < centre.x; ++px)
            curveInTopLeft += isCurve(image.getPixelAt(px, py)) ? 1 : 0;
    EXPECT_EQ(curveInTopLeft, 0);
}

// The harmonics panel comes with a steady tone only, and the default size makes room for it;
// --size still sets the size.
TEST_F(CurveFileCommands, PictureHasTheHarmonicsPanelForASteadyToneOnly)
{
    const auto sizeOf = [this](const char* name)
    {
        const auto image = juce::ImageFileFormat::loadFrom(folder.file(name));
        return std::pair { image.getWidth(), image.getHeight() };
    };
    ASSERT_EQ(measure({ "--plot", path("tone.png") }).exitCode, 0);
    EXPECT_EQ(sizeOf("tone.png"), std::pair(1280, 640));
    ASSERT_EQ(measure({ "--plot", path("narrow.png"), "--size", "480x700" }).exitCode, 0);
    EXPECT_EQ(sizeOf("narrow.png"), std::pair(480, 700));
    ASSERT_EQ(runInProcess({ "plot", path("curve.tfunc"), "-o", path("plot.png"), "--scatter", path("in.wav"),
                             "--length", "16k" })
                  .exitCode,
              0);
    EXPECT_EQ(sizeOf("plot.png"), std::pair(1280, 640));
    ASSERT_EQ(runInProcess({ "plot", path("curve.tfunc"), "-o", path("bare.png") }).exitCode, 0);
    EXPECT_EQ(sizeOf("bare.png"), std::pair(640, 640));

    // Two tones at once are no steady tone.
    const auto chord = [](double t)
    { return 0.6 * std::sin(2.0 * M_PI * 97.0 * t / 48000.0) + 0.4 * std::sin(2.0 * M_PI * 331.0 * t / 48000.0); };
    const auto other = record(chord, asymmetricSoftClip, length);
    writeWav(folder.file("chord.wav"), { other.x, other.y });
    ASSERT_EQ(runInProcess({ "measure", path("chord.wav"), "-o", path("chord.tfunc"), "--length", "16k", "--plot",
                             path("chord.png") })
                  .exitCode,
              0);
    EXPECT_EQ(sizeOf("chord.png"), std::pair(640, 640));
    ASSERT_EQ(runInProcess({ "plot", path("chord.tfunc"), "-o", path("chord-plot.png"), "--scatter", path("chord.wav"),
                             "--length", "16k" })
                  .exitCode,
              0);
    EXPECT_EQ(sizeOf("chord-plot.png"), std::pair(640, 640));
}

TEST(ToolHelp, EveryCommandHasHelp)
{
    for (const auto* command : { "measure", "info", "plot", "apply", "demo-recording" })
    {
        const auto run = runInProcess({ command, "--help" });
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_EQ(run.out.rfind(std::string("usage: varenne-probe ") + command, 0), 0u) << run.out;
    }
    const auto run = runExecutable({ "--help" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("measure IN"), std::string::npos) << run.out;
}
} // namespace
