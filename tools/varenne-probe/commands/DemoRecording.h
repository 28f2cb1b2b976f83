// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio_files/RecordingReader.h"

#include <juce_core/juce_core.h>

#include <ostream>

namespace varenne_cli
{
// The example device of the demo: a soft clip with a little asymmetry (a bias before a tanh,
// with the output offset removed so that silence stays silent).
double demoDevice(double x);

// The probe signal (X) and the return (Y) of demoDevice between its coupling capacitors, as a
// hardware session records it:
// the recording starts demoReturnDelay samples before the device's output arrives and runs
// 0.5 s past the end of the probe.
audio_files::Recording makeDemoRecording(double sampleRate);
constexpr size_t demoReturnDelay = 4321;
// The example device's coupling capacitors, before and after its curve.
constexpr double demoInputCouplingHz = 12.0;
constexpr double demoOutputCouplingHz = 7.0;

// The "demo-recording" subcommand: writes the return (Y) as a mono 32-bit float WAV, to be
// measured against the probe from the "signal" command.
int runDemoRecordingCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const demoRecordingHelp;
} // namespace varenne_cli
