// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetLibrary.h"

#include <algorithm>
#include <utility>

namespace
{
// Writes data to a hidden temporary file beside target and moves it over target only when
// the whole write succeeded (juce::File::replaceWithData moves a short file just the same).
bool replaceFileWith(const juce::File& target, const juce::MemoryBlock& data)
{
    // The destructor deletes the temporary file if it still exists, so the early returns below
    // need no cleanup of their own.
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);

    {
        // The inner scope closes the stream before the move, since Windows refuses to move a file
        // that is still open for writing.
        juce::FileOutputStream out(temporary.getFile());
        if (out.failedToOpen() || !out.write(data.getData(), data.getSize()))
            return false;

        // write may only fill the stream's buffer, so a full disk can first show up in the status
        // after this flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.getFile().getSize() == static_cast<juce::int64>(data.getSize()) &&
           temporary.overwriteTargetFileWithTemporary();
}
} // namespace

PresetLibrary::PresetLibrary(juce::File sharedFolderToUse, juce::File userFolderToUse, juce::String extension,
                             std::function<void(juce::MemoryBlock&)> getData,
                             std::function<void(const void*, int, const juce::File&)> loadData,
                             std::function<juce::String()> getDefaultName)
    : sharedFolder(std::move(sharedFolderToUse)), userFolder(std::move(userFolderToUse)),
      fileExtension(std::move(extension)), getPresetData(std::move(getData)), loadPresetData(std::move(loadData)),
      getDefaultPresetName(std::move(getDefaultName))
{
}

bool PresetLibrary::createUserFolder()
{
    return userFolder.isDirectory() || userFolder.createDirectory().wasOk();
}

bool PresetLibrary::savePreset(const juce::File& file)
{
    if (!getPresetData)
        return false;

    juce::MemoryBlock data;
    // The callback runs before any folder is created, so an empty result changes nothing on disk.
    getPresetData(data);

    // Nothing to write: keep whatever the target holds.
    if (data.isEmpty())
        return false;

    // A shared preset Drive/Warm is saved as Drive/Warm under userFolder, subfolder included; a
    // path outside sharedFolder is kept as given.
    auto target = file;
    if (file.isAChildOf(sharedFolder))
        target = userFolder.getChildFile(file.getRelativePathFrom(sharedFolder));
    // Parent folders are made only inside userFolder; elsewhere a missing folder is not created
    // here.
    if (target.isAChildOf(userFolder) && !target.getParentDirectory().createDirectory())
        return false;

    const bool ok = replaceFileWith(target, data);
    if (ok)
        rescan();

    return ok;
}

void PresetLibrary::rescan()
{
    // The list is rebuilt from nothing, so indices and references into entries from before a
    // rescan no longer hold.
    entries.clearQuick();
    addEntriesFrom(sharedFolder, true);
    addEntriesFrom(userFolder, false);

    // Shared entries were added first, so a stable sort keeps them ahead when two paths compare
    // equal.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PresetEntry& a, const PresetEntry& b) { return a.file < b.file; });
}

void PresetLibrary::addEntriesFrom(const juce::File& folder, bool isShared)
{
    if (!folder.isDirectory())
        return;

    // The search includes subfolders and follows symbolic links, but noCycles stops it from
    // circling through a link to a parent folder.
    const auto files =
        folder.findChildFiles(juce::File::findFiles, true, "*" + fileExtension, juce::File::FollowSymlinks::noCycles);
    for (const auto& file : files)
        entries.add(PresetEntry { file, isShared });
}
