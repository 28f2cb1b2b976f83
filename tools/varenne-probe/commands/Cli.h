// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace varenne_cli
{
// Runs one varenne-probe command line (the words after the program name) on the calling
// thread, which must be the JUCE message thread. Results go to out; progress, warnings and
// the one-line error to err. Returns the process exit code.
int runCli(const juce::StringArray& args, std::ostream& out, std::ostream& err);

// The same for the program's own argc/argv, whose words must be UTF-8 text.
int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
} // namespace varenne_cli
