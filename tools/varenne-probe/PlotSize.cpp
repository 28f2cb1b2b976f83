// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlotSize.h"

#include "CliError.h"

namespace varenne_cli
{
// Turns the text of --size into a width and a height in pixels, checking its form before it
// converts the digits and their range after.
std::pair<int, int> parsePlotSize(const juce::String& text)
{
    const auto lower = text.trim().toLowerCase();
    const auto w = lower.upToFirstOccurrenceOf("x", false, false);
    const auto h = lower.fromFirstOccurrenceOf("x", false, false);
    const auto isWhole = [](const juce::String& s) { return s.isNotEmpty() && s.containsOnly("0123456789"); };
    // At most five digits a side keeps the conversion well inside int: 99999 still converts and is
    // then refused by the range check. A second x, as in 64x64x64, ends up in h and fails isWhole.
    if (!lower.containsChar('x') || !isWhole(w) || !isWhole(h) || w.length() > 5 || h.length() > 5)
        failUsage("--size: '" + text + "' is not WIDTHxHEIGHT, for example 640x640");
    const int width = w.getIntValue();
    const int height = h.getIntValue();
    if (width < minPlotSide || width > maxPlotSide || height < minPlotSide || height > maxPlotSide)
        failUsage("--size: each side must be " + juce::String(minPlotSide) + " .. " + juce::String(maxPlotSide) +
                  " pixels");
    return { width, height };
}
} // namespace varenne_cli
