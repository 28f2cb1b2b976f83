// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ProductVersion.h"

#ifndef VARENNE_VERSION
#error "VARENNE_VERSION must hold the project's version"
#endif

// Returns the version compiled in through VARENNE_VERSION, which must convert implicitly to
// juce::String.
juce::String productVersion()
{
    return VARENNE_VERSION;
}
