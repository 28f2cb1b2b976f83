// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "estimation/EstimationMethod.h"

#include <vector>

namespace analysis
{
// Figures about one measurement, all on the capture the estimator saw: X and Y aligned by
// the latencies and each normalised to its own peak, exactly as the estimator normalises them.

// The part of the table's input range the capture reached; outside it the table is extended.
struct CoveredRange
{
    double lowest = 0.0;
    double highest = 0.0;
};
CoveredRange coveredInputRange(const std::vector<double>& normalisedX);

// The largest distance between the mean rising branch and the mean falling branch of the
// capture (the monotone runs of X, as the Mean method finds them), over the grid points both
// reach. A static device traces the same curve both ways; a device with memory does not.
struct BranchGap
{
    bool measured = false; // false when X has no rising or no falling run over a common range
    double gap = 0.0;      // in units of Y's peak
    double atInput = 0.0;  // normalised input where it occurs
};
BranchGap largestBranchGap(const std::vector<double>& normalisedX, const std::vector<double>& normalisedY);

// The energies of (curve(x) - y) and of y over the pairs both hold; the curve is read with
// evaluateCurve.
struct CurveResidual
{
    double error = 0.0;
    double signal = 0.0;
};
CurveResidual curveResidual(const std::vector<double>& table, const std::vector<double>& x,
                            const std::vector<double>& y);

// The same energies for a prediction of y, sample for sample.
CurveResidual predictionResidual(const std::vector<double>& predicted, const std::vector<double>& y);

// RMS of the error over RMS of Y; 1 when Y is silent.
double relativeMisfit(const CurveResidual& residual);
// The same ratio in dB; -200 dB for no error, NaN when Y is silent or the error not finite.
double residualDb(const CurveResidual& residual);

// RMS of (curve(X) - Y) over RMS of Y; 1 when Y is silent.
double relativeMisfit(const std::vector<double>& table, const std::vector<double>& x, const std::vector<double>& y);

// The same ratio in dB; -200 dB when the curve reproduces Y exactly, NaN when Y is silent or
// the error is not finite.
double reproductionErrorDb(const std::vector<double>& table, const std::vector<double>& normalisedX,
                           const std::vector<double>& normalisedY);

} // namespace analysis
