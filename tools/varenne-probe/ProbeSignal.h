// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace varenne_cli
{
// The probe signal played into a device so that `measure` can find the delay of the device's
// return, check whether the device is static and measure its curve. At any sample rate it is,
// in order:
//   silence 0.25 s | marker A 0.2 s | silence 0.1 s | tone at -18, -12, -6 dB, 1 s each |
//   silence 0.1 s | marker B 0.2 s | silence 0.1 s | tone at full level, 131072 samples + 0.5 s
// The markers are band-limited Gaussian noise (two different sequences); the tone is a sine of
// probeToneHz. The file ends in the full-level tone, so the newest samples of a recording (what
// `measure` and the plug-in capture) are that steady tone.

constexpr double probeToneHz = 110.0;
constexpr double probePeak = 0.8912509381337456; // -1 dBFS: the tone's amplitude
constexpr double probeMarkerPeak = 0.5 * probePeak;
// The delay of a return is searched up to this many seconds either way.
constexpr double maxProbeDelaySeconds = 10.0;

struct ProbeSegment
{
    size_t start = 0;
    size_t length = 0;
    double levelDb = 0.0; // relative to the full-level tone
};

struct ProbeLayout
{
    size_t markerLength = 0;
    std::array<size_t, 2> markerStart {}; // A, B
    std::array<ProbeSegment, 3> levels {};
    ProbeSegment fullLevel;
    size_t settle = 0; // samples at the start of each tone section left for the device to settle
    size_t total = 0;
};

// Positions for a sample rate (> 0).
ProbeLayout probeLayout(double sampleRate);

// The whole probe, probeLayout(sampleRate).total samples. Deterministic.
std::vector<double> generateProbe(double sampleRate);

// Marker 0 (A) or 1 (B) exactly as it sits in the probe.
std::vector<double> probeMarker(double sampleRate, int which);

// How many of the first samples of X startsWithProbeMarker needs (the silence and marker A).
size_t probeHeadFrames(double sampleRate);

// Whether X begins with the probe as `signal` writes it (at any overall gain). Reads only the
// first probeHeadFrames(sampleRate) samples; false when fewer are given.
bool startsWithProbeMarker(const std::vector<double>& xHead, double sampleRate);
} // namespace varenne_cli
