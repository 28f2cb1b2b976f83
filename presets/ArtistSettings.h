// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The per-user artist settings (artist-settings.xml under <application data>/Quenmark), shared
// by every plug-in instance. Each function opens and closes its own object, so the last
// writer wins and every read sees the newest saved value. Reading never creates the file.

// The options the settings file is opened with.
juce::PropertiesFile::Options artistSettingsOptions();

// Where the settings live. On Linux JUCE would place them in a visible ~/Quenmark folder,
// so the file is put under the per-user application-data folder instead.
juce::File artistSettingsFile();

// A fresh object over the settings file, holding its current contents.
std::unique_ptr<juce::PropertiesFile> openArtistSettings();

// The stored artist name, "" when none.
juce::String loadArtistName();

// Stores name unchanged and writes the file at once.
void saveArtistName(const juce::String& name);

// True once the user chose not to be asked for the name again.
bool loadDoNotAskAgain();

// Records that choice and writes the file at once; nothing clears it.
void setDoNotAskAgain();
