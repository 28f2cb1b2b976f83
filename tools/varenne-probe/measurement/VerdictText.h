// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/DeviceVerdict.h"

#include <juce_core/juce_core.h>

namespace varenne_cli
{
// Why the device is not static, one short phrase per reason, as measure prints and reports them.
juce::StringArray describeReasons(const analysis::DeviceVerdict& verdict);

// The verdict's notes, one phrase each, as the report lists them.
juce::StringArray describeNotes(const analysis::DeviceVerdict& verdict);

// The findings the return's noise explains, one phrase each, with the level to record at.
juce::StringArray describeRecordingLimits(const analysis::DeviceVerdict& verdict);

// The verdict in a word or two: "static", "not static" or "not judged (a recording limit)".
juce::String verdictSummary(const analysis::DeviceVerdict& verdict);

// The whole verdict as the device line gives it: the summary and why.
juce::String verdictText(const analysis::DeviceVerdict& verdict);
} // namespace varenne_cli
