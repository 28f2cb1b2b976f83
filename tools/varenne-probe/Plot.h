// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace varenne_cli
{
// The "plot" subcommand.
int runPlotCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const plotHelp;
} // namespace varenne_cli
