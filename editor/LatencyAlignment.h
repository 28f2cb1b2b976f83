// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Takes out a delay of `delay` samples by which Y lags X (negative: X lags Y): the lag of the
// side that arrives early gets the delay, the other lag zero. Each parameter is set as one
// gesture (begin, value, end) through the host, which records it and can undo it.
void alignLatencies(juce::AudioProcessorValueTreeState& state, double delay);
