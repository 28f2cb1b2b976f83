// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureAnalysis.h"

#include "CurveTable.h"
#include "estimation/SweepAveraging.h"
#include "estimation/TransferGrid.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
// Measures how a recording relates to a curve: which inputs it covers, how far its rising and
// falling sweeps lie apart, and how closely the curve reproduces Y from X. The functions share no
// state and expect X and Y already normalised to the curve's scale. They throw no CliError; a
// result that cannot be computed comes back as an untouched default or as NaN.
constexpr double errorFloorDb = -200.0;
}

CoveredRange coveredInputRange(const std::vector<double>& normalisedX)
{
    if (normalisedX.empty())
        return {};
    const auto [lo, hi] = std::minmax_element(normalisedX.begin(), normalisedX.end());
    return { *lo, *hi };
}

BranchGap largestBranchGap(const std::vector<double>& normalisedX, const std::vector<double>& normalisedY)
{
    BranchGap result;
    if (normalisedX.size() != normalisedY.size())
        return result;

    std::vector<Sweep> rising;
    std::vector<Sweep> falling;
    // Sweeps are found from X alone and split by direction, because a device with memory can give
    // different outputs for the same input on the way up and on the way down.
    for (const auto& sweep : findSweeps(normalisedX))
        (sweep.rising ? rising : falling).push_back(sweep);
    if (rising.empty() || falling.empty())
        return result;

    // Both averages lie on the same grid, so index i stands for the same input in each and the two
    // can be subtracted directly.
    const auto up = averageSweepsOnGrid(rising, normalisedX, normalisedY);
    const auto down = averageSweepsOnGrid(falling, normalisedX, normalisedY);
    for (size_t i = 0; i < std::min(up.size(), down.size()); ++i)
    {
        // A grid point counts only when both directions have a finite average there.
        if (!std::isfinite(up[i]) || !std::isfinite(down[i]))
            continue;
        const double gap = std::abs(up[i] - down[i]);
        // The measured flag lets the first usable point in even when its gap is 0, which keeps "no
        // gap" apart from "not measured". On a tie the earlier grid point stays.
        if (!result.measured || gap > result.gap)
        {
            result.measured = true;
            result.gap = gap;
            result.atInput = transferGridInput(i);
        }
    }
    return result;
}

double reproductionErrorDb(const std::vector<double>& table, const std::vector<double>& normalisedX,
                           const std::vector<double>& normalisedY)
{
    const size_t n = std::min(normalisedX.size(), normalisedY.size());
    double errorEnergy = 0.0;
    double signalEnergy = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // With Y at 0.5 and the curve giving 0.55, the error is 0.05; the energies 0.0025 and 0.25
        // have a ratio of 0.01, which is -20 dB.
        const double e = evaluateCurve(table, normalisedX[i]) - normalisedY[i];
        errorEnergy += e * e;
        signalEnergy += normalisedY[i] * normalisedY[i];
    }
    // A silent Y leaves nothing to compare the error with, so the answer is NaN, not a level.
    // Callers must test for it.
    if (!(signalEnergy > 0.0) || !std::isfinite(errorEnergy))
        return std::nan("");
    // An exact match would take the logarithm of zero, so it reports the floor, which also bounds
    // tiny errors below.
    if (errorEnergy <= 0.0)
        return errorFloorDb;
    return std::max(errorFloorDb, 10.0 * std::log10(errorEnergy / signalEnergy));
}
} // namespace varenne_cli
