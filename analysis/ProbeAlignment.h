// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/MarkerDelay.h"
#include "analysis/Probe.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace analysis
{
// Where the latencies of a measurement come from.
enum class LatencySource
{
    Marker,      // the probe's marker in the return
    Correlation, // detected from the recording (estimateDelay)
    Options      // given by the caller, or their defaults
};

// What the caller asked for.
enum class LatencyRequest
{
    Unset,    // nothing: the probe's markers when X is the probe, the default latencies otherwise
    Given,    // latencies of its own
    Automatic // detection by correlation
};

struct AlignmentWarning
{
    enum class Kind
    {
        LengthsDiffer,  // X and Y differ in length and are cut to the shorter
        ReturnEndsEarly // Y ends before the probe does
    };
    Kind kind = Kind::LengthsDiffer;
    size_t lengthX = 0; // LengthsDiffer: the samples of X and of Y, and how many are kept
    size_t lengthY = 0;
    size_t kept = 0;
    size_t missing = 0; // ReturnEndsEarly: probe samples beyond the end of Y
};

enum class AlignmentError
{
    None,
    MarkersNotFound,      // X is the probe but Y holds neither marker within maxProbeDelaySeconds
    ReturnEndsBeforeProbe // the delay puts the whole probe (or all of X) outside Y
};

// A recording made ready for measuring. For a probe recording, Y is moved by the whole samples
// of the marker's delay (of a known delay for another recording) and both are cut to the samples both hold
// (ending with the probe's full-level tone); the remaining fraction is what Latency X must
// delay X by. Otherwise X and Y are cut to their common length.
struct ProbeAlignment
{
    AlignmentError error = AlignmentError::None; // when not None, nothing else is meaningful
    std::vector<AlignmentWarning> warnings;
    std::vector<double> x;
    std::vector<double> y;
    LatencySource source = LatencySource::Options;
    std::optional<Probe> probe; // the probe X begins with
    std::optional<double> levelDbfs; // the level it was played at (playedLevelDbfs)
    MarkerDelay marker;         // searched whenever X is the probe
    std::ptrdiff_t shift = 0;   // whole samples taken out of Y's delay by moving it
    size_t probeOffset = 0;     // probe sample at index 0 of x and y
    // Samples Y still lags X in x and y (down to -0.005: see alignRecording): exact for the
    // marker; a caller measuring with its own latencies sets what they compensate.
    double residualDelay = 0.0;
};

// A delay to take out of a recording that is not the probe, by moving Y.
struct KnownDelay
{
    double delay = 0.0; // samples Y lags X
    LatencySource source = LatencySource::Correlation;
};

// `probe`: the probe X begins with (recogniseProbe), or nothing. A probe recording is always
// aligned by its markers, whatever the request. Another recording with a known delay is
// aligned the same way by that delay; without one, X and Y may differ in length only when X is
// the probe, and are cut to the common length with a warning.
ProbeAlignment alignRecording(std::vector<double> x, std::vector<double> y, std::optional<Probe> probe,
                              LatencyRequest request, std::optional<KnownDelay> known = std::nullopt);
} // namespace analysis
