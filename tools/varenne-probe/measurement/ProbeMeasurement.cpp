// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/ProbeMeasurement.h"

#include "CliError.h"
#include "analysis/RecordingPreparation.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
// A switch without a default: a kind that matches neither case prints nothing, so a new warning
// kind needs its own case here.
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

// Reached only for an error other than None. MarkersNotFound gets its own advice; every other
// error takes the last message, so a new error kind would be reported as Y ending early until it
// has a branch here.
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

// Automatic latency wins over latencies given on the command line. Unset is what remains when
// neither applies, and lets the preparation find the delay itself.
analysis::LatencyRequest requestOf(const MeasureSettings& settings, bool latencyGiven)
{
    if (settings.autoLatency)
        return analysis::LatencyRequest::Automatic;
    return latencyGiven ? analysis::LatencyRequest::Given : analysis::LatencyRequest::Unset;
}

// The common sample rate nearest to `rate`, for advice.
double nearestCommonRate(double rate)
{
    // Starting from 48000 with a strict comparison settles ties: 46050 lies 1950 from both 44100
    // and 48000, and 48000 stays. Between two other rates the lower one wins, since the list
    // ascends.
    double best = 48000.0;
    for (const double common : { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        if (std::abs(common - rate) < std::abs(best - rate))
            best = common;
    return best;
}

// Markers that give different delays were played at another rate than they were recorded at.
void checkMarkersAgree(const analysis::ProbeAlignment& alignment, double sampleRate)
{
    // With only one marker found there is nothing to compare, and the alignment stands on that
    // one. A difference of exactly markersAgreeWithin still passes.
    const auto& marker = alignment.marker;
    if (!marker.bothFound || std::abs(marker.otherDelay - marker.delay) <= markersAgreeWithin)
        return;
    // The alignment reports the delay of whichever marker it used, so the two are put back in
    // playing order first. The sign of delayB - delayA matters below: swapped, a probe played too
    // slowly would look played too fast.
    const double delayA = marker.marker == 0 ? marker.delay : marker.otherDelay;
    const double delayB = marker.marker == 0 ? marker.otherDelay : marker.delay;
    // Dereferences the probe, so the caller must check that the alignment has one.
    const auto& layout = alignment.probe->layout();
    const double apart = static_cast<double>(layout.markerStart[1] - layout.markerStart[0]);
    // Played unresampled at the session's rate D, the probe's stretch between its markers comes
    // back apart * rate / D samples long: D follows from the stretch the markers measure.
    const double playedAt = sampleRate * apart / (apart + delayB - delayA);
    // For example, at 48000 Hz with markers 100000 samples apart and B delayed 8844 samples more
    // than A, playedAt is 48000 * 100000 / 108844, about 44099.8, and the advice names 44100.
    fail("the probe's markers give different delays, " + juce::String(delayA, 2) + " samples (A) and " +
         juce::String(delayB, 2) + " samples (B): the probe was played at another rate than it was written for (" +
         juce::String(sampleRate, 0) + " Hz); write it at your DAW's rate, e.g. varenne-probe signal --rate " +
         juce::String(nearestCommonRate(playedAt), 0));
}
} // namespace

// The Options case leaves the switch and shares the final return, so a value outside the listed
// cases also reads "options". The strings are literals, and callers own nothing.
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

// Takes the recording by value because its samples and probe are moved on into the preparation.
// The refusals run in a fixed order: a probe found in Y, then alignment errors, then disagreeing
// markers. The settings that come back can differ from those passed in.
PreparedMeasurement prepareMeasurement(audio_files::Recording recording, const MeasureSettings& settings,
                                       bool latencyGiven, std::ostream& warnings)
{
    if (recording.probeInY)
        fail("Y begins with the probe signal, not X: X and Y look swapped (X is what went into the device, Y what "
             "came back)");

    // The probe, x and y are moved out of `recording` from here on; only its plain fields, such as
    // the sample rate and source, may be read afterwards.
    analysis::RecordingRequest request;
    request.probe = std::move(recording.probe);
    request.latency = requestOf(settings, latencyGiven);
    request.latencyX = settings.latencyX;
    request.latencyY = settings.latencyY;
    request.windowStart = recording.windowStart;
    request.windowLength = recording.windowLength;
    // The search limit in seconds becomes samples at this recording's rate: 2.0 s at 48000 Hz
    // gives 96000.
    request.maxDelay = static_cast<size_t>(std::lround(maxFoundDelaySeconds * recording.sampleRate));
    auto aligned = analysis::prepareRecording(std::move(recording.x), std::move(recording.y), std::move(request));

    // Starts from the caller's settings; the latency fields are overwritten at the end if the
    // delay was taken out.
    PreparedMeasurement prepared;
    prepared.settings = settings;
    prepared.delaySearched = aligned.delaySearched;
    prepared.found = aligned.found;
    prepared.windowMoved = aligned.windowMoved;
    // The reference is bound to the alignment in `prepared` after the move, since the one in
    // `aligned` has been emptied into it.
    prepared.alignment = std::move(aligned.alignment);
    const auto& alignment = prepared.alignment;
    // Named before anything else can refuse the take: a swap turns into a negative delay.
    if (aligned.looksSwapped)
        warnings << "warning: Y leads X by " << juce::String(-aligned.found.delay, 2)
                 << " samples, but a device's output cannot lead its input: X and Y look swapped (X is what "
                    "went into the device, Y what came back)"
                 << std::endl;
    if (alignment.error != analysis::AlignmentError::None)
        failAlignment(alignment.error, recording.sampleRate);
    // A take without the probe has no markers to check.
    if (alignment.probe)
        checkMarkersAgree(alignment, recording.sampleRate);
    // Printed only once the alignment has been accepted, so a refused recording shows its error
    // without these lines.
    for (const auto& warning : alignment.warnings)
        warn(warning, warnings);

    // The samples come from the alignment, not from `recording`, whose own x and y were moved away
    // above.
    prepared.recording.sampleRate = recording.sampleRate;
    prepared.recording.source = recording.source;
    prepared.recording.firstFrame = recording.firstFrame;
    prepared.recording.x = alignment.x;
    prepared.recording.y = alignment.y;
    // An aligned recording is all there is of it; otherwise the recording's own length.
    prepared.recording.totalFrames =
        aligned.delayTakenOut ? static_cast<juce::int64>(alignment.x.size()) : recording.totalFrames;
    // Y has already been shifted, so the original latencies no longer describe these samples: only
    // the residual is left, and it is booked on X. Without this the same delay would be counted
    // twice. If nothing was taken out, the caller's latencies stay as they were.
    if (aligned.delayTakenOut)
    {
        prepared.settings.latencyX = alignment.residualDelay;
        prepared.settings.latencyY = 0.0;
        prepared.settings.autoLatency = false;
        // At most one of these two flags is set; both are false when the latency came from the
        // options.
        prepared.settings.delayFromMarker = alignment.source == analysis::LatencySource::Marker;
        prepared.settings.delayFound = alignment.source == analysis::LatencySource::Correlation;
    }
    return prepared;
}
} // namespace varenne_cli
