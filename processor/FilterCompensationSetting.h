// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

// "Compensate Filters" is a property of the plug-in's state tree rather than a host parameter:
// it travels with the saved state, and a state saved before it existed reads as off.
namespace filter_compensation
{
extern const juce::Identifier property;

bool isOn(const juce::ValueTree& state);
void set(juce::ValueTree& state, bool on);
} // namespace filter_compensation
