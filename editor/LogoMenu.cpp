// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/LogoMenu.h"

// Builds the logo's menu from the given choices: an empty align callback greys out its item, and
// an unset optional leaves Compensate Filters out.
juce::PopupMenu logoMenu(const LogoMenuChoices& choices)
{
    juce::PopupMenu menu;
    menu.addItem("Align Latency", static_cast<bool>(choices.alignLatency), false, choices.alignLatency);
    menu.addItem("Set Artist Name...", true, false, choices.setArtistName);
    if (choices.compensatingFilters)
        menu.addItem("Compensate Filters", true, *choices.compensatingFilters, choices.toggleFilterCompensation);
    return menu;
}
