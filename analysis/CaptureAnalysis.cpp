// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/CaptureAnalysis.h"

#include "analysis/CurveTable.h"
#include "estimation/SweepAveraging.h"
#include "estimation/TransferEstimator.h"
#include "estimation/TransferGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis
{
namespace
{
// Puts figures on one normalised capture: the input range it reached, how far its rising and
// falling branches part, and how closely a curve or a prediction reproduces its output. The error
// figures take two steps: a residual function sums the squared error and the squared signal, then
// relativeMisfit or residualDb turns the two sums into a ratio. The overloads that take a table
// chain both steps. Nothing is kept between calls.
constexpr double errorFloorDb = -200.0;
}

CoveredRange coveredInputRange(const std::vector<double>& normalisedX)
{
    // Pairs that are not numbers are no input the estimator saw.
    CoveredRange range { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    for (double v : normalisedX)
        if (std::isfinite(v))
        {
            range.lowest = std::min(range.lowest, v);
            range.highest = std::max(range.highest, v);
        }
    // Without a finite value the two infinities are still crossed, lowest above highest, and the
    // range becomes 0 to 0.
    return range.lowest <= range.highest ? range : CoveredRange {};
}

BranchGap largestBranchGap(const std::vector<double>& normalisedX, const std::vector<double>& normalisedY)
{
    BranchGap result;
    if (normalisedX.size() != normalisedY.size())
        return result;

    std::vector<Sweep> rising;
    std::vector<Sweep> falling;
    for (const auto& sweep : findSweeps(normalisedX))
        (sweep.rising ? rising : falling).push_back(sweep);
    if (rising.empty() || falling.empty())
        return result;

    const auto up = averageSweepsOnGrid(rising, normalisedX, normalisedY);
    const auto down = averageSweepsOnGrid(falling, normalisedX, normalisedY);
    for (size_t i = 0; i < std::min(up.size(), down.size()); ++i)
    {
        if (!std::isfinite(up[i]) || !std::isfinite(down[i]))
            continue;
        const double gap = std::abs(up[i] - down[i]);
        // The first comparable point is taken whatever its gap, so identical branches count as
        // measured with a gap of 0. Later points must be strictly larger, so a tie keeps the lower
        // grid index.
        if (!result.measured || gap > result.gap)
        {
            result.measured = true;
            result.gap = gap;
            result.atInput = transferGridInput(i);
        }
    }
    return result;
}

CurveResidual curveResidual(const std::vector<double>& table, const std::vector<double>& x,
                            const std::vector<double>& y)
{
    CurveResidual residual;
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i)
    {
        const double e = evaluateCurve(table, x[i]) - y[i];
        residual.error += e * e;
        residual.signal += y[i] * y[i];
    }
    return residual;
}

CurveResidual predictionResidual(const std::vector<double>& predicted, const std::vector<double>& y)
{
    CurveResidual residual;
    const size_t n = std::min(predicted.size(), y.size());
    for (size_t i = 0; i < n; ++i)
    {
        const double e = predicted[i] - y[i];
        residual.error += e * e;
        residual.signal += y[i] * y[i];
    }
    return residual;
}

double relativeMisfit(const CurveResidual& residual)
{
    // A NaN signal fails this comparison too and gives 1.
    return residual.signal > 0.0 ? std::sqrt(residual.error / residual.signal) : 1.0;
}

double residualDb(const CurveResidual& residual)
{
    if (!(residual.signal > 0.0) || !std::isfinite(residual.error))
        return std::nan("");
    // Handled apart because the logarithm of zero is minus infinity.
    if (residual.error <= 0.0)
        return errorFloorDb;
    // The sums are energies, so the factor is 10, not 20: error 0.01 over signal 1 gives -20 dB,
    // which relativeMisfit reports as 0.1.
    return std::max(errorFloorDb, 10.0 * std::log10(residual.error / residual.signal));
}

double relativeMisfit(const std::vector<double>& table, const std::vector<double>& x, const std::vector<double>& y)
{
    return relativeMisfit(curveResidual(table, x, y));
}

double reproductionErrorDb(const std::vector<double>& table, const std::vector<double>& normalisedX,
                           const std::vector<double>& normalisedY)
{
    return residualDb(curveResidual(table, normalisedX, normalisedY));
}

} // namespace analysis
