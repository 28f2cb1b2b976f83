// SPDX-License-Identifier: GPL-3.0-or-later
// One device measured two ways: from the probe, and from a re-amp take (plucked notes played
// through it, its return 37 samples late). Both say the same of it: the verdict, the curve within
// 1e-2 and a clone that plays music neither was measured on as the device does.
#include "GeneratedChains.h"
#include "ToolTestSupport.h"
#include "analysis/CurveTable.h"
#include "analysis/DeviceClone.h"
#include "analysis/LinearFilter.h"
#include "analysis/Probe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tool_test;

namespace
{
constexpr double rate = 48000.0;

struct DeviceCase
{
    const char* name;
    chains::Curve curve;
    chains::Chain chain;
    const char* takeFilters; // the take's filters line
};

void PrintTo(const DeviceCase& c, std::ostream* os)
{
    *os << c.name;
}

chains::Chain couplings(std::vector<chains::HighPass> before, std::vector<chains::HighPass> after)
{
    chains::Chain chain;
    chain.before = std::move(before);
    chain.after = std::move(after);
    return chain;
}

const DeviceCase deviceCases[] = {
    { "valveBehindADcBlocker", chains::tubeLike, couplings({}, { { 1, 7.6 } }),
      "filters       on the take, before the curve: flat; after it: high-pass 7." },
    { "tanhBetweenCouplings", chains::softClip, couplings({ { 1, 15.0 } }, { { 1, 8.0 } }),
      "filters       on the take, before the curve: high-pass 1" },
};

struct Measured
{
    juce::var report;
    std::vector<double> table;
    std::string out;
};

Measured measure(const TempFolder& folder, const juce::StringArray& args)
{
    const auto run = runInProcess(folder.resolve(args));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return { juce::JSON::parse(folder.file("report.json")), readTable(folder.file("curve.tfunc")), run.out };
}

class ProbeOrTake : public testing::TestWithParam<DeviceCase>
{
};

TEST_P(ProbeOrTake, GiveTheSameVerdictCurveAndClone)
{
    const auto& c = GetParam();
    const auto device = chains::staticCurve(c.curve);
    TempFolder probeFolder;
    const auto probe = analysis::Probe(rate, analysis::newestProbeEdition).generate();
    writeWav(probeFolder.file("probe.wav"), { probe }, rate);
    writeWav(probeFolder.file("return.wav"), { chains::play(probe, device, c.chain, rate, probe.size() + 4800) }, rate);
    const auto fromProbe = measure(probeFolder, { "measure", "@probe.wav", "--output-wav", "@return.wav", "-o",
                                                  "@curve.tfunc", "--report", "@report.json" });

    TempFolder takeFolder;
    const auto notes = chains::pluckedNotes(rate, 8.0, chains::musicalPartials());
    auto late = c.chain;
    late.delay = 37.0;
    writeWav(takeFolder.file("take.wav"), { notes, chains::play(notes, device, late, rate, notes.size()) }, rate);
    const auto fromTake =
        measure(takeFolder, { "measure", "@take.wav", "-o", "@curve.tfunc", "--report", "@report.json" });
    EXPECT_NE(fromTake.out.find(c.takeFilters), std::string::npos) << fromTake.out;
    EXPECT_NE(fromTake.out.find("; compensated\n"), std::string::npos) << fromTake.out;

    for (const auto* m : { &fromProbe, &fromTake })
    {
        EXPECT_TRUE(static_cast<bool>(m->report["static"])) << m->out;
        EXPECT_TRUE(static_cast<bool>(m->report["filters"]["compensated"])) << m->out;
    }
    EXPECT_EQ(fromTake.report["filters"]["material"].toString(), "take");

    // The two curves over the inputs the take drove both ways, each table's x taken to the
    // curve's own input: the same within 1e-2 of the output's range, offset and scale aside.
    const double probeInput = analysis::probePeak * chains::gainBefore(c.chain, analysis::probeToneHz);
    const auto captured = static_cast<size_t>(static_cast<double>(fromTake.report["captureLength"]));
    const double takeInput = chains::peakBeforeCurve(notes, c.chain, rate, captured);
    const auto& covered = fromTake.report["coveredInput"];
    const double reach =
        0.98 * std::min(-static_cast<double>(covered[0]), static_cast<double>(covered[1])) * takeInput;
    ASSERT_LT(reach, probeInput);
    const auto takeCurve = [&](double input) { return analysis::evaluateCurve(fromTake.table, input / takeInput); };
    EXPECT_LT(chains::shapeError(fromProbe.table, takeCurve, probeInput, reach / probeInput), 1e-2);

    // Music neither was measured on, 6 dB under the take's level: both clones play it as the
    // device does.
    const auto music = chains::pluckedNotes(rate, 3.0, chains::musicalPartials(5), 0.45, 3);
    auto quiet = c.chain;
    quiet.noiseDb = -400.0;
    const auto returned = chains::play(music, device, quiet, rate, music.size());
    for (const auto* folder : { &probeFolder, &takeFolder })
    {
        writeWav(folder->file("music.wav"), { music }, rate);
        const auto applied = runInProcess(
            folder->resolve({ "apply", "@curve.tfunc", "@music.wav", "-o", "@clone.wav", "--report", "@report.json" }));
        ASSERT_EQ(applied.exitCode, 0) << applied.err;
        const auto played = readWav(folder->file("clone.wav"));
        ASSERT_EQ(played.size(), 1u);
        // The device's return lags by its converters' low-pass, which the probe's markers measured
        // (its chain holds no other delay) and both clones took out.
        const double lag = static_cast<double>(fromProbe.report["latencySamples"]);
        ASSERT_TRUE(lag >= 0.0 && lag < 8.0) << lag;
        auto lined = analysis::fractionalDelay(lag - std::floor(lag)).process(played[0]);
        lined.insert(lined.begin(), static_cast<size_t>(std::floor(lag)), 0.0);
        const double best = analysis::errorToSignalRatio(returned, lined);
        EXPECT_LT(best, 0.01) << (folder == &probeFolder ? "probe" : "take");
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, ProbeOrTake, testing::ValuesIn(deviceCases),
                         [](const auto& param) { return std::string(param.param.name); });
// Takes that cannot tell the filters: the filters line says why, and a static device is not
// called otherwise for what untold filters do (loops and misfits a device with memory would
// leave too).
TEST(TakesThatCannotTellTheFilters, SaySoAndDoNotBlameTheDevice)
{
    const struct
    {
        const char* name;
        std::vector<double> notes;
        chains::Curve curve;
        const char* filters;
        const char* verdict;
    } cases[] = {
        { "short", chains::pluckedNotes(rate, 0.9, chains::musicalPartials()), chains::tubeLike,
          "filters       not identified: the take is too short to tell the coupling filters (1 s at least)\n",
          "device        not judged: a recording limit, not the device's behaviour: the take is too short" },
        // A symmetric curve driven by partials at odd multiples of 500 Hz returns nothing below
        // 500 Hz, where the coupling filters act.
        { "highNotes", chains::pluckedNotes(rate, 4.0, { 1500.0, 2500.0, 3500.0, 4500.0, 5500.0 }), chains::softClip,
          "filters       not identified: the take holds too little low end to tell the coupling filters\n",
          "device        not judged: a recording limit, not the device's behaviour: the take holds too little low "
          "end" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto returned = chains::play(c.notes, chains::staticCurve(c.curve), deviceCases[1].chain, rate,
                                           c.notes.size());
        writeWav(folder.file("take.wav"), { c.notes, returned }, rate);
        const auto run = runInProcess(folder.resolve({ "measure", "@take.wav", "-o", "@curve.tfunc", "--length", "16k" }));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find(c.filters), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.verdict), std::string::npos) << run.out;
    }
}
} // namespace
