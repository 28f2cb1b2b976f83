// SPDX-License-Identifier: GPL-3.0-or-later
// The coupling filters around a curve found on a re-amp take (plucked notes, no tone, no probe)
// and the curve measured between them, as the measurement pipeline takes them.
#include "GeneratedChains.h"
#include "analysis/CaptureAnalysis.h"
#include "analysis/MeasurementPipeline.h"
#include "analysis/RecordingPreparation.h"
#include "analysis/TakeFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr int captureLength = 65536;

// Partials at unrelated frequencies from 60 Hz to 6 kHz.
std::vector<double> musicalPartials()
{
    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> frequency(std::log(60.0), std::log(6000.0));
    std::vector<double> hz;
    for (int i = 0; i < 48; ++i)
        hz.push_back(std::exp(frequency(random)));
    return hz;
}

// Notes plucked every 1.5 s, each decaying over a second, of the partials in random phases,
// peaking near 0.9.
std::vector<double> pluckedNotes(double rate, double seconds, const std::vector<double>& partialsHz = musicalPartials())
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    std::vector<std::pair<double, double>> partials;
    for (double hz : partialsHz)
        partials.emplace_back(2.0 * M_PI * hz / rate, phase(random));
    const double scale = 0.9 / (1.75 * std::sqrt(static_cast<double>(partials.size())));
    std::vector<double> v(static_cast<size_t>(seconds * rate));
    for (size_t n = 0; n < v.size(); ++n)
    {
        const double sincePluck = std::fmod(static_cast<double>(n) / rate, 1.5);
        double sum = 0.0;
        for (const auto& [omega, phi] : partials)
            sum += std::sin(omega * static_cast<double>(n) + phi);
        v[n] = scale * sum * std::exp(-sincePluck);
    }
    return v;
}

// The take with Y's delay (the converters' low-pass holds a few samples) found over the window
// and taken out, as a measurement takes it.
analysis::ProbeAlignment aligned(const std::vector<double>& x, const std::vector<double>& y,
                                 size_t window = captureLength)
{
    analysis::RecordingRequest request;
    request.windowStart = x.size() - window;
    request.windowLength = window;
    request.maxDelay = 4096;
    auto prepared = analysis::prepareRecording(x, y, request);
    EXPECT_TRUE(prepared.delayTakenOut);
    return std::move(prepared.alignment);
}

struct TakeCase
{
    const char* name;
    double rate;
    chains::Curve curve;
    chains::Chain chain;
    double beforeHz; // the corners expected, 0: none
    std::array<double, 2> afterHz;
};

void PrintTo(const TakeCase& c, std::ostream* os)
{
    *os << c.name;
}

const chains::Chain dcBlocker { {}, { { 1, 7.6 } }, true, 0.0 };
const chains::Chain coupled { { { 1, 15.0 } }, { { 1, 8.0 } }, true, 0.0 };
const chains::Chain threeCouplings { { { 1, 15.0 } }, { { 1, 3.0 }, { 1, 8.0 } }, true, 0.0 };

const TakeCase takeCases[] = {
    { "valveBehindADcBlocker", 48000.0, chains::tubeLike, dcBlocker, 0.0, { 7.6, 0.0 } },
    { "tanhBetweenCouplings", 48000.0, chains::softClip, coupled, 15.0, { 8.0, 0.0 } },
    { "valveBetweenCouplingsAt44k", 44100.0, chains::tubeLike, coupled, 15.0, { 8.0, 0.0 } },
    { "valveInThreeCouplingsAt96k", 96000.0, chains::tubeLike, threeCouplings, 15.0, { 3.0, 8.0 } },
};

class TakeFilters : public testing::TestWithParam<TakeCase>
{
};

