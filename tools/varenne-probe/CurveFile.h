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

// Fails with one line naming the file when it cannot be read or the decoder refuses it (the
// decoder's own message is quoted).
CurveFile readCurveFile(const juce::File& file);
} // namespace varenne_cli
