// SPDX-License-Identifier: GPL-3.0-or-later
// The probe played at any level: `signal --level` scales all of it, `measure` reads the level
// back from X and gives it, and a device's curves measured at several levels agree when it is
// static and differ when it is not (what `capture --levels` reports).
#include "GeneratedChains.h"
#include "ToolTestSupport.h"
#include "analysis/LevelComparison.h"
#include "analysis/Probe.h"
#include "measurement/MeasureTake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace tool_test;

namespace
{
// A simulated device stands between the signal command, which writes the probe at a chosen level,
// and the measurement, which reads probe and return from WAV files in a temporary folder. The
// first tests check that the probe scales as a whole and is recognised whatever its gain, the next
// that unusable levels are refused without output. The last measures a device at four levels and
// compares the curves over the range they share. Probe, return and measurement have to follow in
// that order, as each step reads what the one before produced.
constexpr double rate = 48000.0;

// An empty signal gives 0.0, whose level in dB is minus infinity.
double peakOf(const std::vector<double>& v)
{
    double peak = 0.0;
    for (double s : v)
        peak = std::max(peak, std::abs(s));
    return peak;
}

// The probe of `signal --level`, the device's return of it and their measurement by `measure`.
struct LevelTake
{
    std::vector<double> probe;
    // The outcome of measure alone; that of signal is checked inside measureAtLevel and not kept.
    CliRun run;
    juce::var report;
};

// The file names are fixed, so a second call in the same folder would overwrite the first one's
// files. A failed measure is not reported here: callers check the exit code before they use the
// report.
LevelTake measureAtLevel(const TempFolder& folder, double level, const chains::Device& device,
                         const chains::Chain& chain)
{
    LevelTake take;
    const auto written = runInProcess(
        folder.resolve({ "signal", "-o", "@probe.wav", "--level", juce::String(level) }));
    EXPECT_EQ(written.exitCode, 0) << written.err;
    take.probe = readWav(folder.file("probe.wav")).at(0);
    // The return runs one second, 48000 samples, past the probe, which leaves room for the end of
    // the tone after the chain's delay.
    const auto returned = chains::play(take.probe, device, chain, rate, take.probe.size() + static_cast<size_t>(rate));
    writeWav(folder.file("return.wav"), { returned }, rate);
    take.run = runInProcess(folder.resolve(
        { "measure", "@probe.wav", "--output-wav", "@return.wav", "-o", "@curve.tfunc", "--report", "@report.json" }));
    take.report = juce::JSON::parse(folder.file("report.json"));
    return take;
}

// One filter at 15 Hz comes before the curve and two, at 3 and 8 Hz, after it. The values are
// positional, so they depend on the order of Chain's fields.
const chains::Chain coupled { { { 1, 15.0 } }, { { 1, 3.0 }, { 1, 8.0 } }, true, 321.6, -60.0 };

// The whole probe follows the level: markers, segments and tone keep their relation, so the
// probe at any level is the default one scaled; measure recognises it and reads the level.
TEST(ProbeLevel, ScalesTheWholeProbeAndMeasureReadsItBack)
{
    const auto reference = analysis::Probe(rate, analysis::newestProbeEdition).generate();
    // Changed on a copy, so the level comparison below keeps the shared chain's noise at -60 dB.
    auto quiet = coupled;
    quiet.noiseDb = -140.0;
    for (const double level : { 0.0, -1.0, -12.5, -60.0 })
    {
        TempFolder folder;
        const auto take = measureAtLevel(folder, level, chains::staticCurve(chains::softClip), quiet);
        ASSERT_EQ(take.probe.size(), reference.size());
        // The reference peaks at -1 dBFS, hence the added 1: level -1 gives gain 1, level 0 about
        // 1.122 and level -60 about 0.00112.
        const double gain = std::pow(10.0, (level + 1.0) / 20.0);
        double worst = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
            worst = std::max(worst, std::abs(take.probe[i] - gain * reference[i]));
        // The tolerance shrinks with the gain. A fixed 1e-6 would be a thousand times looser,
        // relative to the signal, at -60 dBFS than at 0.
        EXPECT_LT(worst, 1e-6 * gain) << level;
        EXPECT_NEAR(20.0 * std::log10(peakOf(take.probe)), level, 1e-3);

        ASSERT_EQ(take.run.exitCode, 0) << take.run.err;
        ASSERT_TRUE(take.report.isObject());
        EXPECT_NEAR(static_cast<double>(take.report["probeLevelDbfs"]), level, 0.01) << take.run.out;
        EXPECT_EQ(take.report["latencyFrom"].toString(), "marker") << level;
        // The level is printed with one decimal, so -1 is expected as -1.0 and -12.5 unchanged.
        EXPECT_NE(take.run.out.find("probe         played at " + juce::String(level, 1).toStdString() +
                                    " dBFS (its tone's peak, read from X)\n"),
                  std::string::npos)
            << take.run.out;
    }
}

TEST(ProbeLevel, RecognitionOfTheProbeDoesNotDependOnItsGain)
{
    const analysis::Probe probe(rate, analysis::newestProbeEdition);
    for (const double level : { 0.0, -1.0, -30.0, -60.0, -120.0 })
    {
        auto head = probe.generate(level);
        // Recognition gets nothing beyond the head, so it cannot lean on the rest of the probe.
        head.resize(probe.headFrames());
        const auto recognised = analysis::recogniseProbe(head, rate);
        ASSERT_TRUE(recognised.has_value()) << level;
        EXPECT_EQ(recognised->edition(), analysis::newestProbeEdition);
    }
}

// The list cases put a valid level first, so checking only the first entry would miss the fault,
// and the repeated -6 is not next to its twin, so comparing neighbours would miss it too. All of
// them expect exit code 2.
const FailureCase refusedLevels[] = {
    { "aboveFullScale", { "signal", "-o", "@p.wav", "--level", "0.5" }, 2, "--level: 0.5 dBFS is above full scale" },
    { "notFinite", { "signal", "-o", "@p.wav", "--level", "inf" }, 2, "--level: 'inf' is not a level in dBFS" },
    { "notANumber", { "signal", "-o", "@p.wav", "--level", "nan" }, 2, "--level: 'nan' is not a level in dBFS" },
    { "absurdlyLow", { "signal", "-o", "@p.wav", "--level", "-200" }, 2, "--level: -200 dBFS is too low to measure" },
    { "captureAboveFullScale",
      { "capture", "--play-to", "1", "--record-from", "1", "-o", "@c.tfunc", "--level", "3" },
      2,
      "--level: 3 dBFS is above full scale" },
    { "captureBothLevelOptions",
      { "capture", "--play-to", "1", "--record-from", "1", "-o", "@c.tfunc", "--level", "-3", "--levels", "-6,-1" },
      2,
      "give --level DBFS or --levels A,B,.., not both" },
    { "captureOneLevelOfSeveral",
      { "capture", "--play-to", "1", "--record-from", "1", "-o", "@c.tfunc", "--levels", "-6" },
      2,
      "--levels needs two levels or more" },
    { "captureALevelTwice",
      { "capture", "--play-to", "1", "--record-from", "1", "-o", "@c.tfunc", "--levels", "-6,-1,-6" },
      2,
      "--levels: -6 dBFS is given twice" },
    { "captureALevelTooLow",
      { "capture", "--play-to", "1", "--record-from", "1", "-o", "@c.tfunc", "--levels", "-6,-90" },
      2,
      "--levels: -90 dBFS is too low to measure" },
};

class RefusedLevel : public testing::TestWithParam<FailureCase>
{
};

TEST_P(RefusedLevel, IsAUsageErrorAndWritesNothing)
{
    const auto& c = GetParam();
    TempFolder folder;
    expectFailure(runInProcess(folder.resolve(c.args)), c);
    // Both names are checked for all cases, although a case names just one of them as its output.
    EXPECT_FALSE(folder.file("p.wav").exists());
    EXPECT_FALSE(folder.file("c.tfunc").exists());
}

INSTANTIATE_TEST_SUITE_P(Levels, RefusedLevel, testing::ValuesIn(refusedLevels),
                         [](const auto& info) { return std::string(info.param.name); });

//==============================================================================
struct LevelDeviceCase
{
    const char* name;
    chains::Device device;
    // The answer expected from the comparison's agree().
    bool isStatic;
};

void PrintTo(const LevelDeviceCase& c, std::ostream* os)
{
    *os << c.name;
}

class CurvesAcrossLevels : public testing::TestWithParam<LevelDeviceCase>
{
};

// A static device is one curve at every level it is played at (within LevelComparison's
// agreement; measured: soft clip 0.0085, tube-like 0.046, hard clip 0.044, their noise 60 dB
// down); a compressor's gain follows the level, so its curves differ (0.70).
TEST_P(CurvesAcrossLevels, AgreeWhenTheDeviceIsStaticAndDifferWhenNot)
{
    const auto& c = GetParam();
    // Outlives the curves, which hold pointers to the tables in here.
    std::vector<varenne_cli::Measurement> measurements;
    std::vector<analysis::LevelCurve> curves;
    // The quietest level bounds the shared range: -24 dBFS is a peak of about 0.063, while 0 dBFS
    // reaches 1.
    const std::vector<double> levels { -24.0, -12.0, -6.0, 0.0 };
    for (const double level : levels)
    {
        TempFolder folder;
        const auto written =
            runInProcess(folder.resolve({ "signal", "-o", "@probe.wav", "--level", juce::String(level) }));
        ASSERT_EQ(written.exitCode, 0) << written.err;
        const auto probe = readWav(folder.file("probe.wav")).at(0);
        writeWav(folder.file("return.wav"),
                 { chains::play(probe, c.device, coupled, rate, probe.size() + static_cast<size_t>(rate)) }, rate);
        std::ostringstream log;
        const auto output = folder.file("return.wav");
        measurements.push_back(varenne_cli::measureFiles(folder.file("probe.wav"), &output, {}, log));
    }
    // A second loop, because push_back in the first may move the measurements and leave pointers
    // to their tables dangling. The index pairs a measurement with its level.
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto& m = measurements[i];
        const auto& aligned = m.prepared.alignment;
        ASSERT_TRUE(aligned.probe.has_value());
        // A table spans inputs from -1 to 1 at whatever level it was measured, so the input peak
        // and the returned tone's RMS go with it to tell the levels apart.
        curves.push_back({ levels[i], &m.result.table(), m.result.capture.peakX,
                           analysis::settledToneRms(aligned.probe->layout(), aligned.y, aligned.probeOffset),
                           m.result.covered });
    }
    const auto comparison = analysis::compareLevelCurves(curves);
    ASSERT_TRUE(comparison.compared);
    // The quietest level's range, which all share.
    EXPECT_NEAR(comparison.sharedHighest, std::pow(10.0, -24.0 / 20.0), 0.01);
    // Compared with isStatic rather than expected to be true, so an agreement limit wide enough to
    // pass the compressor fails as well.
    EXPECT_EQ(comparison.agree(), c.isStatic) << comparison.largestDifference;
}

const LevelDeviceCase levelDeviceCases[] = {
    { "softClip", chains::staticCurve(chains::softClip), true },
    { "tubeLike", chains::staticCurve(chains::tubeLike), true },
    { "hardClip", chains::staticCurve(chains::hardClip), true },
    { "compressor", chains::compressor(), false },
};

INSTANTIATE_TEST_SUITE_P(Devices, CurvesAcrossLevels, testing::ValuesIn(levelDeviceCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
