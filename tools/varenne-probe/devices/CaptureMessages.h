// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace varenne_cli
{
// Pieces of the lines a capture reports and fails with.
juce::String quoted(const juce::String& text);
juce::String rateText(double rate);
// The names joined with commas, or "none".
juce::String listOf(const juce::StringArray& names);
} // namespace varenne_cli
