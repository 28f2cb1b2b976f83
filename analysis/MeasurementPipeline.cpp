// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/MeasurementPipeline.h"

#include "analysis/CaptureAlignment.h"
#include "analysis/CaptureAnalysis.h"
#include "analysis/CurveTable.h"
#include "estimation/ScaledSamples.h"
#include "estimation/TableSmoothing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace analysis
{
namespace
{
struct Peaks
{
    double x = 0.0;
    double y = 0.0;
};

// The peaks over the pairs the estimator keeps (both samples finite), so that scaling to them
// leaves exactly 1 as the estimator's own peak and its normalisation changes nothing.
Peaks finitePairPeaks(const std::vector<double>& x, const std::vector<double>& y)
{
    Peaks peaks;
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i]))
        {
            peaks.x = std::max(peaks.x, std::abs(x[i]));
            peaks.y = std::max(peaks.y, std::abs(y[i]));
        }
    return peaks;
}
std::vector<double> inPairUnitsOf(const TransferEstimate& estimate)
{
    auto table = estimate.smoothedTable;
    for (double& v : table)
        v *= estimate.smoothedPeak;
    return table;
}

// The curve the band's filters are identified around is fitted thus (the method and smoothing
// of the measurement's own fit come after, on the pairs the filters leave).
constexpr int identificationSmoothing = 20;
constexpr int identificationRounds = 10;
// Settled above this, the filter before is sought once more from scratch.
constexpr double afreshMisfit = 1e-6;
constexpr double settledImprovement = 0.9;
// Of the band section's energy: well under what a clone's error on music needs (generated chains
// of gear get there in four to six rounds, and their clones miss music by an ESR of 1e-7 .. 1e-5).
constexpr double settledMisfit = 1e-7;
// Of the band section's energy: static gear leaves under 1e-6, a return 45 dB over its noise
// 3e-5; one 25 dB over it, or a device with memory, 1e-2 and more.
constexpr double trustedBandMisfit = 1e-3;

// Alternates between the curve (fitted on the tone as the filters found so far leave it) and the
// filters around it (identified on the band section with that curve).
void identifyOverTheBand(const AlignedCapture& aligned, FilterSeparation& filters, const BandSection& band)
{
    FilterSeparation current = filters;
    bool searchedAfresh = false;
    for (int round = 0; round < identificationRounds; ++round)
    {
        const auto pairs = compensateFilters(aligned.x, aligned.y, current);
        const auto peaks = finitePairPeaks(pairs.x, pairs.y);
        if (!(peaks.x > 0.0) || !(peaks.y > 0.0))
            return;
        const auto estimate =
            estimateTransferFunction(ScaledSamples(pairs.x, peaks.x).toVector(), ScaledSamples(pairs.y, peaks.y).toVector(),
                                     identificationSmoothing, EstimationMethod::Mean);
        if (!estimate.valid)
            return;
        // The first round measures only the filter after: the curve the raw tone gives is bent by
        // it, and would bend the filter before with it.
        const auto curve = inPairUnitsOf(estimate);
        auto found = identifyBandFilters(band, curve, peaks.x, peaks.y, current.tone.omega,
                                         round > 1 ? &*current.band : nullptr, round > 0);
        if (!found)
            return;
        // Each round the curve and the filters agree better; once the misfit no longer falls
        // much, another round changes nothing that matters.
        bool settled = found->misfit < settledMisfit ||
                       (current.band && round > 1 && found->misfit > settledImprovement * current.band->misfit);
        // Settled where the filters do not explain the section, the filter before may have
        // followed a curve bent by the first rounds' filters: it is sought afresh around this one.
        if (settled && !searchedAfresh && found->misfit > afreshMisfit)
        {
            searchedAfresh = true;
            auto afresh = identifyBandFilters(band, curve, peaks.x, peaks.y, current.tone.omega);
            if (afresh && afresh->misfit < found->misfit)
            {
                found = std::move(afresh);
                settled = false;
            }
        }
        current.band = std::move(*found);
        current.compensate = true;
        filters = current;
        if (settled)
            return;
    }
}
// The pairs before the measured ones that a take's filters settle over.
constexpr double settlingSeconds = 1.0;

// The coupling filters sought on a capture without a steady tone. When filters were kept: the
// measured pairs as captured (their fractions aligned exactly, as the fit took them) and as the
// curve saw them.
struct CaptureOnItsFilters
{
    AlignedCapture captured;
    CompensatedPairs curveSaw;
};

