// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

struct PresetEntry
{
    juce::File file;
    bool isShared = false; // found under the shared folder
};

// Knows the preset folders and writes preset files. Saves aimed at the shared folder are
// redirected to the same relative place under the user folder.
class PresetLibrary
{
public:
    // Touches no folder and scans nothing: a host creating the plug-in to scan it leaves the
    // user's disk as it was.
    PresetLibrary(juce::File sharedFolder, juce::File userFolder, juce::String fileExtension,
                  std::function<void(juce::MemoryBlock&)> getPresetData,
                  std::function<void(const void*, int, const juce::File&)> loadPresetData,
                  std::function<juce::String()> getDefaultPresetName);

    // Writes the data from getPresetData to file (or its redirect) through a temporary file,
    // so the target is either fully replaced or left as it was. Rescans after success. False
    // when there is no data callback, the data is empty or any step of the write fails.
    // The user folder and its parents are created when a save lands inside it.
    bool savePreset(const juce::File& file);

    // Creates userFolder (with its parents) when it is missing, so that a save dialog can open
    // there; false when it cannot be created.
    bool createUserFolder();

    // Rebuilds entries from both folders, sorted by path.
    void rescan();

    juce::File sharedFolder;
    juce::File userFolder;
    juce::String fileExtension; // without the dot
    juce::Array<PresetEntry> entries;
    std::function<void(juce::MemoryBlock&)> getPresetData;
    std::function<void(const void*, int, const juce::File&)> loadPresetData;
    std::function<juce::String()> getDefaultPresetName;

private:
    void addEntriesFrom(const juce::File& folder, bool isShared);

    JUCE_DECLARE_NON_COPYABLE(PresetLibrary)
};
