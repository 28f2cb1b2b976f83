// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace varenne_cli
{
// How a device's return of the probe sits in the input's range, read before it is measured: a
// clipped return measures the interface rather than the device, one buried in noise measures
// the noise. The return is what the input recorded from the moment the probe started, so its
// first 0.2 s are always the device's answer to the probe's lead-in silence.
struct ReturnLevel
{
    double peak = 0.0;            // largest magnitude
    size_t flatRun = 0;           // longest run of identical samples at or above flatRunLevel
    double flatRunValue = 0.0;    // the magnitude of that run
    double noiseRms = 0.0;        // over the lead-in, about its mean
    double toneRms = 0.0;         // of the loudest 0.1 s window, about its mean
    double signalToNoiseDb = 0.0; // toneRms against noiseRms; +inf over digital silence
};

struct ReturnLimits
{
    static constexpr double clipPeak = 0.98855309465693886; // -0.1 dBFS
    static constexpr double flatRunLevel = 0.9;             // above the probe's own peak of -1 dBFS
    static constexpr double silentPeak = 1e-5;              // -100 dBFS: nothing came back
    static constexpr double noReturnDb = 6.0;               // the tone is not above the noise
    static constexpr double quietDb = 45.0;                 // below this the noise shows in the verdict
    static constexpr double leadInSeconds = 0.2;
    static constexpr double windowSeconds = 0.1;
};

// Identical samples in a row that mean a converter or a digital stage clipped: at the probe's
// 110 Hz a sine's samples around its peak differ by more than a 16-bit step over this many.
size_t flatRunLimit(double sampleRate);

ReturnLevel measureReturnLevel(const std::vector<double>& recorded, double sampleRate);

// Fails with one line telling what to change when the return is missing, clipped or too
// quiet; `input` names where it was recorded ("input 2 (capture_2) of JACK device \"system\"").
void checkReturnLevel(const ReturnLevel& level, double sampleRate, const juce::String& input);
} // namespace varenne_cli
