// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

struct PresetFolders
{
    juce::File sharedFolder; // all users: never written to
    juce::File userFolder;   // this user: every save lands here
};

// <application data>/Quenmark/Transfer Functions for all users and for the current user.
PresetFolders getPresetFolders();
