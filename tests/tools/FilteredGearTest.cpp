// SPDX-License-Identifier: GPL-3.0-or-later
// Gear as it is built: the probe played through generated chains of coupling high-passes
// (before the curve, after it, both; first and second order), the converters' elliptic
// low-pass and noise 90 dB down, at the common rates. `measure` must find the delay, take the
// filters out, measure the curve between them and call the static ones static, while a
// compressor, an echo and a backlash inside the same filters stay not static.
#include "GeneratedChains.h"
#include "ToolTestSupport.h"
#include "analysis/Probe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tool_test;

namespace
{
struct GearCase
{
    const char* name;
    double rate;
    chains::Curve curve;   // the static curve inside, or nothing for a device with memory
    chains::Device device; // the device with memory, when there is no curve
    chains::Chain chain;
    double tolerance; // of the curve's shape (offset and scale aside)
    // Of the clone's ESR on the markers: a second-order high-pass before the curve is played as
    // the first-order one with its phase at the tone, which misses the markers' low band.
    double validationEsr = 2e-3;
};

void PrintTo(const GearCase& c, std::ostream* os)
{
    *os << c.name;
}

double kneeWithTwoSlopes(double x)
{
    return x >= 0.0 ? std::min(x, 0.5) : 0.4 * x;
}

// The interface's DC blocker, the device's input and output coupling.
const chains::Chain interface {
    {}, { { 2, 2.0 } }, true, 1234.37
};
const chains::Chain coupled { { { 1, 15.0 } }, { { 1, 3.0 }, { 1, 8.0 } }, true, 321.6 };
const chains::Chain strong { { { 2, 40.0 } }, { { 1, 40.0 }, { 2, 1.0 } }, true, -2345.2 };

const GearCase gearCases[] = {
    { "softClipBehindAnInterfaceInput", 48000.0, chains::softClip, nullptr, interface, 1e-2 },
    { "softClipInCouplingCapacitors", 48000.0, chains::softClip, nullptr, coupled, 1e-2 },
    { "tubeLikeInStrongFiltersAt44k", 44100.0, chains::tubeLike, nullptr, strong, 1e-2, 0.05 },
    { "tubeLikeOneHertzBeforeAt96k",
      96000.0,
      chains::tubeLike,
      nullptr,
      { { { 1, 1.0 } }, { { 1, 20.0 } }, true, 17.2 },
      1e-2 },
    { "hardClipInSecondOrders",
      48000.0,
      chains::hardClip,
      nullptr,
      { { { 2, 40.0 } }, { { 2, 40.0 } }, true, 800.0 },
      2e-2,
      0.05 },
    { "hardKneeBehindCouplingAt44k", 44100.0, kneeWithTwoSlopes, nullptr, coupled, 2e-2, 0.01 },
    { "compressorInCouplingCapacitors", 48000.0, nullptr, chains::compressor(), coupled, 0.0 },
    { "echoInCouplingCapacitors", 48000.0, nullptr, chains::echo(), coupled, 0.0 },
    { "backlashInCouplingCapacitors", 48000.0, nullptr, chains::backlash(), coupled, 0.0 },
};

class FilteredGear : public testing::TestWithParam<GearCase>
{
};

TEST_P(FilteredGear, IsMeasuredBetweenItsFilters)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto probe = analysis::Probe(c.rate).generate();
    const auto device = c.curve ? chains::staticCurve(c.curve) : c.device;
    const auto returned = chains::play(probe, device, c.chain, c.rate, probe.size() + static_cast<size_t>(c.rate));
    writeWav(folder.file("probe.wav"), { probe }, c.rate);
    writeWav(folder.file("return.wav"), { returned }, c.rate);

