// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/ArtistSettings.h"

#include "presets/ApplicationDataFolders.h"

namespace
{
// These keys are stored in the file; under a changed key, values saved earlier would no longer be
// found.
const juce::String artistNameKey { "artistName" };
const juce::String doNotAskAgainKey { "doNotAskAgain" };

// Writes pending changes now instead of after the save delay, under the object's lock.
void saveNow(juce::PropertiesFile& settings)
{
    // The lock spans both the check and the save, so no other thread can change the settings in
    // between. It is re-entrant, so save may take it again.
    const juce::ScopedLock lock(settings.getLock());
    if (settings.needsToBeSaved())
        settings.save();
}
} // namespace

juce::PropertiesFile::Options artistSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "artist-settings";
    options.filenameSuffix = ".xml";
    options.folderName = "Quenmark";
    options.commonToAllUsers = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    // JUCE asserts on macOS unless a Library subfolder is chosen; this is the one it falls back to.
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

juce::File artistSettingsFile()
{
    const auto options = artistSettingsOptions();
#if JUCE_LINUX || JUCE_BSD
    // Uses the same folder, name and suffix as the options, so only the parent folder differs from
    // JUCE's choice.
    return userApplicationDataFolder()
        .getChildFile(options.folderName)
        .getChildFile(options.applicationName + options.filenameSuffix);
#else
    return options.getDefaultFile();
#endif
}

std::unique_ptr<juce::PropertiesFile> openArtistSettings()
{
    // The file is passed explicitly, so the options do not decide the location here.
    return std::make_unique<juce::PropertiesFile>(artistSettingsFile(), artistSettingsOptions());
}

juce::String loadArtistName()
{
    // The temporary settings object lives until the end of the statement, and the String is
    // returned by value.
    return openArtistSettings()->getValue(artistNameKey, {});
}

void saveArtistName(const juce::String& name)
{
    const auto settings = openArtistSettings();
    settings->setValue(artistNameKey, name);
    // Saving at once lets the next function to open the file see the new name.
    saveNow(*settings);
}

bool loadDoNotAskAgain()
{
    return openArtistSettings()->getBoolValue(doNotAskAgainKey, false);
}

void setDoNotAskAgain()
{
    const auto settings = openArtistSettings();
    settings->setValue(doNotAskAgainKey, true);
    saveNow(*settings);
}
