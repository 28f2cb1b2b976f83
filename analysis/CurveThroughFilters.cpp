// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/CurveThroughFilters.h"

namespace analysis
{
CurveThroughFilters estimateCurveThroughFilters(const std::vector<double>& x, const std::vector<double>& y,
                                                int smoothing, EstimationMethod method, DelayBasis basis)
{
    CurveThroughFilters curve;
    curve.filters = separateFilters(x, y, basis);
    if (!curve.filters.compensate)
    {
        curve.estimate = estimateTransferFunction(x, y, smoothing, method);
        return curve;
    }

    // The estimator normalises each channel to its own peak, as it does for any capture.
    const auto curveSaw = compensateFilters(x, y, curve.filters);
    curve.estimate = estimateTransferFunction(curveSaw.x, curveSaw.y, smoothing, method);
    curve.compensated = true;
    curve.placedAtZero = !curve.filters.returnHoldsDc;
    return curve;
}
} // namespace analysis
