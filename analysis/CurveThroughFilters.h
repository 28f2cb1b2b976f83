// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/FilterSeparation.h"
#include "estimation/EstimationMethod.h"
#include "estimation/TransferEstimator.h"

#include <vector>

namespace analysis
{
// The curve measured between the filters around it: on a steady tone whose return the filters
// explain, from the capture as the curve itself saw it; otherwise from the capture as it is.
struct CurveThroughFilters
{
    FilterSeparation filters;
    TransferEstimate estimate; // the estimator's tables, before any placing at zero
    bool compensated = false;  // the filters were taken out of the capture
    bool placedAtZero = false; // the return holds no DC: show placedAtZero(estimate.smoothedTable)
};

CurveThroughFilters estimateCurveThroughFilters(const std::vector<double>& x, const std::vector<double>& y,
                                                int smoothing, EstimationMethod method, DelayBasis basis);
} // namespace analysis
