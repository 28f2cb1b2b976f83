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
} // namespace analysis
