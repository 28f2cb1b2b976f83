// SPDX-License-Identifier: GPL-3.0-or-later
// PluginAudioProcessor::restoreTransferFunction on arbitrary bytes: the table changes exactly
// when the bytes decode as a preset, and then holds the decoded values.
#include "fuzz/FuzzSupport.h"
#include "presets/PresetCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Takes a snapshot, because the processor is shared by all inputs and a restore overwrites its
// table in place.
std::vector<double> tableOf(const PluginAudioProcessor& processor)
{
    std::vector<double> values(static_cast<std::size_t>(processor.transferFunction.getSize()));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = processor.transferFunction.getValue(static_cast<int>(i));
    return values;
}

// Comparing bytes lets a NaN match itself and tells -0.0 from 0.0, which == on doubles would not
// do. The sizes are compared first so that memcmp stays inside both arrays.
bool bitwiseEqual(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}
} // namespace

// Creates the processor up front, so its start-up is not part of the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;

    auto& processor = fuzzProcessor();
    // The table carries over from earlier inputs, so the baseline is read anew each time.
    const auto before = tableOf(processor);

    processor.restoreTransferFunction(data, static_cast<int>(size));
    // Work that the restore posted has to run before the table is read again.
    dispatchPendingMessages();

    const auto expected = decodePresetData(data, size);
    const auto after = tableOf(processor);

    if (expected.success)
    {
        // Starting from the old table keeps any entries that the decoded one does not cover.
        auto wanted = before;
        for (std::size_t i = 0; i < wanted.size() && i < expected.decodedTable.size(); ++i)
            wanted[i] = expected.decodedTable[i];
        if (!bitwiseEqual(after, wanted))
            fuzzFailure("a restored preset must replace the table with its values");
    }
    else if (!bitwiseEqual(after, before))
    {
        fuzzFailure("a failed restore must leave the table unchanged");
    }

    return 0;
}
