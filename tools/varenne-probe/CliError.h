// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace varenne_cli
{
// Exit codes: 0 success, 1 a failure while working, 2 a command line that cannot be used.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A failure the user sees as one line on stderr. Thrown inside the tool only and caught by
// runCli, so every command stops at the first problem without writing anything.
class CliError : public std::runtime_error
{
public:
    CliError(const juce::String& message, int code) : std::runtime_error(message.toStdString()), exitCode(code) {}

    const int exitCode;
};

[[noreturn]] inline void fail(const juce::String& message)
{
    throw CliError(message, kExitFailure);
}

[[noreturn]] inline void failUsage(const juce::String& message)
{
    throw CliError(message, kExitUsage);
}
} // namespace varenne_cli
