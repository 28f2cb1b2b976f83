// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/ProbeMeasurement.h"

#include "CliError.h"
#include "estimation/CaptureLimits.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
void warn(const analysis::AlignmentWarning& warning, std::ostream& warnings)
{
    switch (warning.kind)
    {
    case analysis::AlignmentWarning::Kind::LengthsDiffer:
        warnings << "warning: X has " << warning.lengthX << " samples and Y has " << warning.lengthY
                 << "; using the first " << warning.kept << std::endl;
        break;
    case analysis::AlignmentWarning::Kind::ReturnEndsEarly:
        warnings << "warning: Y ends " << warning.missing << " samples before the probe does; the capture is taken "
                 << "from the end of what Y holds" << std::endl;
        break;
    }
}

[[noreturn]] void failAlignment(analysis::AlignmentError error, double sampleRate)
{
    if (error == analysis::AlignmentError::MarkersNotFound)
        fail("X is the probe signal, but its markers are not in Y within " +
             juce::String(analysis::maxProbeDelaySeconds, 0) +
             " s of their place: is Y the device's return of this probe, played and recorded at " +
             juce::String(sampleRate, 0) +
             " Hz? (a probe played at another rate loses them: write it at your session's rate with "
             "varenne-probe signal --rate HZ)");
    fail("Y ends before the samples of X it should hold");
}

analysis::LatencyRequest requestOf(const MeasureSettings& settings, bool latencyGiven)
{
    if (settings.autoLatency)
        return analysis::LatencyRequest::Automatic;
    return latencyGiven ? analysis::LatencyRequest::Given : analysis::LatencyRequest::Unset;
}