std::optional<CaptureOnItsFilters> identifyOnTheCapture(const std::vector<double>& x, const std::vector<double>& y,
                                                        const PreparationSettings& settings, std::size_t measured,
                                                        FilterSeparation& filters)
{
    filters.onTake = true;
    const double wanted = static_cast<double>(settings.length) + settlingSeconds * settings.sampleRate;
    const auto longer = alignCapture(x, y, static_cast<int>(std::min(wanted, static_cast<double>(INT_MAX))),
                                     settings.latencyX, settings.latencyY, FractionalShift::exact);
    if (!longer || longer->x.size() < measured)
        return std::nullopt;
    auto take = identifyTakeFilters(longer->x, longer->y, measured, settings.sampleRate);
    filters.takeFinding = take.finding;
    if (!take.filters)
        return std::nullopt;
    filters.estimated = true;
    filters.explained = true;
    filters.compensate = true;
    filters.returnHoldsDc = take.filters->afterCornersHz[0] <= 0.0;
    filters.band = std::move(take.filters);
    const auto first = static_cast<std::ptrdiff_t>(longer->x.size() - measured);
    return CaptureOnItsFilters { { { longer->x.begin() + first, longer->x.end() },
                                   { longer->y.begin() + first, longer->y.end() } },
                                 { std::move(take.x), std::move(take.y) } };
}
// The capture compensated: its pairs as the curve saw them, scaled to X's captured peak and to
// their own Y's, and the capture as it came in the same units.
std::optional<PreparedCapture> withPairsCompensated(PreparedCapture capture, const AlignedCapture& captured,
                                                    const CompensatedPairs& curveSaw)
{
    capture.compensated = true;
    const auto peaks = finitePairPeaks(captured.x, captured.y);
    capture.peakX = peaks.x;
    capture.returnedPeakY = peaks.y;
    capture.peakY = finitePairPeaks(curveSaw.x, curveSaw.y).y;
    if (!(capture.peakX > 0.0) || !(capture.peakY > 0.0))
        return std::nullopt;
    capture.x = ScaledSamples(curveSaw.x, capture.peakX).toVector();
    capture.y = ScaledSamples(curveSaw.y, capture.peakY).toVector();
    capture.returnedY = ScaledSamples(captured.y, capture.peakY).toVector();
    capture.capturedX = ScaledSamples(captured.x, capture.peakX).toVector();
    return capture;
}
} // namespace

FilterSeparation PreparedCapture::appliedFilters() const
{
    auto applied = filters;
    applied.compensate = compensated;
    return applied;
}

std::optional<PreparedCapture> prepareCapture(const std::vector<double>& x, const std::vector<double>& y,
                                              const PreparationSettings& settings, const BandSection* band)
{
    const auto aligned = alignCapture(x, y, settings.length, settings.latencyX, settings.latencyY);
    if (!aligned)
        return std::nullopt;

    PreparedCapture capture;
    capture.settings = settings;
    capture.filters = separateFilters(aligned->x, aligned->y, settings.delayBasis);
    if (band && settings.compensateFilters && capture.filters.estimated)
    {
        auto overTheBand = capture.filters;
        identifyOverTheBand(*aligned, overTheBand, *band);
        // Filters that leave the band section this far unexplained (a return buried in noise, a
        // device with memory) would bend the curve more than the tone's own model does.
        if (overTheBand.band && overTheBand.band->misfit <= trustedBandMisfit)
            capture.filters = std::move(overTheBand);
    }
    if (settings.compensateFilters && !capture.filters.estimated && settings.sampleRate > 0.0)
        if (auto found = identifyOnTheCapture(x, y, settings, aligned->x.size(), capture.filters))
            return withPairsCompensated(std::move(capture), found->captured, found->curveSaw);
    capture.compensated = settings.compensateFilters && capture.filters.compensate;
    if (capture.compensated)
        return withPairsCompensated(std::move(capture), *aligned, compensateFilters(aligned->x, aligned->y, capture.filters));

    const auto captured = finitePairPeaks(aligned->x, aligned->y);
    capture.peakX = captured.x;
    capture.returnedPeakY = captured.y;

    capture.peakY = captured.y;
    if (!(capture.peakX > 0.0) || !(capture.peakY > 0.0))
        return std::nullopt;
    capture.x = ScaledSamples(aligned->x, capture.peakX).toVector();
    capture.y = ScaledSamples(aligned->y, capture.peakY).toVector();
    return capture;
}

