// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/FilterSeparation.h"
#include "estimation/EstimationMethod.h"
#include "estimation/TransferEstimator.h"

#include <optional>
#include <vector>

// One measurement, in three steps that every caller shares (the plug-in's refit, its window's
// verdict and the command-line tool), so that the same capture gives the same curve and the same
// figures everywhere:
//   prepareCapture  aligns the newest pairs, finds the filters around the curve and takes them
//                   out when asked, and scales the pairs to their peaks: method-independent;
//   fitCurve        estimates one method's curve from prepared pairs;
//   compareMethods  fits the other method on the same prepared pairs and judges both.
namespace analysis
{
struct PreparationSettings
{
    int length = 0;          // the newest pairs of the capture that are measured
    double latencyX = 0.0;   // X is delayed by so many samples (0 .. kMaxLatencySamples)
    double latencyY = 0.0;   // Y likewise
    bool compensateFilters = false; // measure the curve between the filters found around it
    DelayBasis delayBasis = DelayBasis::given; // what the latencies rest on
    // Where X holds no steady tone, compensation seeks the filters on the capture itself, which
    // needs the rate (not positive: they are not sought).
    double sampleRate = 0.0;
};

// A capture made ready for fitting.
struct PreparedCapture
{
    PreparationSettings settings;
    // Found on a steady tone whether or not they are taken out; `compensated` says whether they were.
    FilterSeparation filters;
    bool compensated = false;
    // The pairs the estimator fits (the capture as the curve saw it when compensated): X in units
    // of X's captured peak, Y in units of its own peak.
    std::vector<double> x;
    std::vector<double> y;
    // Only when compensated (otherwise y and x are they): Y as it was returned, in y's units,
    // and X as it was captured, in units of its peak.
    std::vector<double> returnedY;
    std::vector<double> capturedX;
    double peakX = 0.0;         // of the captured X, in the recording's units
    double peakY = 0.0;         // of the pairs' Y before scaling
    double returnedPeakY = 0.0; // of Y as returned, in the recording's units

    // The filters as the measurement applies them: what was found, taken out only when compensated.
    FilterSeparation appliedFilters() const;
    const std::vector<double>& returned() const noexcept { return compensated ? returnedY : y; }
    const std::vector<double>& captured() const noexcept { return compensated ? capturedX : x; }
};

// Nothing when the latencies leave no pairs, or X or Y is silent in them. With the probe's band
// section (and compensation asked for), the filters are identified over the whole band and the
// curve is measured between them; without a steady tone, on the capture itself (the pairs before
// the measured ones, where there are any, let the filters settle).
std::optional<PreparedCapture> prepareCapture(const std::vector<double>& x, const std::vector<double>& y,
                                              const PreparationSettings& settings,
                                              const BandSection* band = nullptr);

// Why prepareCapture gave nothing, for a message.
enum class PreparationProblem
{
    none,
    noPairs, // the latencies leave no pair of the capture
    silentX,
    silentY
};
PreparationProblem preparationProblem(const std::vector<double>& x, const std::vector<double>& y,
                                      const PreparationSettings& settings);

// One method's curve from prepared pairs.
struct CurveFit
{
    EstimationMethod method = EstimationMethod::Mean;
    int smoothing = 0;
    TransferEstimate estimate; // in the units of the pairs; the unsmoothed table is kept for re-smoothing
    bool placedAtZero = false; // compensated and the return holds no DC: the curve is moved to f(0) = 0
    std::vector<double> curve; // what is shown and exported: the smoothed table, placed when placedAtZero

    // The same estimate smoothed anew, placed as before.
    CurveFit resmoothed(int newSmoothing) const;
    // The smoothed table in the units of the pairs it was fitted on (Y's peak), unplaced.
    std::vector<double> inPairUnits() const;
};

// Nothing when the pairs give no estimate.
std::optional<CurveFit> fitCurve(const PreparedCapture& capture, EstimationMethod method, int smoothing);

// How well a curve in the pairs' units (with the filters applied) reproduces Y as returned:
// RMS(predicted Y - Y) / RMS(Y) in dB (see reproductionWithFiltersDb).
double reproductionErrorDb(const PreparedCapture& capture, const std::vector<double>& table);
// The same for the curve alone on the capture as it was returned, X and Y each in units of its
// own peak, as if no filters were around it.
double curveAloneErrorDb(const PreparedCapture& capture, const std::vector<double>& table);

// A fit judged against the other method's fit of the same pairs.
struct MethodComparison
{
    CurveFit fit;                         // the curve kept
    double reproductionErrorDb = 0.0;     // of the curve kept
    std::optional<double> otherErrorDb;   // of otherMethod(fit.method); none when it gives no estimate
};

// Fits the other method on the same pairs. With `keepBetter` the method that reproduces Y
// better is kept (ties keep `fitted`); otherwise `fitted` is kept and the other only judged.
MethodComparison compareMethods(const PreparedCapture& capture, CurveFit fitted, bool keepBetter);
} // namespace analysis