// The common sample rate nearest to `rate`, for advice.
double nearestCommonRate(double rate)
{
    double best = 48000.0;
    for (const double common : { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        if (std::abs(common - rate) < std::abs(best - rate))
            best = common;
    return best;
}

// Markers that give different delays were played at another rate than they were recorded at.
void checkMarkersAgree(const analysis::ProbeAlignment& alignment, double sampleRate)
{
    const auto& marker = alignment.marker;
    if (!marker.bothFound || std::abs(marker.otherDelay - marker.delay) <= markersAgreeWithin)
        return;
    const double delayA = marker.marker == 0 ? marker.delay : marker.otherDelay;
    const double delayB = marker.marker == 0 ? marker.otherDelay : marker.delay;
    const auto& layout = alignment.probe->layout();
    const double apart = static_cast<double>(layout.markerStart[1] - layout.markerStart[0]);
    // Played unresampled at the session's rate D, the probe's stretch between its markers comes
    // back apart * rate / D samples long: D follows from the stretch the markers measure.
    const double playedAt = sampleRate * apart / (apart + delayB - delayA);
    fail("the probe's markers give different delays, " + juce::String(delayA, 2) + " samples (A) and " +
         juce::String(delayB, 2) + " samples (B): the probe was played at another rate than it was written for (" +
         juce::String(sampleRate, 0) + " Hz); write it at your DAW's rate, e.g. varenne-probe signal --rate " +
         juce::String(nearestCommonRate(playedAt), 0));
}
// A take is measured at the end of what it holds, as a freeze takes the newest samples: the
// aligned recording is cut to end with the measured window, which `firstAligned` (the take's
// index at the aligned recording's start) places. Where the delay cut into the window's start
// or end, the window moves to the nearest position the aligned recording holds whole, so any
// take long enough for the capture measures. Returns how far it moved; a take too short for the
// window is left whole, to be refused by its length.
std::ptrdiff_t endWithWindow(audio_files::Recording& aligned, const audio_files::Recording& take,
                             size_t firstAligned)
{
    const auto length = static_cast<std::ptrdiff_t>(take.windowLength);
    const auto available = static_cast<std::ptrdiff_t>(std::min(aligned.x.size(), aligned.y.size()));
    if (available < length)
        return 0;
    const auto wanted = static_cast<std::ptrdiff_t>(take.windowStart) - static_cast<std::ptrdiff_t>(firstAligned);
    const auto start = std::clamp<std::ptrdiff_t>(wanted, 0, available - length);
    aligned.x.resize(static_cast<size_t>(start + length));
    aligned.y.resize(static_cast<size_t>(start + length));
    aligned.windowStart = static_cast<size_t>(start);
    aligned.windowLength = take.windowLength;
    return start - wanted;
}
} // namespace

const char* latencySourceName(analysis::LatencySource source)
{
    switch (source)
    {
    case analysis::LatencySource::Marker:
        return "marker";
    case analysis::LatencySource::Correlation:
        return "correlation";
    case analysis::LatencySource::Options:
        break;
    }
    return "options";
}

PreparedMeasurement prepareMeasurement(audio_files::Recording recording, const MeasureSettings& settings,
                                       bool latencyGiven, std::ostream& warnings)
{
    PreparedMeasurement prepared;
    prepared.settings = settings;
    if (recording.probeInY && !recording.probe)
        fail("Y begins with the probe signal, not X: X and Y look swapped (X is what went into the device, Y what "
             "came back)");

    // A take's delay: given beyond the processor's latency range, or found.
    std::optional<analysis::KnownDelay> known;
    const double given = settings.latencyX - settings.latencyY;
    if (!recording.probe && latencyGiven &&
        std::max(settings.latencyX, settings.latencyY) > static_cast<double>(kMaxLatencySamples))
        known = analysis::KnownDelay { given, analysis::LatencySource::Options };
    else if (!recording.probe && !latencyGiven && recording.windowLength > 0)
    {
        const std::vector<double> window(
            recording.x.begin() + static_cast<std::ptrdiff_t>(recording.windowStart),
            recording.x.begin() + static_cast<std::ptrdiff_t>(recording.windowStart + recording.windowLength));
        prepared.found =
            analysis::searchDelay(window, recording.y, recording.windowStart,
                                  static_cast<size_t>(std::lround(maxFoundDelaySeconds * recording.sampleRate)));
        prepared.delaySearched = true;
        if (prepared.found.found)
            known = analysis::KnownDelay { prepared.found.delay, analysis::LatencySource::Correlation };
        // Named before anything else can refuse the take: a swap turns into a negative delay.
        if (prepared.found.found && !prepared.found.periodic && prepared.found.delay < -0.5)
            warnings << "warning: Y leads X by " << juce::String(-prepared.found.delay, 2)
                     << " samples, but a device's output cannot lead its input: X and Y look swapped (X is what "
                        "went into the device, Y what came back)"
                     << std::endl;
    }

    prepared.alignment = analysis::alignRecording(std::move(recording.x), std::move(recording.y),
                                                  std::move(recording.probe), requestOf(settings, latencyGiven), known);
    const auto& alignment = prepared.alignment;
    if (alignment.error != analysis::AlignmentError::None)
        failAlignment(alignment.error, recording.sampleRate);
    if (alignment.probe)
        checkMarkersAgree(alignment, recording.sampleRate);
    for (const auto& warning : alignment.warnings)
        warn(warning, warnings);

    prepared.recording.sampleRate = recording.sampleRate;
    prepared.recording.source = recording.source;
    prepared.recording.firstFrame = recording.firstFrame;
    prepared.recording.x = alignment.x;
    prepared.recording.y = alignment.y;
    if (recording.windowLength > 0)
        prepared.windowMoved = endWithWindow(prepared.recording, recording, alignment.probeOffset);
    // An aligned recording is all there is of it; otherwise the recording's own length.
    const bool moved = alignment.source == analysis::LatencySource::Marker || known.has_value();
    prepared.recording.totalFrames = moved ? static_cast<juce::int64>(alignment.x.size()) : recording.totalFrames;
    if (moved)
    {
        prepared.settings.latencyX = alignment.residualDelay;
        prepared.settings.latencyY = 0.0;
        prepared.settings.autoLatency = false;
        prepared.settings.delayFromMarker = alignment.source == analysis::LatencySource::Marker;
        prepared.settings.delayFound = alignment.source == analysis::LatencySource::Correlation;
    }
    return prepared;
}
} // namespace varenne_cli
