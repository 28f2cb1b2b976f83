// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace analysis
{
// The curve a table describes at input x: entries stand for x_i = 2i/(n-1) - 1 and are joined
// by straight lines; inputs beyond -1 or +1 take the end entry. NaN gives NaN.
double evaluateCurve(const std::vector<double>& table, double x);

struct CurveSummary
{
    double minimum = 0.0;
    double maximum = 0.0;
    double atMinusOne = 0.0;
    double atZero = 0.0;
    double atPlusOne = 0.0;
    bool nonDecreasing = false;
    bool nonIncreasing = false;
};

// Needs at least two entries.
CurveSummary summariseCurve(const std::vector<double>& table);

// The table beyond the inputs [lowest, highest] a capture reached, continued along the
// least-squares line of its outermost `continuationStretch` of input inside them. A local fit's
// last values can turn steeply where its window runs out of pairs, and that turn carried on to
// -1 or +1 would dwarf the curve measured. Unchanged on a side the inputs reach within
// `unreachedAtLeast` of the end, or where they do not span a stretch.
constexpr double continuationStretch = 0.1;
constexpr double unreachedAtLeast = 0.002;
std::vector<double> continuedBeyond(std::vector<double> table, double lowest, double highest);
} // namespace analysis
