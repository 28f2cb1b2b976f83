// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

// The per-user application-data folder. On Linux this is $XDG_CONFIG_HOME when it names an
// absolute path, otherwise ~/.config: JUCE 7 reads that variable only from
// ~/.config/user-dirs.dirs, never from the environment. Elsewhere it is JUCE's
// userApplicationDataDirectory.
juce::File userApplicationDataFolder();

// The all-users application-data folder: JUCE's commonApplicationDataDirectory (/opt on Linux).
juce::File commonApplicationDataFolder();
