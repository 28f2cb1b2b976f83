// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/ProbeHistory.h"

#include "analysis/CaptureAlignment.h"
#include "analysis/Probe.h"
#include "analysis/ProbeSearch.h"
#include "estimation/CaptureLimits.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double highestHeldRate = 192000.0;
constexpr double spareSeconds = 1.0;

std::vector<double> widened(const std::vector<float>& v)
{
    return std::vector<double>(v.begin(), v.end());
}
} // namespace

std::size_t probeHistoryLength(double sampleRate)
{
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return 0;
    const double rate = std::min(sampleRate, highestHeldRate);
    const analysis::Probe probe(rate, analysis::newestProbeEdition);
    if (probe.length() == 0)
        return 0;
    return probe.length() + static_cast<std::size_t>(kMaxLatencySamples) +
           static_cast<std::size_t>(std::ceil(spareSeconds * rate));
}

std::optional<analysis::BandSection> probeBandSection(const HistorySnapshot& history, double latencyX, double latencyY)
{
    const analysis::Probe probe(history.sampleRate, analysis::newestProbeEdition);
    if (probe.length() == 0 || history.x.size() < probe.layout().markerLength)
        return std::nullopt;
    return analysis::newestBandSection(probe, widened(history.x), widened(history.y),
                                       analysis::sanitisedLatency(latencyX), analysis::sanitisedLatency(latencyY));
}
