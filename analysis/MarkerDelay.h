// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/Probe.h"

#include <cstddef>
#include <vector>

namespace analysis
{
// The delay of a device's return against the probe, found from the probe's markers.
struct MarkerDelay
{
    bool found = false;
    double delay = 0.0;    // samples by which the return lags the probe; negative when it leads
    double strength = 0.0; // normalised correlation with the marker at that delay (0 .. 1)
    int marker = -1;       // the marker it was taken from: 0 = A, 1 = B
    bool inverted = false; // the device inverts polarity
    // The delay the other marker gives, when it was found too: a difference means the delay
    // changed during the recording (separate clocks for playback and recording).
    bool bothFound = false;
    double otherDelay = 0.0;
    // The strongest correlation with the marker away from its peak, relative to the peak, and
    // its distance from the peak in samples: a second copy of the marker is an echo.
    double echoStrength = 0.0;
    double echoDelay = 0.0;
};

// Searches the return `y` for both markers of the probe, each up to maxProbeDelaySeconds before
// or after its place in the probe (the parts of that range `y` holds: a return that starts late
// may miss marker A and still hold marker B). A marker counts as found when its normalised
// correlation reaches minimumMarkerStrength; the stronger one gives the delay, refined to a
// fraction of a sample. Reads y[0 .. probe.returnReach()) at most.
MarkerDelay locateProbeMarkers(const Probe& probe, const std::vector<double>& y);

constexpr double minimumMarkerStrength = 0.3;
} // namespace analysis
