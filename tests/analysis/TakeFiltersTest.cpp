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
    const auto x = chains::pluckedNotes(c.rate, 6.0, chains::musicalPartials());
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
    // Music tells the sum of the corners after the curve; two close corners look much like one
    // at their sum.
    const double afterSum = c.afterHz[0] + c.afterHz[1];
    EXPECT_NEAR(filters.band->afterCornersHz[0] + filters.band->afterCornersHz[1], afterSum, 0.05 * afterSum + 0.3);

    const auto fit = analysis::fitCurve(*capture, EstimationMethod::Mean, 20);
    ASSERT_TRUE(fit.has_value());
    EXPECT_LT(analysis::reproductionErrorDb(*capture, fit->inPairUnits()), -35.0);
    // The curve's input as the device saw it: X through the filter before, at its peak over the window.
    const double inputPeak = chains::peakBeforeCurve(take.x, c.chain, c.rate, captureLength);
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
        { "noFilters", chains::pluckedNotes(rate, 6.0, chains::musicalPartials()), chains::staticCurve(chains::tubeLike), { {}, {}, true, 0.0 },
          analysis::TakeFilterFinding::none },
        { "highMaterial", chains::pluckedNotes(rate, 6.0, highPartials()), chains::staticCurve(chains::softClip), coupled,
          analysis::TakeFilterFinding::tooLittleLowEnd },
        { "tooShort", chains::pluckedNotes(rate, 0.9, chains::musicalPartials()), chains::staticCurve(chains::tubeLike), coupled,
          analysis::TakeFilterFinding::tooShort },
        { "compressor", chains::pluckedNotes(rate, 6.0, chains::musicalPartials()), chains::compressor(), coupled,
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
