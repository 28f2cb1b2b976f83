// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace varenne_cli
{
// The "capture" subcommand: plays the probe through a hardware device and measures its return.
int runCaptureCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

// The "devices" subcommand: lists the audio devices capture can use.
int runDevicesCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const captureHelp;
extern const char* const devicesHelp;
} // namespace varenne_cli