    const auto run = runInProcess(folder.resolve(
        { "measure", "@probe.wav", "--output-wav", "@return.wav", "-o", "@curve.tfunc", "--report", "@report.json" }));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto report = juce::JSON::parse(folder.file("report.json"));
    ASSERT_TRUE(report.isObject());
    const bool isStatic = c.curve != nullptr;
    EXPECT_EQ(static_cast<bool>(report["static"]), isStatic) << run.out;
    // The clone proves itself on the probe's markers, which the curve was not fitted on.
    const auto& validation = report["validation"];
    ASSERT_TRUE(validation.isObject()) << run.out;
    EXPECT_EQ(validation["material"].toString(), "markers");
    EXPECT_NEAR(static_cast<double>(validation["seconds"]), 0.4, 1e-9);
    if (!isStatic)
        return;
    EXPECT_LT(static_cast<double>(validation["esr"]), c.validationEsr) << run.out;
    EXPECT_NE(run.out.find("\nvalidation  ESR "), std::string::npos) << run.out;

    EXPECT_NEAR(static_cast<double>(report["latencySamples"]), c.chain.delay, 1.5);
    const auto& filters = report["filters"];
    EXPECT_TRUE(static_cast<bool>(filters["compensated"])) << run.out;
    EXPECT_LT(static_cast<double>(report["reproductionErrorDb"]), -30.0);
    EXPECT_LT(static_cast<double>(report["reproductionErrorDb"]), static_cast<double>(report["curveOnlyErrorDb"]));
    EXPECT_NE(run.out.find(" the curve; compensated"), std::string::npos) << run.out;

    const double inputPeak = analysis::probePeak * chains::gainBefore(c.chain, analysis::probeToneHz);
    EXPECT_LT(chains::shapeError(readTable(folder.file("curve.tfunc")), c.curve, inputPeak, 0.98), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Chains, FilteredGear, testing::ValuesIn(gearCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The way a DAW user measures: a steady sine played through the gear, X and Y in one file.
TEST(FilteredGearSteadyTone, PlainRecordingOfASineIsMeasuredBetweenTheFilters)
{
    constexpr double rate = 48000.0;
    TempFolder folder;
    const auto x = chains::tone(220.0, 0.9, rate, 3 * 65536);
    const auto y = chains::play(x, chains::staticCurve(chains::softClip), coupled, rate, x.size());
    writeWav(folder.file("take.wav"), { x, y }, rate);

    const auto run = runInProcess(
        folder.resolve({ "measure", "@take.wav", "-o", "@curve.tfunc", "--report", "@report.json", "--auto-latency" }));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto report = juce::JSON::parse(folder.file("report.json"));
    EXPECT_TRUE(static_cast<bool>(report["static"])) << run.out;
    EXPECT_TRUE(static_cast<bool>(report["filters"]["compensated"])) << run.out;
    // Without the probe's markers a filter before the curve is one more delay.
    EXPECT_FALSE(static_cast<bool>(report["filters"]["before"]["toldFromDelay"]));
    EXPECT_NE(run.out.find("after the curve; compensated (220.0 Hz tone)"), std::string::npos) << run.out;
    EXPECT_LT(chains::shapeError(readTable(folder.file("curve.tfunc")), chains::softClip,
                                 0.9 * chains::gainBefore(coupled, 220.0), 0.98),
              1e-2);
}

// Music is no steady tone: the filters are sought on the take itself, and the line says what it
// told (here, that the curve has none around it).
TEST(FilteredGearSteadyTone, FiltersOfATakeAreSoughtOnTheTake)
{
    TempFolder folder;
    const auto take =
        record([](double t) { return 0.6 * std::sin(0.01 * t) * std::sin(0.0031 * t * (1.0 + 1e-5 * t)); },
               chains::softClip, 70000);
    writeWav(folder.file("take.wav"), { take.x, take.y });
    const auto run = runInProcess(folder.resolve(
        { "measure", "@take.wav", "-o", "@curve.tfunc", "--report", "@report.json", "--length", "16k" }));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("filters       none found around the curve on the take\n"), std::string::npos) << run.out;
    const auto report = juce::JSON::parse(folder.file("report.json"));
    EXPECT_EQ(report["filters"]["material"].toString(), "take");
    EXPECT_FALSE(static_cast<bool>(report["filters"]["compensated"]));
    EXPECT_TRUE(static_cast<bool>(report["static"])) << run.out;
}
} // namespace
