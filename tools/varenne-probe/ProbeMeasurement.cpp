// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProbeMeasurement.h"

#include "CliError.h"

namespace varenne_cli
{
namespace
{
// Aligns a recording's X and Y and packs them with the settings that measure them.
// prepareMeasurement moves the samples into alignRecording, stops through failAlignment on an
// error and only then prints the warnings, so a failed alignment reports its error alone.
// requestOf decides how the delay is asked for, and the source it was found by decides whether the
// caller's latency settings are kept or replaced.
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

[[noreturn]] void failAlignment(analysis::AlignmentError error)
{
    // fail must not return here: the MarkersNotFound branch would otherwise run on into the
    // message below, which serves the remaining errors.
    if (error == analysis::AlignmentError::MarkersNotFound)
        fail("X is the probe signal, but its markers are not in Y within " +
             juce::String(analysis::maxProbeDelaySeconds, 0) +
             " s of their place: is Y the device's return of this probe? (--latency-x, --latency-y or "
             "--auto-latency measure it anyway)");
    fail("Y ends before the probe's samples it should hold");
}

analysis::LatencyRequest requestOf(const MeasureSettings& settings, bool latencyGiven)
{
    // Tested first, so automatic latency wins even when a latency was also given as a number.
    if (settings.autoLatency)
        return analysis::LatencyRequest::Automatic;
    return latencyGiven ? analysis::LatencyRequest::Given : analysis::LatencyRequest::Unset;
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
    // Options leaves the switch and ends here, which also gives the function a value on every
    // path.
    return "options";
}

PreparedMeasurement prepareMeasurement(audio_files::Recording recording, const MeasureSettings& settings,
                                       bool latencyGiven, std::ostream& warnings)
{
    PreparedMeasurement prepared;
    // The samples and the probe are moved out of recording; after this only its rate, source and
    // frame count are still read.
    prepared.alignment = analysis::alignRecording(std::move(recording.x), std::move(recording.y),
                                                  std::move(recording.probe), requestOf(settings, latencyGiven));
    const auto& alignment = prepared.alignment;
    if (alignment.error != analysis::AlignmentError::None)
        failAlignment(alignment.error);
    for (const auto& warning : alignment.warnings)
        warn(warning, warnings);

    prepared.settings = settings;
    prepared.recording.sampleRate = recording.sampleRate;
    prepared.recording.source = recording.source;
    // X and Y are copied, not moved, so prepared.alignment keeps its own samples for callers that
    // read them later.
    prepared.recording.x = alignment.x;
    prepared.recording.y = alignment.y;
    // An aligned probe recording is all there is of it; otherwise the recording's own length.
    const bool byMarker = alignment.source == analysis::LatencySource::Marker;
    prepared.recording.totalFrames = byMarker ? static_cast<juce::int64>(alignment.x.size()) : recording.totalFrames;
    if (byMarker)
    {
        // What the alignment left over becomes the whole latency setting, in place of the values
        // the caller passed for X and Y.
        prepared.settings.latencyX = alignment.residualDelay;
        prepared.settings.latencyY = 0.0;
        prepared.settings.delayFromMarker = true;
    }
    return prepared;
}
} // namespace varenne_cli
