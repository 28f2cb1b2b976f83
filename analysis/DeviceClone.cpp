// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/DeviceClone.h"

#include "analysis/CurveTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis
{
std::vector<double> DeviceClone::play(const std::vector<double>& input) const
{
    std::vector<double> x(input.size());
    const double toCurve = inputPeak > 0.0 ? 1.0 / inputPeak : 0.0;
    for (std::size_t i = 0; i < input.size(); ++i)
        x[i] = input[i] * toCurve;
    auto v = before.process(x);
    for (double& s : v)
        s = evaluateCurve(curve, s);
    auto out = after.process(v);
    for (double& s : out)
        s *= outputScale;
    return out;
}

LinearFilter playedFilterBefore(const PreparedCapture& capture)
{
    const auto& filters = capture.filters;
    if (capture.compensated && filters.band)
        return filters.band->before;
    if (!capture.compensated || filters.delayBasis == DelayBasis::given)
        return {};
    const double omega = filters.tone.omega;
    // A phase the tone leads by is a high-pass; one it lags by, a delay left over.
    if (filters.beforePhase > 0.0)
        return highPassWithPhase(omega, filters.beforePhase);
    return fractionalDelay(-filters.beforePhase / omega);
}

LinearFilter playedFilterAfter(const PreparedCapture& capture)
{
    if (capture.compensated && capture.filters.band)
        return capture.filters.band->after;
    LinearFilter filter;
    const auto& after = capture.filters.after;
    if (capture.compensated && (after.b > 0.0 || after.c > 0.0))
        filter.sections.push_back(bilinearHighPass(after.b, after.c));
    return filter;
}

DeviceClone cloneOf(const PreparedCapture& capture, const CurveFit& fit, double sampleRate)
{
    DeviceClone clone;
    clone.sampleRate = sampleRate;
    clone.inputPeak = capture.peakX;
    clone.before = playedFilterBefore(capture);
    clone.after = playedFilterAfter(capture);
    clone.curve = fit.curve;
    // A curve placed at f(0) = 0 was scaled to a peak of 1: its output of 1 is that peak of
    // the curve as estimated (the filter after takes out the mean it lost).
    double scale = 1.0;
    if (fit.placedAtZero && !fit.estimate.smoothedTable.empty())
    {
        const auto& table = fit.estimate.smoothedTable;
        const double atZero = evaluateCurve(table, 0.0);
        double peak = 0.0;
        for (double v : table)
            peak = std::max(peak, std::abs(v - atZero));
        if (peak > 0.0 && std::isfinite(peak))
            scale = peak;
    }
    // The table was scaled to its peak of 1 from the units of Y's peak.
    clone.outputScale = capture.peakY * fit.estimate.smoothedPeak * scale;
    return clone;
}

double errorToSignalRatio(const std::vector<double>& device, const std::vector<double>& clone)
{
    double error = 0.0;
    double energy = 0.0;
    const std::size_t n = std::min(device.size(), clone.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(device[i]) && std::isfinite(clone[i]))
        {
            const double d = device[i] - clone[i];
            error += d * d;
            energy += device[i] * device[i];
        }
    if (!(energy > 0.0) || !std::isfinite(energy) || !std::isfinite(error))
        return std::numeric_limits<double>::quiet_NaN();
    return error / energy;
}
} // namespace analysis
