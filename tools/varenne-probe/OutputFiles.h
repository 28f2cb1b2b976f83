// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace varenne_cli
{
// Writes a command's output files all or nothing: each is written in full to a temporary
// file beside its target first, and only when every one succeeded are they moved over their
// targets. A failure leaves every target untouched and removes the temporaries.
class OutputFiles
{
public:
    OutputFiles();
    ~OutputFiles();

    // Fails when the target is a folder or its folder does not exist: lets a command refuse an
    // output it could never write before doing any work.
    static void checkTarget(const juce::File& target);

    // Fails at once when checkTarget does or the target was added before.
    void add(const juce::File& target, juce::MemoryBlock data);

    // Writes and moves everything; fails with one line naming the file that could not be written.
    void commit();

private:
    struct Pending
    {
        juce::File target;
        juce::MemoryBlock data;
        std::unique_ptr<juce::TemporaryFile> temporary;
    };
    std::vector<Pending> pending;
};
} // namespace varenne_cli
