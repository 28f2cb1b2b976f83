// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <vector>

namespace analysis
{
// How a least-squares fit steps: the Jacobian by forward differences of `differenceStep` times
// each parameter's size (at least 1), the damping falling tenfold after a step that lowers the
// cost and rising tenfold after one that does not.
struct LeastSquaresSteps
{
    int iterations = 40;
    int attemptsPerIteration = 8; // damped steps tried before the fit gives up
    double differenceStep = 1e-5;
    double convergedFraction = 1e-6; // of the cost: a step that lowers it less ends the fit
    double smallestDamping = 1e-9;
};

// The residuals of a model at some parameters; their sum of squares is the cost.
using Residuals = std::function<std::vector<double>(const std::vector<double>&)>;
// Moves parameters into their limits.
using ParameterLimits = std::function<void(std::vector<double>&)>;

// Levenberg-Marquardt from `start` (within the limits), keeping the parameters within them.
// Returns the parameters of the lowest cost reached; a step whose cost is not a number is never taken.
std::vector<double> fitLeastSquares(const Residuals& residuals, std::vector<double> start, const ParameterLimits& limits,
                                    const LeastSquaresSteps& steps);
} // namespace analysis
