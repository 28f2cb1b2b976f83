// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_files/OutputFiles.h"

#include "audio_files/FileChecks.h"
#include "audio_files/FileError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audio_files
{
namespace
{
// Writes a group of output files so that no target is replaced until the contents of the whole
// group are on disk. check claims a target, and add queues it with the function that produces its
// bytes. commit first runs the producers into temporary files beside their targets, then renames
// them one after another. A failure while writing leaves the targets as they were; one during the
// renames leaves the earlier targets replaced. Temporaries not yet renamed are removed by the
// destructor.
juce::String systemError(int error)
{
    return std::strerror(error);
}

// A seekable output stream over a file descriptor that remembers its first failure.
class DescriptorOutputStream : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream(int descriptor) : fd(descriptor) {}

    bool write(const void* data, size_t numBytes) override
    {
        auto* bytes = static_cast<const char*>(data);
        // write may take only part of the data, so the loop goes on with the rest. Once an error
        // is stored, later calls write nothing and return false.
        while (numBytes > 0 && error == 0)
        {
            const auto written = ::write(fd, bytes, numBytes);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                // A result of 0 does not set errno, so EIO stands in for it.
                error = written < 0 ? errno : EIO;
                break;
            }
            bytes += written;
            numBytes -= static_cast<size_t>(written);
            position += written;
        }
        return error == 0;
    }

    // Nothing is held back here: write passes its bytes straight to the descriptor.
    void flush() override {}
    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override
    {
        if (error != 0 || ::lseek(fd, static_cast<off_t>(newPosition), SEEK_SET) < 0)
        {
            // A failed seek is stored like a failed write, since later bytes would land in the
            // wrong place. An earlier error is kept.
            error = error != 0 ? error : errno;
            return false;
        }
        position = newPosition;
        return true;
    }

    int getError() const noexcept { return error; }

private:
    int fd;
    juce::int64 position = 0;
    int error = 0;
};

// Closes the descriptor when a producer throws. On the normal path close is called directly,
// because its result matters, and fd becomes -1 so that the destructor does not close it again.
class Descriptor
{
public:
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int get() const noexcept { return fd; }
    int close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result;
    }

private:
    int fd;
};
} // namespace

OutputFiles::OutputFiles(std::vector<juce::File> inputsToProtect) : inputs(std::move(inputsToProtect)) {}

OutputFiles::~OutputFiles()
{
    removeTemporaries();
}

void OutputFiles::check(const juce::File& target)
{
    requireWritableTarget(target, inputs);
    const auto identity = identityOf(target);
    // Paths are compared as well as identities because a target that does not exist yet has no
    // identity. Identity catches two spellings of one existing file.
    for (const auto& other : claimed)
        if (other == target || (identity && identityOf(other) == identity))
            fail(target.getFullPathName() + ": named for two outputs");
    claimed.push_back(target);
}

void OutputFiles::add(const juce::File& target, juce::MemoryBlock data)
{
    add(target,
        [bytes = std::move(data)](juce::OutputStream& stream)
        {
            if (!bytes.isEmpty())
                stream.write(bytes.getData(), bytes.getSize());
        });
}

void OutputFiles::add(const juce::File& target, Producer produce)
{
    // A target already claimed through check must not go through it again, or it would be refused
    // as named for two outputs.
    if (std::find(claimed.begin(), claimed.end(), target) == claimed.end())
        check(target);
    pending.push_back({ target, std::move(produce), {} });
}

void OutputFiles::writeTemporary(Pending& p)
{
    const auto name = p.target.getFullPathName();
    const auto folder = p.target.getParentDirectory();
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt)
    {
        // The temporary sits in the target's folder so that the rename stays within one file
        // system, where it replaces the target in one step.
        const auto candidate =
            folder.getChildFile("." + p.target.getFileName() + ".tmp-" +
                                juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
        // O_EXCL refuses a name that already exists, so another file is not overwritten; the loop
        // then tries a new random name.
        fd = ::open(candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Recorded before anything is written, so that removeTemporaries finds the file even if
        // the producer throws.
        if (fd >= 0)
            p.temporary = candidate;
        else if (errno != EEXIST)
            fail(name + ": cannot write in " + folder.getFullPathName() + " (" + systemError(errno) + ")");
    }
    if (fd < 0)
        fail(name + ": cannot create a temporary file in " + folder.getFullPathName());

    Descriptor descriptor(fd);
    // A replaced file keeps its permissions.
    struct stat existing
    {
    };
    if (::stat(name.toRawUTF8(), &existing) == 0)
        ::fchmod(fd, existing.st_mode & 07777);

    DescriptorOutputStream stream(fd);
    p.produce(stream);
    // Producers need not report write errors themselves, as the stream has kept the first one.
    int error = stream.getError();
    // Forces the data to disk before commit gives it the target's name; otherwise a crash could
    // leave the new name with missing contents.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // Some file systems report a failed write only on closing. The descriptor is closed in either
    // case, but an earlier error takes precedence.
    if (descriptor.close() != 0 && error == 0)
        error = errno;
    if (error != 0)
        fail(name + ": cannot write (" + systemError(error) + ")");
}

void OutputFiles::commit()
{
    // Finishes the whole group before the first rename, so a full disk or a failing producer does
    // not touch any target.
    for (auto& p : pending)
        writeTemporary(p);
    for (auto& p : pending)
    {
        // Checked again: the work since the first check may have taken a while.
        requireWritableTarget(p.target, inputs);
        if (std::rename(p.temporary.getFullPathName().toRawUTF8(), p.target.getFullPathName().toRawUTF8()) != 0)
            fail(p.target.getFullPathName() + ": cannot replace the file (" + systemError(errno) + ")");
        // The temporary name no longer exists, so the entry is cleared and cleanup after a later
        // failure deals only with the rest.
        p.temporary = juce::File();
    }
    pending.clear();
}

void OutputFiles::removeTemporaries()
{
    // An empty path marks an entry whose temporary was not created or has already been renamed.
    for (auto& p : pending)
        if (p.temporary != juce::File())
            ::unlink(p.temporary.getFullPathName().toRawUTF8());
}
} // namespace audio_files
