// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/LevelComparison.h"

#include "analysis/CurveTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace analysis
{
namespace
{
// Lays curves measured at different playing levels over each other and finds the widest gap
// between them. compareLevelCurves turns away unusable input, has scaled() bring each curve into
// its return's units, intersects the input ranges and samples every curve on one grid of this many
// points. settledToneRms works on a recorded return instead, giving an RMS of the kind the scaling
// divides by the curve's own.
constexpr int points = 513;

bool usable(const LevelCurve& curve)
{
    // Checked before any curve is read, since the table is dereferenced and inputPeak is a divisor
    // later.
    return curve.table != nullptr && !curve.table->empty() && curve.inputPeak > 0.0 && std::isfinite(curve.inputPeak) &&
           curve.outputRms > 0.0 && std::isfinite(curve.outputRms) && std::isfinite(curve.covered.lowest) &&
           std::isfinite(curve.covered.highest);
}
// The curve's output in the return's units, taken from f(0).
struct ScaledCurve
{
    // Borrowed from the caller's list, which must outlive this object.
    const LevelCurve* curve = nullptr;
    double scale = 0.0;
    double atZero = 0.0;
    double operator()(double u) const
    {
        // u is in full-scale units while the table's input is relative to the peak: with a peak of
        // 0.5, u = 0.25 reads the table at 0.5.
        return scale * (evaluateCurve(*curve->table, u / curve->inputPeak) - atZero);
    }
};

std::optional<ScaledCurve> scaled(const LevelCurve& curve)
{
    // The curve's RMS about its mean over a sine of its input peak.
    constexpr int phases = 1024;
    double sum = 0.0;
    double squares = 0.0;
    for (int i = 0; i < phases; ++i)
    {
        const double v = evaluateCurve(*curve.table, std::sin(2.0 * 3.141592653589793 * (i + 0.5) / phases));
        sum += v;
        squares += v * v;
    }
    const double mean = sum / phases;
    // Rounding can take the variance of a flat curve slightly below zero, hence the clamp before
    // the root.
    const double rms = std::sqrt(std::max(0.0, squares / phases - mean * mean));
    if (!(rms > 0.0) || !std::isfinite(rms))
        return std::nullopt;
    // An outputRms of 0.2 over a curve RMS of 0.5 gives a scale of 0.4.
    return ScaledCurve { &curve, curve.outputRms / rms, evaluateCurve(*curve.table, 0.0) };
}
} // namespace

double settledToneRms(const ProbeLayout& layout, const std::vector<double>& y, size_t probeOffset)
{
    // Both bounds count probe samples: the settled part of the tone is cut to what y holds, and
    // probeOffset is subtracted only when indexing y.
    const size_t from = std::max(layout.fullLevel.start + layout.settle, probeOffset);
    const size_t to = std::min(layout.fullLevel.start + layout.fullLevel.length, probeOffset + y.size());
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (size_t t = from; t < to; ++t)
        sum += y[t - probeOffset];
    const double mean = sum / static_cast<double>(to - from);
    double squares = 0.0;
    for (size_t t = from; t < to; ++t)
        squares += (y[t - probeOffset] - mean) * (y[t - probeOffset] - mean);
    return std::sqrt(squares / static_cast<double>(to - from));
}

LevelComparison compareLevelCurves(const std::vector<LevelCurve>& curves)
{
    LevelComparison comparison;
    if (curves.size() < 2 || !std::all_of(curves.begin(), curves.end(), usable))
        return comparison;
    std::vector<ScaledCurve> scaledCurves;
    for (const auto& curve : curves)
    {
        const auto s = scaled(curve);
        if (!s)
            return comparison;
        scaledCurves.push_back(*s);
    }
    // The shared range is the highest lower end to the lowest upper end. Curves covering -1 .. 1
    // at peaks 0.25 and 0.5 share -0.25 .. 0.25.
    double lowest = -std::numeric_limits<double>::infinity();
    double highest = std::numeric_limits<double>::infinity();
    for (const auto& curve : curves)
    {
        lowest = std::max(lowest, curve.covered.lowest * curve.inputPeak);
        highest = std::min(highest, curve.covered.highest * curve.inputPeak);
    }
    if (!(highest > lowest))
        return comparison;

    double outputPeak = 0.0;
    double largest = 0.0;
    double at = lowest;
    for (int i = 0; i < points; ++i)
    {
        // Dividing by points - 1 puts the last point on the upper end.
        const double u = lowest + (highest - lowest) * static_cast<double>(i) / (points - 1);
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        for (const auto& curve : scaledCurves)
        {
            const double v = curve(u);
            low = std::min(low, v);
            high = std::max(high, v);
            outputPeak = std::max(outputPeak, std::abs(v));
        }
        // Highest minus lowest is the largest gap between any two curves here; on a tie the first
        // input is kept.
        if (high - low > largest)
        {
            largest = high - low;
            at = u;
        }
    }
    // outputPeak divides the gap below, so curves that are zero throughout stay uncompared.
    if (!(outputPeak > 0.0) || !std::isfinite(largest))
        return comparison;
    comparison.compared = true;
    comparison.sharedLowest = lowest;
    comparison.sharedHighest = highest;
    comparison.largestDifference = largest / outputPeak;
    comparison.atInput = at;
    return comparison;
}
} // namespace analysis
