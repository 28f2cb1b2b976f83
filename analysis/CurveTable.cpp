// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/CurveTable.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace analysis
{
double evaluateCurve(const std::vector<double>& table, double x)
{
    const size_t n = table.size();
    if (n == 0 || std::isnan(x))
        return std::nan("");
    if (n == 1 || x <= -1.0)
        return table.front();
    if (x >= 1.0)
        return table.back();

    const double position = (x + 1.0) * 0.5 * static_cast<double>(n - 1);
    const size_t i = std::min(static_cast<size_t>(position), n - 2);
    const double t = position - static_cast<double>(i);
    return table[i] + t * (table[i + 1] - table[i]);
}

CurveSummary summariseCurve(const std::vector<double>& table)
{
    CurveSummary s;
    if (table.size() < 2)
        return s;
    const auto [lo, hi] = std::minmax_element(table.begin(), table.end());
    s.minimum = *lo;
    s.maximum = *hi;
    s.atMinusOne = table.front();
    s.atZero = evaluateCurve(table, 0.0);
    s.atPlusOne = table.back();
    s.nonDecreasing = std::is_sorted(table.begin(), table.end());
    s.nonIncreasing = std::is_sorted(table.begin(), table.end(), std::greater<double>());
    return s;
}
} // namespace analysis
