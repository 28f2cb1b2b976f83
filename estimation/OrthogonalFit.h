#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One normalised sample pair of the capture.
struct XYPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct GridFit
{
    std::vector<double> values;       // fitted value per grid point, NaN where there is none
    std::vector<std::int32_t> counts; // points with tricube weight above 1e-10 in the initial fit
};

// Locally weighted linear regression with a tricube kernel of half-width `bandwidth` (clamped to
// 0.02 ... 0.5) on a grid of gridSize points over [-1, 1]. A window whose points share one x
// value gives their weighted mean. Points with a non-finite coordinate are ignored.
GridFit fitLocalLinear(const std::vector<XYPoint>& points, std::size_t gridSize, double bandwidth);

// The local linear fit on the transfer grid, refined by up to five passes in which each point's
// weight is divided by 1 + s^2, s being the current curve's slope at the point (clamped to
// +-10): an approximation of a fit by orthogonal distance. Grid points that never get a fitted
// value are NaN; all NaN when no estimate is possible.
GridFit fitOrthogonal(const std::vector<XYPoint>& points);
