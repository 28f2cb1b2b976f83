// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_files/FileChecks.h"

#include "audio_files/FileError.h"

#include <sys/stat.h>

namespace audio_files
{
namespace
{
// Examines paths with stat and lstat before they are read or written and reports an unsuitable one
// through fail. Inputs are judged through symbolic links, while an output is looked at without
// following them, so that a link itself is refused. An output is compared with the inputs by
// device and inode, which also catches a hard link to an input under another name.
juce::String describeKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    // Reached only with a mode from lstat, since stat reports what a link leads to.
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "not a regular file";
}
} // namespace

std::optional<FileIdentity> identityOf(const juce::File& file)
{
    struct stat info
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return FileIdentity { info.st_dev, info.st_ino };
}

void requireRegularFile(const juce::File& file)
{
    const auto name = file.getFullPathName();
    struct stat info
    {
    };
    if (::stat(name.toRawUTF8(), &info) != 0)
        fail(name + ": no such file");
    if (!S_ISREG(info.st_mode))
        fail(name + ": cannot be read, it is " + describeKind(info.st_mode));
}

void requireWritableTarget(const juce::File& target, const std::vector<juce::File>& inputs)
{
    const auto name = target.getFullPathName();
    struct stat info
    {
    };
    // Unlike stat, lstat also finds a dangling link, which is then refused as not regular instead
    // of passing for an absent target.
    if (::lstat(name.toRawUTF8(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            fail(name + ": cannot write, it is a folder");
        if (!S_ISREG(info.st_mode))
            fail(name + ": will not write over " + describeKind(info.st_mode) + "; name a regular file");
        // An input that no longer exists has no identity and compares unequal, so it does not
        // block the target.
        const FileIdentity identity { info.st_dev, info.st_ino };
        for (const auto& input : inputs)
            if (identityOf(input) == identity)
                fail(name + ": will not write over " +
                     (input == target ? juce::String("an input of this command")
                                      : "an input of this command (" + input.getFullPathName() + ")"));
    }
    // Applies to absent targets too, which skip the block above.
    if (!target.getParentDirectory().isDirectory())
        fail(name + ": cannot write, folder " + target.getParentDirectory().getFullPathName() + " does not exist");
}
} // namespace audio_files
