// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProbeMeasurement.h"

#include "CliError.h"
#include "ProbeSignal.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
void cutToCommonLength(Recording& recording, std::ostream& warnings)
{
    if (recording.x.size() == recording.y.size())
        return;
    const auto common = std::min(recording.x.size(), recording.y.size());
    warnings << "warning: X has " << recording.x.size() << " samples and Y has " << recording.y.size()
             << "; using the first " << common << std::endl;
    recording.x.resize(common);
    recording.y.resize(common);
}
} // namespace

const char* latencySourceName(LatencySource source)
{
    switch (source)
    {
    case LatencySource::Marker:
        return "marker";
    case LatencySource::Correlation:
        return "correlation";
    case LatencySource::Options:
        break;
    }
    return "options";
}

PreparedMeasurement prepareMeasurement(Recording recording, const MeasureSettings& settings, bool latencyGiven,
                                       std::ostream& warnings)
{
    PreparedMeasurement prepared;
    prepared.settings = settings;
    prepared.isProbe = startsWithProbeMarker(recording.x, recording.sampleRate);
    if (prepared.isProbe)
        prepared.marker = locateProbeMarkers(recording.y, recording.sampleRate);

    if (!prepared.isProbe || settings.autoLatency || latencyGiven)
    {
        prepared.source = settings.autoLatency ? LatencySource::Correlation : LatencySource::Options;
        cutToCommonLength(recording, warnings);
        prepared.recording = std::move(recording);
        return prepared;
    }

    if (!prepared.marker.found)
        fail("X is the probe signal, but its markers are not in Y within " + juce::String(maxProbeDelaySeconds, 0) +
             " s of their place: is Y the device's return of this probe? (--latency-x, --latency-y or "
             "--auto-latency measure it anyway)");

    // Y lags X by delay = shift + fraction: Y'[n] = Y[n + shift] lags X by the fraction only.
    const auto layout = probeLayout(recording.sampleRate);
    const double delay = prepared.marker.delay;
    prepared.shift = static_cast<std::ptrdiff_t>(std::floor(delay));
    prepared.residualDelay = delay - static_cast<double>(prepared.shift);
    const auto lengthX = static_cast<std::ptrdiff_t>(std::min(recording.x.size(), layout.total));
    const auto lengthY = static_cast<std::ptrdiff_t>(recording.y.size());
    const std::ptrdiff_t begin = std::max<std::ptrdiff_t>(0, -prepared.shift);
    const std::ptrdiff_t end = std::min(lengthX, lengthY - prepared.shift);
    if (end <= begin)
        fail("Y ends before the probe's samples it should hold");

    Recording aligned;
    aligned.sampleRate = recording.sampleRate;
    aligned.source = recording.source;
    aligned.x.assign(recording.x.begin() + begin, recording.x.begin() + end);
    aligned.y.assign(recording.y.begin() + begin + prepared.shift, recording.y.begin() + end + prepared.shift);
    if (end < lengthX)
        warnings << "warning: Y ends " << (lengthX - end) << " samples before the probe does; the capture is taken "
                 << "from the end of what Y holds" << std::endl;

    prepared.probeOffset = static_cast<size_t>(begin);
    prepared.recording = std::move(aligned);
    prepared.source = LatencySource::Marker;
    prepared.settings.latencyX = prepared.residualDelay;
    prepared.settings.latencyY = 0.0;
    return prepared;
}
} // namespace varenne_cli
