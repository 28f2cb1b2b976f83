// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// What the logo's menu offers, and what each item does.
struct LogoMenuChoices
{
    // Empty while no delay to take out is known: the item shows disabled.
    std::function<void()> alignLatency;
    std::function<void()> setArtistName;
    // Set only while the frozen capture holds filters to compensate: whether it is on.
    std::optional<bool> compensatingFilters;
    std::function<void()> toggleFilterCompensation;
};

// Align Latency first, then Set Artist Name..., then the checked Compensate Filters when offered.
juce::PopupMenu logoMenu(const LogoMenuChoices& choices);
