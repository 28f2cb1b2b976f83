// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace varenne_cli
{
// The "measure" subcommand: arguments after the word "measure".
int runMeasureCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const measureHelp;
} // namespace varenne_cli
