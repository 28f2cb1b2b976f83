// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace audio_files
{
// Writes a command's output files all or nothing, never over one of its inputs. Each output
// is written in full to a new temporary file beside its target, flushed to disk and checked;
// only when every one succeeded are they renamed over their targets (an atomic replace). A
// failure leaves every target untouched and removes the temporaries.
class OutputFiles
{
public:
    // The command's inputs: no output may be one of them, by any path or link.
    explicit OutputFiles(std::vector<juce::File> inputsToProtect = {});
    ~OutputFiles();

    // Fails with one line unless the target can be written (see requireWritableTarget) and is
    // not already an output, then claims it: lets a command refuse an output before any work.
    void check(const juce::File& target);

    void add(const juce::File& target, juce::MemoryBlock data);

    // An output produced straight into its temporary file, for data too large to hold in
    // memory first. The stream is seekable; the producer may throw, which fails the commit.
    using Producer = std::function<void(juce::OutputStream&)>;
    void add(const juce::File& target, Producer produce);

    // Writes and moves everything; fails with one line naming the file that could not be written.
    void commit();

private:
    struct Pending
    {
        juce::File target;
        Producer produce;
        juce::File temporary; // set once created
    };

    void writeTemporary(Pending& pending);
    void removeTemporaries();

    std::vector<juce::File> inputs;
    std::vector<juce::File> claimed;
    std::vector<Pending> pending;
};
} // namespace audio_files
