// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

namespace analysis
{
// The pairs a refit estimates from: the newest `length` pairs of a snapshot, with X delayed by
// latencyX samples and Y by latencyY samples against a common time base. Fractional delays
// are realised by Catmull-Rom interpolation; the two pairs at each end that interpolation
// cannot reach are dropped.
struct AlignedCapture
{
    std::vector<double> x;
    std::vector<double> y;
};

// How the latencies' fractions are taken: by Catmull-Rom interpolation (what the live plot and
// the curve's bins need), or exactly below 0.45 of the rate by a windowed sinc (for a fit over
// the whole band, whose top octave interpolation would dull and turn; the newest few dozen
// pairs then lack what comes after them).
enum class FractionalShift
{
    interpolated,
    exact
};

// Nothing when the latencies leave no pair of the `length` newest (or the snapshot is empty).
std::optional<AlignedCapture> alignCapture(const std::vector<double>& snapshotX, const std::vector<double>& snapshotY,
                                           int length, double latencyX, double latencyY,
                                           FractionalShift shift = FractionalShift::interpolated);

// A latency as the alignment takes it: within 0 .. kMaxLatencySamples, and 0 when not finite.
double sanitisedLatency(double latency);

// Moves v by a fraction f of a sample (in place): each interior entry i (2 <= i <= n - 3)
// becomes the Catmull-Rom value at i + f; the two entries at each end keep their values.
void applyFractionalShift(std::vector<double>& v, double f);
} // namespace analysis
