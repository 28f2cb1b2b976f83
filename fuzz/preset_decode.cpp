// SPDX-License-Identifier: GPL-3.0-or-later
// Preset bytes from disk: the guard, JUCE's value-tree reader, the decoder and bounded inflation.
#include "fuzz/FuzzSupport.h"
#include "presets/PresetCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto result = decodePresetData(data, size);

    if (result.success != result.errorMessage.isEmpty())
        fuzzFailure("a result must carry a message exactly when it failed");
    if (result.success && result.decodedTable.size() != static_cast<std::size_t>(kPresetTableSize))
        fuzzFailure("a decoded table must hold every entry");
    if (!result.success && !result.decodedTable.empty())
        fuzzFailure("a failed decode must not return values");

    return 0;
}
