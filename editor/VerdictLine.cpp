// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/VerdictLine.h"

#include "analysis/FilterDescription.h"
#include "analysis/Frequency.h"

#include <cmath>

namespace
{
using Reason = analysis::VerdictReason;

// Turns a frozen curve's verdict into one line of short phrases joined by a separator.
// verdictLine() gathers the parts in a fixed order: the judgement, the error and the input range,
// then whichever optional parts apply. The helpers return plain text and keep no state;
// filtersText() answers an empty string when it has nothing to say, and the caller then drops that
// part. An unjudged verdict yields an empty line.
juce::String decibels(double db)
{
    return juce::String(db, 1) + " dB";
}

// What amount means depends on the kind: a bare number for Hysteresis, a fraction for Drift,
// decibels for NoisyReturn. The other kinds ignore it.
juce::String reasonText(const Reason& reason)
{
    switch (reason.kind)
    {
    case Reason::Kind::Hysteresis:
        return "hysteresis " + juce::String(reason.amount, 3);
    case Reason::Kind::Reproduction:
        return "no curve reproduces it";
    case Reason::Kind::Drift:
        // The amount is a fraction here, so 0.034 reads as 3.4 %.
        return "level drifts " + juce::String(100.0 * reason.amount, 1) + " %";
    case Reason::Kind::LevelDependence:
        return "depends on the level";
    case Reason::Kind::Echo:
        return "echo";
    case Reason::Kind::NoisyReturn:
        return "return only " + decibels(reason.amount) + " above its noise";
    case Reason::Kind::CloneUnlike:
        return "its clone sounds unlike it";
    }
    // Reached only by a value outside the cases; without a default label, compilers can warn when
    // a new kind has no text.
    return {};
}

// Only a steady tone tells the filters apart from the curve; the line is short, so it names
// the corners without the printout's words around them.
juce::String filtersText(const FrozenCurveVerdict& verdict)
{
    using Finding = analysis::FilterDescription::Finding;
    const auto filters = analysis::describeFilters(verdict.filters, verdict.filtersCompensated, verdict.sampleRate);
    switch (filters.finding)
    {
    case Finding::notEstimated:
    case Finding::notExplained:
        return {};
    case Finding::none:
        return "no filters";
    case Finding::overTheBand:
        return "filters over the band" + juce::String(filters.compensated ? ", compensated" : "");
    case Finding::onTheTake:
        return "filters on the take" + juce::String(filters.compensated ? ", compensated" : "");
    case Finding::takeShowsNone:
        return "no filters";
    case Finding::takeUnexplained:
    case Finding::takeTooShort:
    case Finding::takeTooLittleLowEnd:
        return {};
    // Both findings go on to the corner text below, which copes with either corner missing.
    case Finding::delayOnly:
    case Finding::highPasses:
        break;
    }
    juce::StringArray corners;
    if (filters.beforeHz)
        corners.add(analysis::hertzText(*filters.beforeHz) + " before");
    if (filters.afterHz)
        corners.add(analysis::hertzText(*filters.afterHz) + " after");
    const juce::String found = corners.isEmpty() ? juce::String("filters found") : "high-pass " + corners.joinIntoString(", ");
    return found + (filters.compensated ? ", compensated" : "");
}
} // namespace

juce::String verdictLine(const FrozenCurveVerdict& verdict)
{
    if (!verdict.judged)
        return {};

    const auto& device = verdict.device;
    juce::StringArray parts;
    // The order of these tests matters. A static device wins over everything; with no reasons, the
    // first recording limit picks the advice and the noise text is the fallback; otherwise only
    // the first reason is shown. Each front() is reached only after its empty() test.
    if (device.isStatic)
        parts.add("Static curve");
    else if (device.reasons.empty() && !device.recordingLimits.empty() &&
             device.recordingLimits.front().kind == analysis::RecordingLimit::Kind::ShortTake)
        parts.add("Not judged: too short to tell the filters; capture longer");
    else if (device.reasons.empty() && !device.recordingLimits.empty() &&
             device.recordingLimits.front().kind == analysis::RecordingLimit::Kind::TakeWithoutLowEnd)
        parts.add("Not judged: too little low end to tell the filters; play low notes too");
    else if (device.reasons.empty())
        parts.add("Not judged: the noise explains what was found; record louder");
    else
        parts.add("Not static: " + reasonText(device.reasons.front()));
    parts.add("error " + decibels(device.reproductionErrorDb));
    parts.add("input " + juce::String(verdict.covered.lowest, 2) + " to " + juce::String(verdict.covered.highest, 2));
    if (device.betterMethod)
        parts.add(juce::String(methodDisplayName(*device.betterMethod)) + " fits better (" +
                  decibels(device.otherMethodErrorDb.value_or(0.0)) + ")");
    const auto filters = filtersText(verdict);
    if (filters.isNotEmpty())
        parts.add(filters);
    if (device.validation && device.validation->measured())
        parts.add(juce::String("ESR ") + analysis::esrText(device.validation->esr) + " on " +
                  juce::String(device.validation->seconds, 1) + " s held out: " +
                  analysis::bandName(device.validation->band()));
    // The separator holds a non-ASCII middle dot, so its bytes go through fromUTF8; JUCE's plain
    // char constructor expects ASCII.
    return parts.joinIntoString(juce::String::fromUTF8(" \xc2\xb7 "));
}
