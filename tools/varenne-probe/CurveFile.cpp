// SPDX-License-Identifier: GPL-3.0-or-later
#include "CurveFile.h"

#include "CliError.h"
#include "audio_files/FileChecks.h"
#include "presets/PresetCodec.h"
#include "presets/ValueTreeStreamGuard.h"

#include <cmath>

namespace varenne_cli
{
CurveFile readCurveFile(const juce::File& file)
{
    const auto name = file.getFullPathName();
    audio_files::requireRegularFile(file);

    // At most one byte past the bound is read, whatever the file's size says or becomes.
    juce::MemoryBlock data;
    juce::FileInputStream stream(file);
    if (stream.failedToOpen())
        fail(name + ": cannot be read (" + stream.getStatus().getErrorMessage() + ")");
    const auto size = stream.getTotalLength();
    if (size <= largestCurveFileBytes)
        stream.readIntoMemoryBlock(data, largestCurveFileBytes + 1);
    const auto sizeRead = static_cast<juce::int64>(data.getSize());
    if (size > largestCurveFileBytes || sizeRead > largestCurveFileBytes)
        fail(name + ": is " + juce::File::descriptionOfSizeInBytes(juce::jmax(size, sizeRead)) +
             ", far larger than any transfer-function file (files over " +
             juce::File::descriptionOfSizeInBytes(largestCurveFileBytes) + " are refused)");

    const auto decoded = decodePresetData(data.getData(), data.getSize());
    if (!decoded.success)
    {
        // Bytes that are no preset at all (a WAV, a text) get plain words; a preset that is
        // damaged or of another version keeps the decoder's finding.
        if (!readValueTreeSafely(data.getData(), data.getSize()).hasType("Preset"))
            fail(name + ": is not a transfer-function file: it does not hold a curve that Varenne Probe writes "
                        "(.tfunc)");
        fail(name + ": not a transfer-function file: " + decoded.errorMessage);
    }

    CurveFile curve;
    curve.table = decoded.decodedTable;
    const auto tree = readValueTreeSafely(data.getData(), data.getSize());
    curve.formatVersion = readPresetFormatVersion(tree);
    const auto metadata = tree.getChildWithName("metadata");
    curve.author = metadata.getProperty("author").toString();
    curve.artist = metadata.getProperty("artist").toString();
    return curve;
}

void requireFiniteCurve(const CurveFile& curve, const juce::File& file)
{
    for (size_t i = 0; i < curve.table.size(); ++i)
        if (!std::isfinite(curve.table[i]))
            fail(file.getFullPathName() + ": the curve holds " + (std::isnan(curve.table[i]) ? "NaN" : "infinity") +
                 " at entry " + juce::String(static_cast<juce::int64>(i)) + "; it cannot be used");
}
} // namespace varenne_cli
