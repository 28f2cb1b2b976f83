// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/HarmonicLevels.h"

#include "analysis/CurveTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis
{
// Measures how strong a tone's harmonics are and sets a device's output beside its clone's.
// compareHarmonics runs the input through the curve and hands the result to compareOutputs. That
// finds the tone in the input alone, then has harmonicLevelsDb measure both outputs at that one
// frequency.
std::vector<double> harmonicLevelsDb(const std::vector<double>& v, double omega, std::size_t count)
{
    std::vector<double> levels(count, std::numeric_limits<double>::quiet_NaN());
    if (count == 0 || !(omega > 0.0))
        return levels;
    // An exclusive bound on the harmonic number: 10 levels need 11 here, and below 2 not even the
    // fundamental fits.
    const std::size_t below = std::min(count + 1, harmonicsBelowNyquist(omega));
    if (below < 2)
        return levels;
    const auto h = measureHarmonics(v, omega, below);
    const double fundamental = std::abs(h[1]);
    // Written as a negation so that a NaN fundamental also leaves every level NaN.
    if (!(fundamental > 0.0) || !std::isfinite(fundamental))
        return levels;
    for (std::size_t k = 1; k < below; ++k)
    {
        const double ratio = std::abs(h[k]) / fundamental;
        // Harmonic k goes to index k - 1. A ratio of 0.01 reads -40 dB; a zero ratio takes the
        // floor.
        levels[k - 1] = ratio > 0.0 ? std::max(harmonicLevelFloorDb, 20.0 * std::log10(ratio)) : harmonicLevelFloorDb;
    }
    return levels;
}

HarmonicComparison compareHarmonics(const std::vector<double>& table, const std::vector<double>& x,
                                    const std::vector<double>& y, std::size_t count)
{
    std::vector<double> clone(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        clone[i] = evaluateCurve(table, x[i]);
    return compareOutputs(x, y, clone, count);
}

HarmonicComparison compareOutputs(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<double>& clone, std::size_t count)
{
    HarmonicComparison comparison;
    const std::size_t n = std::min({ x.size(), y.size(), clone.size() });
    const std::vector<double> input(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    comparison.tone = findSteadyTone(input);
    if (!comparison.tone.found)
        return comparison;
    const std::vector<double> output(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<double> cloned(clone.begin(), clone.begin() + static_cast<std::ptrdiff_t>(n));
    comparison.deviceDb = harmonicLevelsDb(output, comparison.tone.omega, count);
    comparison.cloneDb = harmonicLevelsDb(cloned, comparison.tone.omega, count);
    // The count test comes first because front() needs a non-empty vector.
    comparison.measured =
        count > 0 && std::isfinite(comparison.deviceDb.front()) && std::isfinite(comparison.cloneDb.front());
    return comparison;
}
} // namespace analysis
