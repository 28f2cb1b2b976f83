// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace varenne_cli
{
// The "info" subcommand: prints what the plug-in's decoder reads from a preset file.
int runInfoCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const infoHelp;
} // namespace varenne_cli
