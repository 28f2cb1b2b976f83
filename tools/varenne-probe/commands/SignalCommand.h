// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace varenne_cli
{
// The "signal" subcommand: writes the probe signal as a mono 32-bit float WAV.
int runSignalCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const signalHelp;
} // namespace varenne_cli
