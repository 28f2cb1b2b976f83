// SPDX-License-Identifier: GPL-3.0-or-later
#include "CurveFile.h"

#include "CliError.h"
#include "presets/PresetCodec.h"
#include "presets/ValueTreeStreamGuard.h"

namespace varenne_cli
{
CurveFile readCurveFile(const juce::File& file)
{
    const auto name = file.getFullPathName();
    if (!file.existsAsFile())
        fail(name + ": no such file");

    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        fail(name + ": cannot be read");

    const auto decoded = decodePresetData(data.getData(), data.getSize());
    if (!decoded.success)
        fail(name + ": not a transfer-function file: " + decoded.errorMessage);

    CurveFile curve;
    curve.table = decoded.decodedTable;
    const auto tree = readValueTreeSafely(data.getData(), data.getSize());
    curve.formatVersion = readPresetFormatVersion(tree);
    const auto metadata = tree.getChildWithName("metadata");
    curve.author = metadata.getProperty("author").toString();
    curve.artist = metadata.getProperty("artist").toString();
    return curve;
}
} // namespace varenne_cli
