// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/VerdictLine.h"

#include <cmath>

namespace
{
using Reason = analysis::VerdictReason;

juce::String decibels(double db)
{
    return juce::String(db, 1) + " dB";
}

juce::String reasonText(const Reason& reason)
{
    switch (reason.kind)
    {
    case Reason::Kind::Hysteresis:
        return "hysteresis " + juce::String(reason.amount, 3);
    case Reason::Kind::Reproduction:
        return "no curve reproduces it";
    case Reason::Kind::Drift:
        return "level drifts " + juce::String(100.0 * reason.amount, 1) + " %";
    case Reason::Kind::LevelDependence:
        return "depends on the level";
    case Reason::Kind::Echo:
        return "echo";
    case Reason::Kind::NoisyReturn:
        return "return only " + decibels(reason.amount) + " above its noise";
    }
    return {};
}

juce::String hertz(double hz)
{
    // juce::String(double, 0) would print every digit.
    return (hz < 10.0 ? juce::String(hz, 1) : juce::String(juce::roundToInt(hz))) + " Hz";
}

// Only a steady tone tells the filters apart from the curve.
juce::String filtersText(const FrozenCurveVerdict& verdict)
{
    const auto& filters = verdict.filters;
    if (!filters.estimated || !filters.explained)
        return {};
    if (!filters.compensate)
        return "no filters";

    juce::String found = "filters found";
    const auto after = filters.afterCorner();
    if (verdict.sampleRate > 0.0 && after)
        found = "high-pass " + hertz(*after * verdict.sampleRate / (2.0 * juce::MathConstants<double>::pi)) + " after";
    return found + (verdict.filtersCompensated ? ", compensated" : "");
}
} // namespace

juce::String verdictLine(const FrozenCurveVerdict& verdict)
{
    if (!verdict.judged)
        return {};

    const auto& device = verdict.device;
    juce::StringArray parts;
    parts.add(device.isStatic || device.reasons.empty() ? juce::String("Static curve")
                                                        : "Not static: " + reasonText(device.reasons.front()));
    parts.add("error " + decibels(device.reproductionErrorDb));
    parts.add("input " + juce::String(verdict.covered.lowest, 2) + " to " + juce::String(verdict.covered.highest, 2));
    if (device.betterMethod)
        parts.add(juce::String(methodDisplayName(*device.betterMethod)) + " fits better (" +
                  decibels(device.otherMethodErrorDb.value_or(0.0)) + ")");
    const auto filters = filtersText(verdict);
    if (filters.isNotEmpty())
        parts.add(filters);
    return parts.joinIntoString(juce::String::fromUTF8(" \xc2\xb7 "));
}
