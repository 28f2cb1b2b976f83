// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement every caller shares: the pairs prepared once (aligned, between the filters
// around the curve when asked), then fitted and compared.
#include "analysis/MeasurementPipeline.h"
#include "GeneratedChains.h"
#include "estimation/TableSmoothing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr double amplitude = 0.9;
constexpr size_t length = 65536;
// One second at this rate, against a time constant of about 8 ms for a 20 Hz high-pass, so its
// start-up transient has died out.
constexpr size_t lead = 48000; // the filters settle first

double asymmetricClip(double x)
{
    // Subtracting tanh(0.6) makes the curve pass through 0 at 0. The bias inside still bends the
    // two halves differently, so a sine comes back with even harmonics and a mean for the blocker
    // to remove.
    return std::tanh(2.0 * x + 0.6) - std::tanh(0.6);
}

// x[i] and y[i] belong to the same instant, so anything cut from one must be cut from the other.
struct Capture
{
    std::vector<double> x, y;
};

Capture play(const std::vector<double>& input, const chains::Chain& chain)
{
    // The lead is played through the chain and only then dropped from both sides, so the filters
    // have settled and the pairs keep their alignment.
    const auto output = chains::play(input, chains::staticCurve(asymmetricClip), chain, rate, input.size());
    return { { input.begin() + lead, input.end() }, { output.begin() + lead, output.end() } };
}

// The interface's DC blocker after the curve: it turns the low harmonics and removes the mean.
const chains::Chain dcBlocked { {}, { { 1, 20.0 } }, false, 0.0 };

analysis::PreparationSettings whole(const Capture& capture, bool compensate)
{
    // The settings not named here, the latencies among them, keep their defaults.
    analysis::PreparationSettings settings;
    settings.length = static_cast<int>(capture.x.size());
    settings.compensateFilters = compensate;
    return settings;
}
} // namespace

TEST(MeasurementPipeline, ADcBlockerAfterTheCurveIsTakenOutAndTheCurvePlacedAtZero)
{
    const auto capture = play(chains::tone(220.0, amplitude, rate, lead + length), dcBlocked);
    const auto prepared = analysis::prepareCapture(capture.x, capture.y, whole(capture, true));
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(prepared->compensated);
    // The factor rate / (2 pi) turns radians per sample into Hz, to compare with the chain's 20 Hz
    // corner.
    EXPECT_NEAR(prepared->filters.after.b * rate / (2.0 * M_PI), 20.0, 1.0);
    const auto curve = analysis::fitCurve(*prepared, EstimationMethod::Mean, 50);
    ASSERT_TRUE(curve);
    EXPECT_TRUE(curve->placedAtZero);
    // Smoothing comes first and placing second; the estimate keeps the smoothed table as it was
    // before placing.
    EXPECT_EQ(curve->curve, analysis::placedAtZero(curve->estimate.smoothedTable));

    // Found but left in when not asked for: the curve as the capture holds it.
    const auto asItIs = analysis::prepareCapture(capture.x, capture.y, whole(capture, false));
    ASSERT_TRUE(asItIs);
    EXPECT_FALSE(asItIs->compensated);
    // Finding filters and removing them are separate results: the pairs stay untouched while the
    // finding is still reported to the caller.
    EXPECT_TRUE(asItIs->filters.compensate);
    const auto plain = analysis::fitCurve(*asItIs, EstimationMethod::Mean, 50);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->placedAtZero);

    // shapeError() fits the best offset and scale first, so a lost mean or a different gain does
    // not count, only the bend. The amplitude maps the table's -1 .. 1 back to the curve's input
    // of -0.9 .. 0.9.
    const double throughFilters = chains::shapeError(curve->curve, asymmetricClip, amplitude, 0.98);
    const double bent = chains::shapeError(plain->curve, asymmetricClip, amplitude, 0.98);
    EXPECT_LT(throughFilters, 1e-2);
    EXPECT_GT(bent, 5.0 * throughFilters) << "the blocker bends the curve measured as it is";
    // The filtered prediction takes the table before placing, the curve alone the placed one. A
    // gap of 20 dB means an error at least ten times smaller in amplitude.
    EXPECT_LT(analysis::reproductionErrorDb(*prepared, curve->estimate.smoothedTable),
              analysis::curveAloneErrorDb(*prepared, curve->curve) - 20.0)
        << "the filters found explain the return; the curve alone does not";

    // Re-smoothing keeps the placing.
    EXPECT_EQ(curve->resmoothed(90).curve, analysis::placedAtZero(smoothTransferTable(curve->estimate.table, 90)));
}

TEST(MeasurementPipeline, WithoutFiltersToTakeOutTheEstimateIsThePlainOne)
{
    struct Case
    {
        const char* name;
        std::vector<double> input;
        chains::Chain chain;
    };
    std::vector<double> glide(lead + length);
    for (size_t n = 0; n < glide.size(); ++n)
        glide[n] = amplitude * std::sin(2.0 * M_PI * (50.0 + 0.004 * static_cast<double>(n)) * n / rate);
    const Case cases[] = {
        { "tone without filters", chains::tone(220.0, amplitude, rate, lead + length), { {}, {}, false, 0.0 } },
        { "glide through a DC blocker", glide, dcBlocked },
    };
    for (const auto& c : cases)
    {
        const auto capture = play(c.input, c.chain);
        // Compensation is asked for in both cases, so its absence below is the pipeline's own
        // decision and not the setting's.
        const auto prepared = analysis::prepareCapture(capture.x, capture.y, whole(capture, true));
        ASSERT_TRUE(prepared) << c.name;
        EXPECT_FALSE(prepared->compensated) << c.name;
        const auto curve = analysis::fitCurve(*prepared, EstimationMethod::Mean, 50);
        ASSERT_TRUE(curve) << c.name;
        EXPECT_FALSE(curve->placedAtZero) << c.name;
        // Scaled to their peaks first, the pairs give the estimator's own result bit for bit.
        const auto plain = estimateTransferFunction(capture.x, capture.y, 50, EstimationMethod::Mean);
        EXPECT_EQ(curve->curve, plain.smoothedTable) << c.name;
    }
}

