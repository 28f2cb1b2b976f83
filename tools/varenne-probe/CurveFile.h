// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace varenne_cli
{
// A transfer-function preset file as the plug-in's decoder reads it.
struct CurveFile
{
    std::vector<double> table;
    int formatVersion = 0;
    juce::String author;
    juce::String artist;
};

// No real preset comes near this: its 16384 doubles take 128 KiB uncompressed.
constexpr juce::int64 largestCurveFileBytes = 1 << 20;

// Fails with one line naming the file when it is not a regular file, is larger than
// largestCurveFileBytes (checked before reading), cannot be read or the decoder refuses it
// (the decoder's own message is quoted).
CurveFile readCurveFile(const juce::File& file);

// Fails with one line naming the file and the first entry that is NaN or infinite.
void requireFiniteCurve(const CurveFile& curve, const juce::File& file);
} // namespace varenne_cli
