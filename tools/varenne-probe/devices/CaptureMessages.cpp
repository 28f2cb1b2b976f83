// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/CaptureMessages.h"

#include <cmath>

namespace varenne_cli
{
juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::String rateText(double rate)
{
    return juce::String(rate, rate == std::floor(rate) ? 0 : 2) + " Hz";
}

juce::String listOf(const juce::StringArray& names)
{
    return names.isEmpty() ? juce::String("none") : names.joinIntoString(", ");
}
} // namespace varenne_cli
