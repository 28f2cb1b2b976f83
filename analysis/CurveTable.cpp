// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/CurveTable.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace analysis
{
// Reads, summarises and extends a curve stored as equally spaced values over the inputs -1 to +1.
// Reading and extending share one mapping, from input x to entry position (x + 1) / 2 * (n - 1),
// and must stay in step. The extension turns the reached input range into entry indices, then
// overwrites the entries outside it with lines fitted just inside.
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
    // With 5 entries, x = 0.25 gives position 2.5, so i = 2 and t = 0.5, halfway between entries 2
    // and 3. The cap keeps i + 1 inside the table should an x just below 1 round up to the last
    // position.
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
    // Equal neighbours pass both tests, so a constant table is non-decreasing and non-increasing
    // at once.
    s.nonDecreasing = std::is_sorted(table.begin(), table.end());
    s.nonIncreasing = std::is_sorted(table.begin(), table.end(), std::greater<double>());
    return s;
}
namespace
{
// Replaces entries [from, to) by the line fitted by least squares to entries [fitFrom, fitTo).
void continueLine(std::vector<double>& table, size_t from, size_t to, size_t fitFrom, size_t fitTo)
{
    double n = 0.0, si = 0.0, sv = 0.0, sii = 0.0, siv = 0.0;
    for (size_t i = fitFrom; i < fitTo; ++i)
    {
        const double id = static_cast<double>(i);
        n += 1.0;
        si += id;
        sv += table[i];
        sii += id * id;
        siv += id * table[i];
    }
    const double d = n * sii - si * si;
    // A line needs two distinct indices and finite sums; otherwise the entries stay as they were.
    if (n < 2.0 || !(d > 0.0) || !std::isfinite(sv) || !std::isfinite(siv))
        return;
    const double slope = (n * siv - si * sv) / d;
    const double offset = (sv - slope * si) / n;
    for (size_t i = from; i < to; ++i)
        table[i] = offset + slope * static_cast<double>(i);
}
} // namespace

std::vector<double> continuedBeyond(std::vector<double> table, double lowest, double highest)
{
    const size_t n = table.size();
    if (n < 4 || !(lowest < highest) || !std::isfinite(lowest) || !std::isfinite(highest))
        return table;
    const double last = static_cast<double>(n - 1);
    const auto indexOf = [last](double x) { return std::clamp((x + 1.0) * 0.5 * last, 0.0, last); };
    const auto stretch = static_cast<size_t>(std::ceil(continuationStretch * 0.5 * last));
    // The first and last entries whose inputs the capture reached.
    const auto first = static_cast<size_t>(std::ceil(indexOf(lowest)));
    const auto end = static_cast<size_t>(std::floor(indexOf(highest))) + 1;
    // A tone sampled near its peaks falls short of them by a hair: only a real shortfall counts.
    const auto shortfall = static_cast<size_t>(std::ceil(unreachedAtLeast * 0.5 * last));
    // With 1001 entries and inputs from -0.9 to 0.5, first is 50, end is 751 and the stretch is
    // 50: entries 0 to 49 follow the line through 50 to 99.
    if (first >= shortfall && first + stretch <= end)
        continueLine(table, 0, first, first, first + stretch);
    // In the same example 751 to 1000 follow 701 to 750. The fit starts no lower than first, so it
    // never reads entries the step above replaced.
    if (n - end >= shortfall && end >= first + stretch)
        continueLine(table, end, n, end - stretch, end);
    return table;
}
} // namespace analysis
