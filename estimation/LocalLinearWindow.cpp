/*
 * Fits a weighted straight line to the points near a centre and reads its value there.
 * SortedCloud::fromPoints() orders the points by x, accumulateWindow() relies on that order to
 * find the window and sums its weighted moments, and localValue() solves for the line from those
 * sums. The caller's scratch buffer is reused between calls and only grows.
 */
#include "estimation/LocalLinearWindow.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr double kWeightFloor = 1e-10;
constexpr double kDeterminantFloor = 1e-12;

// The weight is (1 - u^3)^3: 1 at the centre, about 0.67 halfway, 0 at the edge and beyond. A zero
// half width gives 0 too, as infinity and NaN both fail the comparison.
inline double tricube(double distance, double halfWidth) noexcept
{
    const double u = distance / halfWidth;
    const double t = u < 1.0 ? 1.0 - u * u * u : 0.0;
    return t * t * t;
}
} // namespace

SortedCloud SortedCloud::fromPoints(const std::vector<XYPoint>& points)
{
    std::vector<XYPoint> finite;
    finite.reserve(points.size());
    for (const XYPoint& point : points)
        if (std::isfinite(point.x) && std::isfinite(point.y))
            finite.push_back(point);
    // Non-finite points are gone by now; a NaN would break the ordering the sort needs. Points
    // with equal x keep their input order.
    std::stable_sort(finite.begin(), finite.end(), [](const XYPoint& a, const XYPoint& b) { return a.x < b.x; });

    SortedCloud cloud;
    cloud.x.reserve(finite.size());
    cloud.y.reserve(finite.size());
    for (const XYPoint& point : finite)
    {
        cloud.x.push_back(point.x);
        cloud.y.push_back(point.y);
    }
    return cloud;
}

// pointDivisors is either empty or holds one divisor per cloud point, in the same sorted order.
WindowSums accumulateWindow(const SortedCloud& cloud, const std::vector<double>& pointDivisors, double centre,
                            double halfWidth, std::vector<double>& scratch)
{
    const auto begin = static_cast<std::size_t>(std::lower_bound(cloud.x.begin(), cloud.x.end(), centre - halfWidth) -
                                                cloud.x.begin());
    const auto end = static_cast<std::size_t>(
        std::upper_bound(cloud.x.begin() + static_cast<std::ptrdiff_t>(begin), cloud.x.end(), centre + halfWidth) -
        cloud.x.begin());
    const std::size_t size = end - begin;
    if (scratch.size() < size)
        scratch.resize(size);

    // The weights have no dependency between points, so this loop vectorises; the sums below
    // must stay sequential.
    const double* xs = cloud.x.data() + begin;
    const double* ys = cloud.y.data() + begin;
    double* weights = scratch.data();
    if (pointDivisors.empty())
    {
        for (std::size_t j = 0; j < size; ++j)
            weights[j] = tricube(std::abs(xs[j] - centre), halfWidth);
    }
    else
    {
        const double* divisors = pointDivisors.data() + begin;
        for (std::size_t j = 0; j < size; ++j)
            weights[j] = tricube(std::abs(xs[j] - centre), halfWidth) / divisors[j];
    }

    WindowSums sums;
    for (std::size_t j = 0; j < size; ++j)
    {
        const double w = weights[j];
        // Written as a negation so that a NaN weight is skipped as well.
        if (!(w > kWeightFloor))
            continue;
        const double x = xs[j];
        const double y = ys[j];
        ++sums.count;
        sums.s0 += w;
        sums.sx += w * x;
        sums.sxx += w * x * x;
        sums.sy += w * y;
        sums.sxy += w * x * y;
    }
    return sums;
}

std::optional<double> localValue(const WindowSums& sums, double centre)
{
    if (sums.count < 2)
        return std::nullopt;

    // D = S0^2 * (weighted variance of x). An absolute floor alone would let windows whose
    // points share one x value through on rounding noise once S0 is large, so the variance
    // itself must clear the floor as well.
    const double determinant = sums.sxx * sums.s0 - sums.sx * sums.sx;
    if (std::abs(determinant) >= kDeterminantFloor && determinant >= kDeterminantFloor * sums.s0 * sums.s0)
    {
        // Points (0, 1) and (1, 3) with weight 1 give D = 1, slope 2 and intercept 1, so centre
        // 0.5 yields 2.
        const double slope = (sums.sxy * sums.s0 - sums.sy * sums.sx) / determinant;
        const double intercept = (sums.sy * sums.sxx - sums.sxy * sums.sx) / determinant;
        return slope * centre + intercept;
    }
    // With too little spread in x for a slope, the weighted mean of y stands in.
    if (sums.s0 > kWeightFloor)
        return sums.sy / sums.s0;
    return std::nullopt;
}
