// SPDX-License-Identifier: GPL-3.0-or-later
// The filters around a curve identified over the whole band from the probe's band section, and
// the clone they make judged on music-like material that no fit saw.
#include "GeneratedChains.h"
#include "analysis/BandFilters.h"
#include "analysis/CaptureAnalysis.h"
#include "analysis/CurveTable.h"
#include "analysis/CloneValidation.h"
#include "analysis/DeviceClone.h"
#include "analysis/DeviceVerdict.h"
#include "analysis/MeasurementPipeline.h"
#include "analysis/Probe.h"
#include "analysis/RecordingPreparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace
{
constexpr int captureLength = 65536;
constexpr double chainDelay = 37.25;

struct Measured
{
    analysis::PreparedCapture capture;
    analysis::CurveFit fit;
    analysis::DeviceClone clone;
    double delay = 0.0; // the return's, as the markers measured it and the pairs take it out
    analysis::CloneValidation validation; // on the probe's held-out noise
    analysis::DeviceVerdict verdict;
};

std::optional<Measured> measure(const chains::Device& device, const chains::Chain& chain, double rate)
{
    const analysis::Probe probe(rate, analysis::ProbeEdition::withBand);
    const auto x = probe.generate();
    const auto y = chains::play(x, device, chain, rate, x.size() + 4096);
    analysis::RecordingRequest request;
    request.probe = probe;
    const auto prepared = analysis::prepareRecording(x, y, request);
    const auto& aligned = prepared.alignment;
    analysis::PreparationSettings settings;
    settings.length = captureLength;
    settings.latencyX = std::round(aligned.residualDelay * 100.0) / 100.0;
    settings.compensateFilters = true;
    settings.delayBasis = analysis::DelayBasis::marker;
    const auto band =
        analysis::bandSectionOf(probe, aligned.x, aligned.y, aligned.probeOffset, settings.latencyX, settings.latencyY);
    EXPECT_TRUE(band.has_value());
    auto capture = analysis::prepareCapture(aligned.x, aligned.y, settings, band ? &*band : nullptr);
    if (!capture)
        return std::nullopt;
    auto fit = analysis::fitCurve(*capture, EstimationMethod::Mean, 20);
    if (!fit)
        return std::nullopt;
    auto clone = analysis::cloneOf(*capture, *fit, rate);
    const double delay = static_cast<double>(aligned.shift) + settings.latencyX - settings.latencyY;
    const auto validation = analysis::validateClone(
        clone, aligned.x, aligned.y, settings.latencyX, settings.latencyY,
        analysis::probeMaterial(probe.layout(), aligned.probeOffset, std::min(aligned.x.size(), aligned.y.size())));
    const auto fits = analysis::compareMethods(*capture, *fit, false);
    auto verdict = analysis::assessDevice(*capture, fits, &aligned, &validation);
    return Measured { std::move(*capture), std::move(*fit), std::move(clone), delay, validation, std::move(verdict) };
}

// Music-like material: pink noise from 20 Hz to 20 kHz with a crest like a mix's, `seconds` long
// at a peak of `peak`.
std::vector<double> music(double rate, double seconds, double peak)
{
    const auto n = static_cast<size_t>(seconds * rate);
    std::mt19937_64 random(77);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> white(n);
    for (double& v : white)
        v = gauss(random);
    // Paul Kellet's pink filter, then a band-pass of a high-pass and a low-pass.
    std::vector<double> pink(n);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = white[i];
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        pink[i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
    }
    const analysis::LinearFilter band { 1.0,
                                        { analysis::bilinearHighPass(2.0 * std::tan(M_PI * 20.0 / rate), 0.0),
                                          chains::lowPass(std::min(20000.0, 0.45 * rate), rate) },
                                        {},
                                        0 };
    pink = band.process(pink);
    double largest = 0.0;
    for (double v : pink)
        largest = std::max(largest, std::abs(v));
    for (double& v : pink)
        v *= peak / largest;
    return pink;
}

// The clone's error on music at the probe's level and 6 dB under it, after the device's delay.
std::array<double, 2> heldOutEsr(const Measured& m, const chains::Device& device, const chains::Chain& chain,
                                 double rate)
{
    std::array<double, 2> esr {};
    for (size_t i = 0; i < 2; ++i)
    {
        const auto input = music(rate, 1.0, analysis::probePeak * (i == 0 ? 1.0 : 0.5));
        auto returned = chains::play(input, device, chain, rate, input.size());
        returned.erase(returned.begin(), returned.begin() + 32);
        auto cloned = m.clone.play(analysis::fractionalDelay(m.delay - 32.0).process(input));
        esr[i] = analysis::errorToSignalRatio(returned, cloned);
    }
    return esr;
}


// The filter before the curve as gear has it: a coupling high-pass and a gentle low shelf.
chains::Chain behindAShelf(double rate, std::vector<analysis::BiquadSection> after)
{
    chains::Chain chain { { { 1, 10.0 } }, {}, false, chainDelay };
    chain.shapeBefore = { chains::lowShelf(200.0, 3.0, rate) };
    chain.shapeAfter = std::move(after);
    return chain;
}

struct GearCase
{
    const char* name;
    double rate;
    chains::Curve curve;
    std::function<chains::Chain(double rate)> chain;
    double shapeTolerance; // of the curve: 1e-2 for smooth ones, 2e-2 for a knee
};

void PrintTo(const GearCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.rate;
}

std::vector<GearCase> gearCases()
{
    const std::vector<std::pair<const char*, std::function<chains::Chain(double)>>> chainsOfGear {
        { "ToneStackAfter", [](double rate) { return behindAShelf(rate, chains::toneStack(rate)); } },
        { "PresenceAndLowPassAfter",
          [](double rate)
          { return behindAShelf(rate, { chains::lowPass(6000.0, rate), chains::peak(3000.0, 4.0, 1.0, rate) }); } },
        { "SteepLowPassAfter", [](double rate) { return behindAShelf(rate, chains::steepLowPass()); } },
        { "CouplingCapacitors",
          [](double) { return chains::Chain { { { 1, 12.0 } }, { { 1, 7.0 } }, true, chainDelay }; } },
        { "TwoCouplingsAfter",
          [](double) { return chains::Chain { { { 1, 15.0 } }, { { 1, 3.0 }, { 1, 8.0 } }, true, chainDelay }; } },
    };
    const std::vector<std::pair<chains::Curve, double>> curves { { chains::tubeLike, 1e-2 },
                                                                 { chains::softClip, 1e-2 },
                                                                 { chains::tubeLike, 1e-2 },
                                                                 { chains::tubeLike, 1e-2 },
                                                                 { chains::softClip, 1e-2 } };
    std::vector<GearCase> cases;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (size_t i = 0; i < chainsOfGear.size(); ++i)
            cases.push_back({ chainsOfGear[i].first, rate, curves[i].first, chainsOfGear[i].second, curves[i].second });
        cases.push_back({ "KneeBehindPresence", rate, chains::hardClip,
                          [](double r)
                          { return behindAShelf(r, { chains::lowPass(6000.0, r), chains::peak(3000.0, 4.0, 1.0, r) }); },
                          2e-2 });
    }
    return cases;
}

