// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/VerdictText.h"

namespace varenne_cli
{
namespace
{
using Reason = analysis::VerdictReason;
using Note = analysis::VerdictNote;

// Takes a fraction, not a percentage: 0.025 becomes "2.5 %".
juce::String percent(double fraction)
{
    return juce::String(100.0 * fraction, 1) + " %";
}

// The value is already in decibels and is only formatted; no logarithm is taken here.
juce::String decibels(double db)
{
    return juce::String(db, 1) + " dB";
}

// Lists each segment the return holds, including those within the limit, because misfit is not
// compared with anything here. Two segments might read "1.2 % at -12 dB, 3.4 % at -24 dB"; with
// none present the text is empty.
juce::String levelMisses(const analysis::DeviceVerdict& verdict)
{
    juce::StringArray misses;
    for (const auto& check : verdict.levels)
        if (check.present)
            misses.add(percent(check.misfit) + " at " + juce::String(check.levelDb, 0) + " dB");
    return misses.joinIntoString(", ");
}

// What `at` and `amount` mean depends on the kind. `at` is seconds for an echo, printed in
// milliseconds (0.012 becomes 12.0 ms), an input value for hysteresis, and a length of material in
// seconds for an unlike clone. `amount` is a fraction, a decibel value or an ESR, so each case
// must choose the matching formatter.
juce::String describe(const Reason& reason, const analysis::DeviceVerdict& verdict)
{
    switch (reason.kind)
    {
    case Reason::Kind::Echo:
        return "an echo: the probe's marker comes back a second time, " + juce::String(reason.at * 1000.0, 1) +
               " ms after the first, at " + percent(reason.amount) + " of its strength (limit " +
               percent(reason.limit) + ")";
    case Reason::Kind::Hysteresis:
        return "rising and falling branches differ by " + juce::String(reason.amount, 3) +
               " of the output's peak at x = " + juce::String(reason.at, 2) + " (limit " +
               juce::String(reason.limit, 3) + ")";
    // The only case that needs the verdict: the reason supplies the limit, while the misfits are
    // read from verdict.levels.
    case Reason::Kind::LevelDependence:
        return "the curve depends on the level: it misses the output by " + levelMisses(verdict) + " (limit " +
               percent(reason.limit) + ")";
    case Reason::Kind::Reproduction:
        return "no curve reproduces the output better than " + decibels(reason.amount) + " (limit " +
               decibels(reason.limit) + ")";
    case Reason::Kind::Drift:
        return "the output's level drifted by " + percent(reason.amount) +
               " from the start to the end of the steady tone (limit " + percent(reason.limit) + ")";
    case Reason::Kind::NoisyReturn:
        return "a recording problem, not the device: the return stands only " + decibels(reason.amount) +
               " above its noise (limit " + decibels(reason.limit) +
               "); record the device's output louder or with less noise";
    case Reason::Kind::CloneUnlike:
        return "its clone will not sound like it: on " + juce::String(reason.at, 1) +
               " s of material the curve was not fitted on it misses the device's output by an ESR of " +
               juce::String(analysis::esrText(reason.amount)) + " (limit " +
               juce::String(analysis::esrText(reason.limit)) + "), more than a static curve between filters can";
    }
    // Each case returns, so this is reached only by a kind without one, which gives an empty
    // phrase.
    return {};
}

// Which fields of a note are read depends on its kind: levelDb for a missing segment, the two
// delays for disagreeing markers, and none for the rest.
juce::String describe(const Note& note)
{
    switch (note.kind)
    {
    case Note::Kind::HysteresisNotMeasured:
        return "hysteresis not measured: X does not both rise and fall over a common range";
    case Note::Kind::LevelSegmentMissing:
        return "the return does not hold the " + juce::String(note.levelDb, 0) + " dB level segment";
    case Note::Kind::MarkersDisagree:
        return "the two markers give delays " + juce::String(note.delay, 2) + " and " +
               juce::String(note.otherDelay, 2) + " samples: the delay changed during the recording (separate clocks?)";
    case Note::Kind::NotTheProbe:
        return "X is not the probe signal: no level segments to compare";
    case Note::Kind::NoSteadyTone:
        return "no steady tone: the drift of the output's level is not judged";
    }
    return {};
}
} // namespace

// The texts keep the order and number of verdict.reasons.
juce::StringArray describeReasons(const analysis::DeviceVerdict& verdict)
{
    juce::StringArray texts;
    for (const auto& reason : verdict.reasons)
        texts.add(describe(reason, verdict));
    return texts;
}

// A finding leaves the switch in one of two ways. With break it goes on to the advice about the
// recording level built from neededPeakDbfs; with continue it is already complete and skips that
// advice.
juce::StringArray describeRecordingLimits(const analysis::DeviceVerdict& verdict)
{
    using Limit = analysis::RecordingLimit;
    juce::StringArray texts;
    for (const auto& limit : verdict.recordingLimits)
    {
        juce::String text;
        switch (limit.kind)
        {
        case Limit::Kind::LevelSegment:
            text = "the " + juce::String(limit.levelDb, 0) + " dB segment stands only " + decibels(limit.aboveNoiseDb) +
                   " above the noise, which explains its misfit of " + percent(limit.amount) + " (limit " +
                   percent(limit.limit) + ")";
            break;
        case Limit::Kind::BranchGap:
            text = "the return's peak stands only " + decibels(limit.aboveNoiseDb) +
                   " above the noise, which explains the gap of " + juce::String(limit.amount, 3) +
                   " between rising and falling branches (limit " + juce::String(limit.limit, 3) + ")";
            break;
        case Limit::Kind::Reproduction:
            text = "the return stands only " + decibels(limit.aboveNoiseDb) +
                   " above the noise, which explains the reproduction error of " + decibels(limit.amount) +
                   " (limit " + decibels(limit.limit) + ")";
            break;
        // More level would not help a short take or one without low notes, so these two add their
        // own advice and never read neededPeakDbfs.
        case Limit::Kind::ShortTake:
            texts.add("the take is too short to tell the coupling filters around the curve, which can explain the "
                      "reproduction error of " +
                      decibels(limit.amount) + ": record a take of at least " + juce::String(limit.limit, 1) + " s");
            continue;
        case Limit::Kind::TakeWithoutLowEnd:
            texts.add("the take holds too little low end to tell the coupling filters around the curve, which can "
                      "explain what was found: record a take with low notes too");
            continue;
        }
        // Above full scale no gain helps: only less noise does.
        if (limit.neededPeakDbfs < -0.1)
            text << ": record the return louder (its peak at least " << juce::String(limit.neededPeakDbfs, 1)
                 << " dBFS)";
        else
            text << ": the return would need a peak of " << juce::String(limit.neededPeakDbfs, 1)
                 << " dBFS; record it with less noise";
        // A needed peak of -6 asks for a louder recording with a peak of at least -6.0 dBFS; one
        // of 3 says a peak of 3.0 dBFS would be needed and asks for less noise instead. Values
        // from -0.1 up already count as out of reach.
        texts.add(text);
    }
    return texts;
}

// Without a static result, it is the presence of reasons that separates "not static" from "not
// judged": recording limits alone do not count against the device.
juce::String verdictSummary(const analysis::DeviceVerdict& verdict)
{
    if (verdict.isStatic)
        return "static";
    return verdict.reasons.empty() ? "not judged (a recording limit)" : "not static";
}

// Tests in the same order as verdictSummary, so the two agree; change them together. A static
// verdict returns before any limits are described, so they do not appear in its text.
juce::String verdictText(const analysis::DeviceVerdict& verdict)
{
    if (verdict.isStatic)
        return "static";
    const auto limits = describeRecordingLimits(verdict).joinIntoString("; ");
    if (verdict.reasons.empty())
        return "not judged: a recording limit, not the device's behaviour: " + limits;
    // Reasons decide the verdict even when there are limits too; the limits then follow as a
    // separate clause, left out when there are none.
    auto text = "not static: " + describeReasons(verdict).joinIntoString("; ");
    if (limits.isNotEmpty())
        text << "; recording limits, not the device's behaviour: " << limits;
    return text;
}

// Notes are not part of verdictText, so a caller that wants them shown must ask for them here.
juce::StringArray describeNotes(const analysis::DeviceVerdict& verdict)
{
    juce::StringArray texts;
    for (const auto& note : verdict.notes)
        texts.add(describe(note));
    return texts;
}
} // namespace varenne_cli
