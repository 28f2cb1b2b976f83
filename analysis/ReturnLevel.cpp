// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ReturnLevel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis
{
namespace
{
double rmsAboutMean(const double* samples, std::size_t count)
{
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += samples[i];
    const double mean = sum / static_cast<double>(count);
    double squares = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        squares += (samples[i] - mean) * (samples[i] - mean);
    return std::sqrt(squares / static_cast<double>(count));
}
} // namespace

std::optional<double> leadInNoiseRms(const ProbeLayout& layout, const std::vector<double>& returned,
                                     std::size_t probeOffset)
{
    // Bounds are counted in probe samples. With marker A at 4800, guard is 1200 and the stretch is
    // 1200 up to 3600; a return held from probe sample 2000 on narrows it to 2000 up to 3600, read
    // from returned[0].
    const std::size_t guard = layout.markerStart[0] / 4;
    const std::size_t from = std::max(guard, probeOffset);
    const std::size_t to = std::min(layout.markerStart[0] - guard, probeOffset + returned.size());
    // Tested before the subtraction below, which is unsigned and would wrap.
    if (to <= from)
        return std::nullopt;
    return rmsAboutMean(returned.data() + (from - probeOffset), to - from);
}

std::optional<double> quietStretchNoiseRms(const std::vector<double>& x, const std::vector<double>& y,
                                           std::size_t window)
{
    const std::size_t n = std::min(x.size(), y.size());
    // A window under 2 would make the hop of window / 2 zero, and the loop below would never end.
    if (window < 2 || n < window)
        return std::nullopt;
    double peakX = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        peakX = std::max(peakX, std::abs(x[i]));
    // With an X of zeros the threshold would be 0 and every stretch would pass as quiet.
    if (!(peakX > 0.0) || !std::isfinite(peakX))
        return std::nullopt;
    std::vector<double> quiet;
    for (std::size_t start = 0; start + window <= n; start += window / 2)
        if (rmsAboutMean(x.data() + start, window) <= 1e-3 * peakX)
            quiet.push_back(rmsAboutMean(y.data() + start, window));
    if (quiet.empty())
        return std::nullopt;
    // Ten quiet stretches give index 2, the third lowest; fewer than four give the lowest.
    const auto quartile = quiet.begin() + static_cast<std::ptrdiff_t>(quiet.size() / 4);
    std::nth_element(quiet.begin(), quartile, quiet.end());
    if (!std::isfinite(*quartile))
        return std::nullopt;
    return *quartile;
}

std::size_t flatRunLimit(double sampleRate)
{
    // Grows in whole multiples of 48 kHz, rounded up: 3 samples at 44.1 and 48 kHz, 6 at 88.2 and
    // 96 kHz.
    return 3 * static_cast<std::size_t>(std::max(1.0, std::ceil(sampleRate / 48000.0)));
}

ReturnLevel measureReturnLevel(const Probe& probe, const std::vector<double>& recorded)
{
    ReturnLevel level;
    std::size_t run = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i)
    {
        const double magnitude = std::abs(recorded[i]);
        level.peak = std::max(level.peak, magnitude);
        const bool high = magnitude >= ReturnLimits::flatRunLevel;
        // Signed values are compared, so a jump from 0.95 to -0.95 starts a new run at 1.
        run = high ? (i > 0 && recorded[i] == recorded[i - 1] ? run + 1 : 1) : 0;
        if (run > level.flatRun)
        {
            level.flatRun = run;
            level.flatRunValue = magnitude;
        }
    }

    level.noiseRms = leadInNoiseRms(probe.layout(), recorded).value_or(0.0);
    const double rate = probe.sampleRate();
    const auto window = std::max<std::size_t>(1, static_cast<std::size_t>(ReturnLimits::windowSeconds * rate));
    const auto hop = std::max<std::size_t>(1, window / 2);
    // A recording shorter than one window leaves toneRms at 0, so the ratio below comes out as 0
    // or minus infinity and returnProblem never passes it.
    for (std::size_t start = 0; start + window <= recorded.size(); start += hop)
        level.toneRms = std::max(level.toneRms, rmsAboutMean(recorded.data() + start, window));

    // Zero noise is split off to avoid dividing by it: infinite with a tone, 0 without one.
    level.signalToNoiseDb = level.noiseRms > 0.0  ? 20.0 * std::log10(level.toneRms / level.noiseRms)
                            : level.toneRms > 0.0 ? std::numeric_limits<double>::infinity()
                                                  : 0.0;
    return level;
}

ReturnProblem returnProblem(const ReturnLevel& level, double sampleRate)
{
    // Tested first because digital silence has a ratio of 0 and would otherwise be reported as
    // noReturn.
    if (level.peak < ReturnLimits::silentPeak)
        return ReturnProblem::silent;
    if (level.signalToNoiseDb < ReturnLimits::noReturnDb)
        return ReturnProblem::noReturn;
    // Comes before the run test, since a return clipped at full scale usually has flat runs too;
    // flatTops is left for peaks from flatRunLevel up to clipPeak.
    if (level.peak >= ReturnLimits::clipPeak)
        return ReturnProblem::clipped;
    if (level.flatRun >= flatRunLimit(sampleRate))
        return ReturnProblem::flatTops;
    return ReturnProblem::none;
}
} // namespace analysis
