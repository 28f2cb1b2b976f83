// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace audio_files
{
// A file that cannot be read or written as asked: one line, naming the file where there is one.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const juce::String& message) : std::runtime_error(message.toStdString()) {}
};

[[noreturn]] inline void fail(const juce::String& message)
{
    throw FileError(message);
}
} // namespace audio_files
