#pragma once

// Plain implementations of the estimators, written as directly as possible: every window point
// is scanned per grid point, the slope is looked up per visit and the first segment containing a
// grid point is found by scanning. Slow, but obviously right; the library's fast paths are
// checked against them.

#include "estimation/OrthogonalFit.h"
#include "estimation/SweepAveraging.h"
#include "estimation/TransferEstimator.h"

#include <cstddef>
#include <vector>

namespace reference
{
std::vector<double> sampleSweepOnGrid(const Sweep& sweep, const std::vector<double>& x, const std::vector<double>& y);

// combineSweeps over the plain per-sweep curves.
std::vector<double> sweepAverage(const std::vector<double>& nx, const std::vector<double>& ny);

GridFit fitLocalLinear(const std::vector<XYPoint>& points, std::size_t gridSize, double bandwidth);
GridFit fitOrthogonal(const std::vector<XYPoint>& points);

// The whole pipeline built from the plain pieces above.
TransferEstimate estimateTransferFunction(const std::vector<double>& x, const std::vector<double>& y, int smoothing,
                                          EstimationMethod method);
} // namespace reference
