// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

// juce::ValueTree::readFromData trusts the counts and sizes in its input: a few bytes can make
// it allocate gigabytes, recurse until the stack overflows or lose its place in the stream.
// These functions walk the stream first and refuse anything that does not fit the bytes given.

// Limits far above any plug-in state or preset, low enough to keep a hostile stream cheap.
constexpr int kMaxValueTreeDepth = 64;
constexpr int kMaxValueTreePropertiesPerNode = 1024;
constexpr int kMaxValueTreeItems = 1 << 14;

// True when data holds one complete binary value tree (trailing bytes allowed) that stays
// within the limits above and that juce::ValueTree::readFromData reads exactly as walked.
bool isWellFormedValueTreeStream(const void* data, std::size_t size);

// The tree in data, or an invalid tree when the stream is not well formed.
juce::ValueTree readValueTreeSafely(const void* data, std::size_t size);
