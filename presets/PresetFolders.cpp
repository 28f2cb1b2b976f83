// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetFolders.h"

#include "presets/ApplicationDataFolders.h"

namespace
{
// Appends the same two-level subpath to both application data roots, so a preset's relative path
// fits either folder.
juce::File presetFolderIn(const juce::File& applicationData)
{
    return applicationData.getChildFile("Quenmark").getChildFile("Transfer Functions");
}
} // namespace

PresetFolders getPresetFolders()
{
    return { presetFolderIn(commonApplicationDataFolder()), presetFolderIn(userApplicationDataFolder()) };
}
