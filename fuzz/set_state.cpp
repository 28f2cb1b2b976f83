// SPDX-License-Identifier: GPL-3.0-or-later
// PluginAudioProcessor::setStateInformation on arbitrary bytes: a malformed blob changes
// nothing, and whatever was restored can be saved again.
#include "fuzz/FuzzSupport.h"
#include "presets/ValueTreeStreamGuard.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// Starts JUCE and the processor before the first input arrives.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // setStateInformation takes an int, so a larger size would not survive the cast.
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;

    auto& processor = fuzzProcessor();
    juce::MemoryBlock before;
    // Earlier inputs may have changed the shared processor, so the baseline is this input's own
    // starting state.
    processor.getStateInformation(before);

    processor.setStateInformation(data, static_cast<int>(size));
    dispatchPendingMessages();

    juce::MemoryBlock after;
    processor.getStateInformation(after);

    // This holds in one direction only: a well-formed stream may also leave the state as it was.
    if (!isWellFormedValueTreeStream(data, size) && after != before)
        fuzzFailure("a malformed state blob must leave the state unchanged");
    if (!isWellFormedValueTreeStream(after.getData(), after.getSize()))
        fuzzFailure("the saved state must read back");

    return 0;
}