TEST(MeasurementPipeline, SilentOrUnreachablePairsPrepareNothingAndSayWhy)
{
    const std::vector<double> tone = chains::tone(220.0, amplitude, rate, 4096);
    const std::vector<double> silence(4096, 0.0);
    std::vector<double> noisy = tone;
    noisy[100] = std::nan("");
    noisy[200] = INFINITY;
    // x and y are references to the vectors declared above, which must outlive the cases.
    struct Case
    {
        const char* name;
        const std::vector<double>& x;
        const std::vector<double>& y;
        int length;
        double latencyX;
        analysis::PreparationProblem problem;
    };
    const Case cases[] = {
        { "silent X", silence, tone, 4096, 0.0, analysis::PreparationProblem::silentX },
        { "silent Y", tone, silence, 4096, 0.0, analysis::PreparationProblem::silentY },
        { "latency beyond the pairs", tone, tone, 100, 512.0, analysis::PreparationProblem::noPairs },
        { "no pairs at all", silence, tone, 0, 0.0, analysis::PreparationProblem::noPairs },
        { "non-finite samples are left out", noisy, tone, 4096, 0.25, analysis::PreparationProblem::none },
    };
    for (const auto& c : cases)
    {
        analysis::PreparationSettings settings;
        settings.length = c.length;
        settings.latencyX = c.latencyX;
        // Both functions get the same input and must agree: a capture is prepared exactly when no
        // problem is reported.
        EXPECT_EQ(analysis::prepareCapture(c.x, c.y, settings).has_value(),
                  c.problem == analysis::PreparationProblem::none)
            << c.name;
        EXPECT_EQ(analysis::preparationProblem(c.x, c.y, settings), c.problem) << c.name;
    }
    analysis::PreparationSettings settings;
    settings.length = 4096;
    const auto prepared = analysis::prepareCapture(noisy, tone, settings);
    ASSERT_TRUE(prepared);
    // An infinite peak would scale every finite sample to 0. The tone's own peak of about 0.9 has
    // to survive the two bad samples.
    EXPECT_TRUE(std::isfinite(prepared->peakX)) << "an infinite sample is no peak";
    EXPECT_GT(prepared->peakX, 0.99 * amplitude);
    EXPECT_TRUE(analysis::fitCurve(*prepared, EstimationMethod::Odr, 50).has_value());
}

TEST(MeasurementPipeline, ComparingMethodsKeepsTheBetterOnlyWhenAsked)
{
    // A hard clip: one method reproduces it better than the other.
    const auto input = chains::tone(220.0, amplitude, rate, lead + length);
    std::vector<double> clipped(input.size());
    // The clip sets in where 1.5 * |x| exceeds 0.6, at |x| = 0.4, well below the tone's 0.9, so
    // the corners are crossed in every period.
    for (size_t n = 0; n < input.size(); ++n)
        clipped[n] = std::clamp(1.5 * input[n], -0.6, 0.6);
    const Capture capture { { input.begin() + lead, input.end() }, { clipped.begin() + lead, clipped.end() } };
    const auto prepared = analysis::prepareCapture(capture.x, capture.y, whole(capture, true));
    ASSERT_TRUE(prepared);
    // Each method takes its turn as the given fit. If their errors differ, one pass must switch
    // methods and the other must keep its own, so both outcomes are exercised.
    for (const auto method : { EstimationMethod::Mean, EstimationMethod::Odr })
    {
        const auto fitted = analysis::fitCurve(*prepared, method, 50);
        ASSERT_TRUE(fitted);
        const auto other = analysis::fitCurve(*prepared, otherMethod(method), 50);
        const double fittedError = analysis::reproductionErrorDb(*prepared, fitted->inPairUnits());
        const double otherError = analysis::reproductionErrorDb(*prepared, other->inPairUnits());

        const auto kept = analysis::compareMethods(*prepared, *fitted, false);
        // Not asked to choose, the comparison keeps the given fit even when it is the worse one,
        // yet still reports the other's error.
        EXPECT_EQ(kept.fit.method, method);
        EXPECT_EQ(kept.reproductionErrorDb, fittedError);
        EXPECT_EQ(kept.otherErrorDb, otherError);

        const auto better = analysis::compareMethods(*prepared, *fitted, true);
        // The comparison is strict, so a tie keeps the given method.
        const bool otherWins = otherError < fittedError;
        EXPECT_EQ(better.fit.method, otherWins ? otherMethod(method) : method);
        EXPECT_EQ(better.reproductionErrorDb, otherWins ? otherError : fittedError);
        // After a switch the two errors trade places: reproductionErrorDb belongs to the fit that
        // is kept, otherErrorDb to the one passed over.
        EXPECT_EQ(better.otherErrorDb, otherWins ? fittedError : otherError);
        EXPECT_EQ(better.fit.curve, otherWins ? other->curve : fitted->curve);
    }
}
