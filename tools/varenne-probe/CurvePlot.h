// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace varenne_cli
{
// Input/output pairs in -1..1 to draw under the curve as dots (a recording's X/Y scatter).
using ScatterPoints = std::vector<juce::Point<double>>;

// The curve as the plug-in shows it when frozen (its visualizer and colours), optionally over
// a scatter of sample pairs. At most maxScatterPoints pairs are drawn, evenly picked.
juce::Image renderCurvePlot(const std::vector<double>& table, const ScatterPoints& scatter, int width, int height);

constexpr size_t maxScatterPoints = 200000;

// A PNG file image of the picture.
juce::MemoryBlock encodePng(const juce::Image& image);
} // namespace varenne_cli