PreparationProblem preparationProblem(const std::vector<double>& x, const std::vector<double>& y,
                                      const PreparationSettings& settings)
{
    const auto aligned = alignCapture(x, y, settings.length, settings.latencyX, settings.latencyY);
    if (!aligned)
        return PreparationProblem::noPairs;
    const auto peaks = finitePairPeaks(aligned->x, aligned->y);
    if (!(peaks.x > 0.0))
        return PreparationProblem::silentX;
    return peaks.y > 0.0 ? PreparationProblem::none : PreparationProblem::silentY;
}

CurveFit CurveFit::resmoothed(int newSmoothing) const
{
    CurveFit fit = *this;
    fit.smoothing = newSmoothing;
    fit.estimate.smoothedTable = smoothTransferTable(estimate.table, newSmoothing, &fit.estimate.smoothedPeak);
    fit.curve = placedAtZero ? analysis::placedAtZero(fit.estimate.smoothedTable) : fit.estimate.smoothedTable;
    return fit;
}

std::vector<double> CurveFit::inPairUnits() const
{
    return inPairUnitsOf(estimate);
}

std::optional<CurveFit> fitCurve(const PreparedCapture& capture, EstimationMethod method, int smoothing)
{
    CurveFit fit;
    fit.method = method;
    fit.smoothing = smoothing;
    fit.estimate = estimateTransferFunction(capture.x, capture.y, smoothing, method);
    if (!fit.estimate.valid)
        return std::nullopt;
    // Beyond the inputs reached the table is only continued: along its outermost stretch.
    const auto reached = coveredInputRange(capture.x);
    auto continued = continuedBeyond(fit.estimate.table, reached.lowest, reached.highest);
    if (continued != fit.estimate.table)
    {
        fit.estimate.table = std::move(continued);
        fit.estimate.smoothedTable = smoothTransferTable(fit.estimate.table, smoothing, &fit.estimate.smoothedPeak);
    }
    // A coupled output removes the curve's mean, so its level is unknown: the curve is placed.
    fit.placedAtZero = capture.compensated && !capture.filters.returnHoldsDc;
    fit.curve = fit.placedAtZero ? placedAtZero(fit.estimate.smoothedTable) : fit.estimate.smoothedTable;
    return fit;
}

double reproductionErrorDb(const PreparedCapture& capture, const std::vector<double>& table)
{
    // A take's pairs already hold Y as the curve gave it, its filter after taken out over the
    // whole take (played from silence over the measured pairs alone, it would not be settled).
    if (capture.compensated && capture.filters.onTake)
        return analysis::reproductionErrorDb(table, capture.x, capture.y);
    return reproductionWithFiltersDb(table, capture.x, capture.returned(), capture.appliedFilters());
}

double curveAloneErrorDb(const PreparedCapture& capture, const std::vector<double>& table)
{
    if (!capture.compensated)
        return analysis::reproductionErrorDb(table, capture.x, capture.y);
    const double toOwnPeak = capture.peakY / capture.returnedPeakY;
    std::vector<double> returned(capture.returnedY.size());
    for (size_t i = 0; i < returned.size(); ++i)
        returned[i] = capture.returnedY[i] * toOwnPeak;
    return analysis::reproductionErrorDb(table, capture.capturedX, returned);
}

MethodComparison compareMethods(const PreparedCapture& capture, CurveFit fitted, bool keepBetter)
{
    const double fittedError = reproductionErrorDb(capture, fitted.inPairUnits());
    auto other = fitCurve(capture, otherMethod(fitted.method), fitted.smoothing);
    std::optional<double> otherError;
    if (other)
        otherError = reproductionErrorDb(capture, other->inPairUnits());

    MethodComparison comparison;
    if (keepBetter && other && *otherError < fittedError)
    {
        comparison.fit = std::move(*other);
        comparison.reproductionErrorDb = *otherError;
        comparison.otherErrorDb = fittedError;
        return comparison;
    }
    comparison.fit = std::move(fitted);
    comparison.reproductionErrorDb = fittedError;
    comparison.otherErrorDb = otherError;
    return comparison;
}
} // namespace analysis
