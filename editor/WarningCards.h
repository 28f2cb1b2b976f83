// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/LiveAlignmentWatch.h"

#include <juce_core/juce_core.h>

// What the warning card over the plot says.
struct WarningCardText
{
    juce::String title;
    juce::String message;
    juce::String hint;

    bool operator==(const WarningCardText& other) const
    {
        return title == other.title && message == other.message && hint == other.hint;
    }
    bool operator!=(const WarningCardText& other) const { return !(*this == other); }
};

// No sidechain signal reaches the probe.
WarningCardText sidechainDisconnectedCard();

// Y and X arrive apart: how far, and what the user does about it (the logo menu's Align
// Latency, the lag to set, or a route to delay when the lags cannot reach that far).
WarningCardText misalignedCard(const LatencyFinding& finding);