TEST_P(TakeFilters, AreFoundAndTheCurveIsMeasuredBetweenThem)
{
    const auto& c = GetParam();
    const auto x = pluckedNotes(c.rate, 6.0);
    const auto take = aligned(x, chains::play(x, chains::staticCurve(c.curve), c.chain, c.rate, x.size()));
    analysis::PreparationSettings settings;
    settings.length = captureLength;
    settings.latencyX = take.residualDelay;
    settings.compensateFilters = true;
    settings.sampleRate = c.rate;
    const auto capture = analysis::prepareCapture(take.x, take.y, settings);
    ASSERT_TRUE(capture.has_value());
    const auto& filters = capture->filters;
    ASSERT_TRUE(capture->compensated);
    ASSERT_TRUE(filters.onTake && filters.band.has_value());
    EXPECT_EQ(filters.takeFinding, analysis::TakeFilterFinding::found);
    EXPECT_NEAR(filters.band->shape.highPassHz, c.beforeHz, 0.05 * c.beforeHz + 0.3);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(filters.band->afterCornersHz[i], c.afterHz[i], 0.05 * c.afterHz[i] + 0.3) << i;

    const auto fit = analysis::fitCurve(*capture, EstimationMethod::Mean, 20);
    ASSERT_TRUE(fit.has_value());
    EXPECT_LT(analysis::reproductionErrorDb(*capture, fit->inPairUnits()), -35.0);
    // The curve's input as the device saw it: X through the filter before, at its peak over the window.
    chains::Chain before = c.chain;
    before.after.clear();
    before.antiAlias = false;
    before.noiseDb = -400.0;
    const auto heard =
        chains::play(take.x, [](const std::vector<double>& v, double) { return v; }, before, c.rate, take.x.size());
    double inputPeak = 0.0;
    for (size_t i = take.x.size() - captureLength; i < take.x.size(); ++i)
        inputPeak = std::max(inputPeak, std::abs(heard[i]));
    // Where the take drove the curve both ways.
    const auto covered = analysis::coveredInputRange(capture->x);
    EXPECT_LT(chains::shapeError(fit->curve, c.curve, inputPeak, 0.98 * std::min(-covered.lowest, covered.highest)), 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Chains, TakeFilters, testing::ValuesIn(takeCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

namespace
{
struct FindingCase
{
    const char* name;
    std::vector<double> x;
    chains::Device device;
    chains::Chain chain;
    analysis::TakeFilterFinding finding;
};

void PrintTo(const FindingCase& c, std::ostream* os)
{
    *os << c.name;
}

// A symmetric curve driven by partials at odd multiples of 500 Hz returns nothing below 500 Hz:
// no coupling filter changes what such a take holds.
std::vector<double> highPartials()
{
    return { 1500.0, 2500.0, 3500.0, 4500.0, 5500.0 };
}

// What a take tells where it keeps no filters. Nothing is compensated then, and the curve is
// measured as the take returned it.
TEST(TakeFilterFindings, SayWhyNoFiltersWereKept)
{
    constexpr double rate = 48000.0;
    const FindingCase cases[] = {
        { "noFilters", pluckedNotes(rate, 6.0), chains::staticCurve(chains::tubeLike), { {}, {}, true, 0.0 },
          analysis::TakeFilterFinding::none },
        { "highMaterial", pluckedNotes(rate, 6.0, highPartials()), chains::staticCurve(chains::softClip), coupled,
          analysis::TakeFilterFinding::tooLittleLowEnd },
        { "tooShort", pluckedNotes(rate, 0.9), chains::staticCurve(chains::tubeLike), coupled,
          analysis::TakeFilterFinding::tooShort },
        { "compressor", pluckedNotes(rate, 6.0), chains::compressor(), coupled,
          analysis::TakeFilterFinding::unexplained },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto take = aligned(c.x, chains::play(c.x, c.device, c.chain, rate, c.x.size()), 16384);
        analysis::PreparationSettings settings;
        settings.length = 16384;
        settings.latencyX = take.residualDelay;
        settings.compensateFilters = true;
        settings.sampleRate = rate;
        const auto capture = analysis::prepareCapture(take.x, take.y, settings);
        ASSERT_TRUE(capture.has_value());
        EXPECT_TRUE(capture->filters.onTake);
        EXPECT_EQ(capture->filters.takeFinding, c.finding);
        EXPECT_FALSE(capture->compensated);
        EXPECT_FALSE(capture->filters.band.has_value());
    }
}
} // namespace
