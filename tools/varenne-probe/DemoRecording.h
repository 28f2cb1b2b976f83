// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioFiles.h"

#include <juce_core/juce_core.h>

#include <ostream>

namespace varenne_cli
{
// The example device of the demo: a soft clip with a little asymmetry (a bias before a tanh,
// with the output offset removed so that silence stays silent).
double demoDevice(double x);

// A 110 Hz sine through demoDevice: a slow level sweep from -40 dB to 0 dB over 2 s, then
// 3 s held at 0 dB (full scale), so that the newest 64k samples at 48 kHz see the whole curve.
Recording makeDemoRecording(double sampleRate);

// The "demo-recording" subcommand: writes the demo as a stereo 32-bit float WAV
// (channel 0 = X, channel 1 = Y).
int runDemoRecordingCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const demoRecordingHelp;
} // namespace varenne_cli
