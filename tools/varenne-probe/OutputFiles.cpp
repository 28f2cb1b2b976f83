// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFiles.h"

#include "CliError.h"

namespace varenne_cli
{
// Queues output data in memory and writes it in two passes. add() refuses bad or repeated targets
// before anything touches the disk; commit() writes each block to a temporary file and begins
// replacing targets only once every write has passed its check.
OutputFiles::OutputFiles() = default;

// The TemporaryFile destructors delete whatever was not moved.
OutputFiles::~OutputFiles() = default;

void OutputFiles::checkTarget(const juce::File& target)
{
    if (target.isDirectory())
        fail(target.getFullPathName() + ": cannot write, it is a folder");
    if (!target.getParentDirectory().isDirectory())
        fail(target.getFullPathName() + ": cannot write, folder " + target.getParentDirectory().getFullPathName() +
             " does not exist");
}

void OutputFiles::add(const juce::File& target, juce::MemoryBlock data)
{
    checkTarget(target);
    for (const auto& p : pending)
        if (p.target == target)
            fail(target.getFullPathName() + ": named for two outputs");
    pending.push_back({ target, std::move(data), nullptr });
}

void OutputFiles::commit()
{
    for (auto& p : pending)
    {
        p.temporary = std::make_unique<juce::TemporaryFile>(p.target, juce::TemporaryFile::useHiddenFile);
        const auto& file = p.temporary->getFile();
        // Comparing the size on disk too makes a write that was cut short count as a failure while
        // the targets are still untouched.
        if (!file.replaceWithData(p.data.getData(), p.data.getSize()) ||
            file.getSize() != static_cast<juce::int64>(p.data.getSize()))
            fail(p.target.getFullPathName() + ": cannot write (permission denied or disk full?)");
    }
    for (auto& p : pending)
        if (!p.temporary->overwriteTargetFileWithTemporary())
            fail(p.target.getFullPathName() + ": cannot replace the file");
    // Destroys the temporaries and leaves the object empty, so a later commit() does not write
    // these files again.
    pending.clear();
}
} // namespace varenne_cli
