// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace audio_files
{
// What a path names, following symbolic links: two paths with the same identity are the same
// file, however they are spelt (hard links and symbolic links included).
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity& other) const noexcept { return device == other.device && inode == other.inode; }
};

// None when nothing exists at the path.
std::optional<FileIdentity> identityOf(const juce::File& file);

// Fails with one line unless the path names an existing regular file (a symbolic link to one
// is fine): reading a FIFO or a device could block or never end.
void requireRegularFile(const juce::File& file);

// Fails with one line unless the target can be written safely: its folder exists, and it is
// either absent or a regular file that is none of the inputs. A symbolic link, folder, FIFO,
// device or socket is refused rather than replaced.
void requireWritableTarget(const juce::File& target, const std::vector<juce::File>& inputs);
} // namespace audio_files
