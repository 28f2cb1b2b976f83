// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

// The home folder of this test process: a fresh temporary folder that HOME and
// XDG_CONFIG_HOME point at for the whole run, so that artist settings and preset folders
// never touch the real user's, and parallel test processes never see each other's.
juce::File testHome();

// Creates the folder and points the environment at it; called once by the test main.
void enterTestHome();

// Removes the folder again.
void leaveTestHome();
