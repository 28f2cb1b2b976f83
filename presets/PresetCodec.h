// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "estimation/TransferGrid.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <vector>

// Number of table values a transfer-function preset carries.
constexpr int kPresetTableSize = static_cast<int>(kTransferTableSize);

// The only preset format version this code writes and reads.
constexpr int kPresetFormatVersion = 3;

struct PresetEncodeResult
{
    bool success = false;
    juce::MemoryBlock fileData;
    juce::String errorMessage;
};

struct PresetDecodeResult
{
    bool success = false;
    std::vector<double> decodedTable;
    juce::String errorMessage;
};

// The tree's "formatVersion" as an int (0 when absent or not a number). Unlike the implicit
// conversion of juce::var it never overflows on out-of-range doubles or digit strings.
int readPresetFormatVersion(const juce::ValueTree& tree);

// Builds the file image of a preset holding table (kPresetTableSize values) and the artist name.
PresetEncodeResult encodePreset(const std::vector<double>& table, const juce::String& artistName);

// Extracts the table from a preset tree. Inflation stops just past the largest payload that
// could still decode, so a compressed stream that expands without bound costs little.
PresetDecodeResult decodePreset(const juce::ValueTree& tree);

// decodePreset over raw file bytes, read through readValueTreeSafely.
PresetDecodeResult decodePresetData(const void* data, std::size_t size);
