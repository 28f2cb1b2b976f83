// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/ProbeHistory.h"

#include "analysis/CaptureAlignment.h"
#include "estimation/CaptureLimits.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Works out how many pairs a history must hold for a sample rate, and later digs the probe's band
// section out of a frozen one. Searching is put off until bandSection is first called; that call
// pays for it, and later calls with other latencies reuse the stored section and probe.
constexpr double highestHeldRate = 192000.0;
constexpr double spareSeconds = 1.0;

std::vector<double> widened(const std::vector<float>& v)
{
    return std::vector<double>(v.begin(), v.end());
}
} // namespace

std::size_t probeHistoryLength(double sampleRate)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is turned away
    // with zero and negative rates.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return 0;
    const double rate = std::min(sampleRate, highestHeldRate);
    const analysis::Probe probe(rate, analysis::newestProbeEdition);
    if (probe.length() == 0)
        return 0;
    return probe.length() + static_cast<std::size_t>(kMaxLatencySamples) +
           static_cast<std::size_t>(std::ceil(spareSeconds * rate));
}

FrozenHistory::FrozenHistory(PairHistory::Pairs held, double sampleRate) : rate(sampleRate), pairs(std::move(held)) {}

void FrozenHistory::search() const
{
    // Callers arriving during the search wait here, so bandSection reads section and probe only
    // once they are settled.
    std::call_once(searched,
                   [this]
                   {
                       // Moved into a local so that the samples are freed on every way out,
                       // including the early return below.
                       const auto held = std::move(pairs);
                       pairs = {};
                       analysis::Probe newest(rate, analysis::newestProbeEdition);
                       if (newest.length() == 0 || held.x.size() < newest.layout().markerLength)
                           return;
                       section = analysis::newestHeldBandSection(newest, widened(held.x), widened(held.y));
                       if (section)
                           probe = std::move(newest);
                   });
}

std::optional<analysis::BandSection> FrozenHistory::bandSection(double latencyX, double latencyY) const
{
    search();
    if (!section || !probe)
        return std::nullopt;
    return analysis::bandSectionOf(*probe, section->x, section->y, section->probeOffset,
                                   analysis::sanitisedLatency(latencyX), analysis::sanitisedLatency(latencyY));
}
