// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace varenne_cli
{
// Whether a JACK server answers (the one JACK_DEFAULT_SERVER names, else "default").
bool jackServerRuns();

// The JACK server libjack talks to, for messages.
juce::String jackServerName();
} // namespace varenne_cli
