// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace varenne_cli
{
constexpr int minPlotSide = 64;
constexpr int maxPlotSide = 4096; // a 64 MiB picture at most

// "WxH" in pixels, each side within minPlotSide .. maxPlotSide; a usage error otherwise.
std::pair<int, int> parsePlotSize(const juce::String& text);
} // namespace varenne_cli
