// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/ReturnLevel.h"

#include <juce_core/juce_core.h>

namespace varenne_cli
{
// Fails with one line telling what to change when the return is missing or clipped (a quiet
// one is measured, and its verdict says what its noise leaves unjudged); `input` names where it was recorded ("input 2 (capture_2) of JACK device \"system\"").
void checkReturnLevel(const analysis::ReturnLevel& level, double sampleRate, const juce::String& input);
} // namespace varenne_cli
