// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

// The project's version, as CMake's project() declares it for the plug-in and the tool alike.
juce::String productVersion();
