// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/RecordingPreparation.h"

#include "estimation/CaptureLimits.h"

#include <algorithm>

namespace analysis
{
namespace
{
// Cuts the aligned recording to end with the window, which starts at `wanted` in it, moved as
// little as lets it lie whole. Returns how far it moved.
std::ptrdiff_t endWithWindow(ProbeAlignment& aligned, std::ptrdiff_t wanted, std::size_t windowLength)
{
    const auto length = static_cast<std::ptrdiff_t>(windowLength);
    const auto available = static_cast<std::ptrdiff_t>(std::min(aligned.x.size(), aligned.y.size()));
    if (available < length)
        return 0;
    const auto start = std::clamp<std::ptrdiff_t>(wanted, 0, available - length);
    aligned.x.resize(static_cast<std::size_t>(start + length));
    aligned.y.resize(static_cast<std::size_t>(start + length));
    return start - wanted;
}
} // namespace

PreparedRecording prepareRecording(std::vector<double> x, std::vector<double> y, RecordingRequest request)
{
    PreparedRecording prepared;
    const bool take = !request.probe.has_value();
    const bool windowed = take && request.windowLength > 0 && request.windowStart + request.windowLength <= x.size();

    // A take's delay: given beyond the latencies' range, or found over its window.
    std::optional<KnownDelay> known;
    const bool given = request.latency == LatencyRequest::Given;
    if (take && given && std::max(request.latencyX, request.latencyY) > static_cast<double>(kMaxLatencySamples))
        known = KnownDelay { request.latencyX - request.latencyY, LatencySource::Options };
    else if (windowed && !given)
    {
        const std::vector<double> window(x.begin() + static_cast<std::ptrdiff_t>(request.windowStart),
                                         x.begin() +
                                             static_cast<std::ptrdiff_t>(request.windowStart + request.windowLength));
        prepared.found = searchDelay(window, y, request.windowStart, request.maxDelay);
        prepared.delaySearched = true;
        if (prepared.found.found)
        {
            known = KnownDelay { prepared.found.delay, LatencySource::Correlation };
            // A tone's delay is known only up to whole periods: nearest 0 may lead, and says nothing.
            prepared.looksSwapped = !prepared.found.periodic && prepared.found.delay < -0.5;
        }
    }

    prepared.alignment =
        alignRecording(std::move(x), std::move(y), std::move(request.probe), request.latency, known);
    auto& alignment = prepared.alignment;
    if (alignment.error != AlignmentError::None)
        return prepared;
    prepared.delayTakenOut = alignment.source == LatencySource::Marker || known.has_value();
    if (windowed)
        prepared.windowMoved =
            endWithWindow(alignment,
                          static_cast<std::ptrdiff_t>(request.windowStart) -
                              static_cast<std::ptrdiff_t>(alignment.probeOffset),
                          request.windowLength);
    return prepared;
}
} // namespace analysis