class BandFilters : public testing::TestWithParam<GearCase>
{
};

// Measured between the filters found over the band, the clone plays music it never heard as
// the device does, at the probe's level and 6 dB under it.
TEST_P(BandFilters, TheCloneIsTheDevice)
{
    const auto& c = GetParam();
    const auto chain = c.chain(c.rate);
    const auto device = chains::staticCurve(c.curve);
    const auto m = measure(device, chain, c.rate);
    ASSERT_TRUE(m.has_value());
    ASSERT_TRUE(m->capture.filters.band.has_value());
    EXPECT_TRUE(m->verdict.isStatic);
    const auto esr = heldOutEsr(*m, device, chain, c.rate);
    EXPECT_LT(esr[0], 1e-3);
    EXPECT_LT(esr[1], 1e-3);
    ASSERT_TRUE(m->validation.measured());
    EXPECT_EQ(m->validation.material, analysis::ValidationMaterial::validationSection);
    EXPECT_LT(m->validation.esr, 1e-3);
    const double gainAtTone =
        chains::gainBefore(chain, analysis::probeToneHz) *
        std::abs(analysis::LinearFilter { 1.0, chain.shapeBefore, {}, 0 }.response(2.0 * M_PI * analysis::probeToneHz /
                                                                                    c.rate));
    EXPECT_LT(chains::shapeError(m->fit.estimate.smoothedTable, c.curve, analysis::probePeak * gainAtTone, 0.98),
              c.shapeTolerance);
}

INSTANTIATE_TEST_SUITE_P(Gear, BandFilters, testing::ValuesIn(gearCases()),
                         [](const auto& info)
                         { return std::string(info.param.name) + "At" + std::to_string(static_cast<int>(info.param.rate)); });

// Devices with memory in the same filters: no filters make them a static curve, and their clones
// miss music they were not measured on.
TEST(BandFiltersLimits, DevicesWithMemoryAreNotStatic)
{
    constexpr double rate = 48000.0;
    const auto chain = behindAShelf(rate, chains::toneStack(rate));
    for (const auto& [name, device] : std::vector<std::pair<const char*, chains::Device>> {
             { "compressor", chains::compressor() }, { "echo", chains::echo() }, { "backlash", chains::backlash() } })
    {
        SCOPED_TRACE(name);
        const auto m = measure(device, chain, rate);
        ASSERT_TRUE(m.has_value());
        EXPECT_FALSE(m->verdict.isStatic);
        const auto esr = heldOutEsr(*m, device, chain, rate);
        EXPECT_GT(std::max(esr[0], esr[1]), 0.05);
        EXPECT_GT(m->validation.esr, 0.05);
    }
}
} // namespace
