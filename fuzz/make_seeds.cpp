// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpora for the fuzz targets: valid preset files in each accepted form,
// plug-in state blobs, and truncations of both.
#include "fuzz/FuzzSupport.h"
#include "presets/PresetCodec.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
std::vector<double> curve(int shape)
{
    std::vector<double> table(static_cast<std::size_t>(kPresetTableSize));
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const double x = -1.0 + 2.0 * static_cast<double>(i) / (kPresetTableSize - 1);
        table[i] = shape == 0 ? x : std::tanh(3.0 * x);
    }
    return table;
}

juce::MemoryBlock streamOf(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}

// The preset with its payload stored as given, under the given compression ("" drops the property).
juce::MemoryBlock presetWithRawPayload(const juce::String& compression, std::size_t extraBytes)
{
    const auto encoded = encodePreset(curve(1), "Seed").fileData;
    auto tree = juce::ValueTree::readFromData(encoded.getData(), encoded.getSize());
    auto base = tree.getChildWithName("transferFunction").getChildWithName("baseLayer");

    juce::MemoryOutputStream raw;
    for (const auto v : curve(1))
        raw.writeDouble(v);
    for (std::size_t i = 0; i < extraBytes; ++i)
        raw.writeByte(0x11);

    if (compression.isEmpty())
        base.removeProperty("compression", nullptr);
    else
        base.setProperty("compression", compression, nullptr);
    base.setProperty("data", raw.getMemoryBlock(), nullptr);
    return streamOf(tree);
}

// A preset whose zlib stream inflates to 10 MiB, far beyond any table.
juce::MemoryBlock presetWithInflationBomb()
{
    const auto encoded = encodePreset(curve(0), "Seed").fileData;
    auto tree = juce::ValueTree::readFromData(encoded.getData(), encoded.getSize());

    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream deflater(compressed, 9);
        deflater.writeRepeatedByte(0, 10 * 1024 * 1024);
    }
    tree.getChildWithName("transferFunction")
        .getChildWithName("baseLayer")
        .setProperty("data", compressed.getMemoryBlock(), nullptr);
    return streamOf(tree);
}

void write(const juce::File& folder, const juce::String& name, const void* data, std::size_t size)
{
    if (!folder.getChildFile(name).replaceWithData(data, size))
        fuzzFailure("cannot write a seed file");
}

// The file itself and cuts at a few telling places: inside the header, the metadata, the payload.
void writeWithTruncations(const juce::File& folder, const juce::String& name, const juce::MemoryBlock& file)
{
    write(folder, name, file.getData(), file.getSize());
    for (const auto cut :
         { std::size_t(1), std::size_t(7), std::size_t(24), std::size_t(90), file.getSize() / 2, file.getSize() - 1 })
        if (cut < file.getSize())
            write(folder, name + "-cut" + juce::String(static_cast<int>(cut)), file.getData(), cut);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }

    const juce::File out(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const auto presets = out.getChildFile("presets");
    const auto states = out.getChildFile("states");
    if (!presets.createDirectory() || !states.createDirectory())
        fuzzFailure("cannot create the seed folders");

    writeWithTruncations(presets, "identity", encodePreset(curve(0), "").fileData);
    writeWithTruncations(presets, "tanh", encodePreset(curve(1), "Seed Artist").fileData);
    writeWithTruncations(presets, "none", presetWithRawPayload("none", 0));
    const auto absent = presetWithRawPayload("", 0);
    write(presets, "absent-compression", absent.getData(), absent.getSize());
    const auto trailing = presetWithRawPayload("none", 1);
    write(presets, "none-131073", trailing.getData(), trailing.getSize());

    const auto bomb = presetWithInflationBomb();
    write(presets, "inflation-bomb", bomb.getData(), bomb.getSize());

    auto& processor = fuzzProcessor();
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    writeWithTruncations(states, "default-state", state);

    if (auto* smoothing = processor.valueTreeState.getParameter("smoothing"))
        smoothing->setValueNotifyingHost(smoothing->convertTo0to1(80.0f));
    juce::MemoryBlock changed;
    processor.getStateInformation(changed);
    write(states, "smoothing-80", changed.getData(), changed.getSize());

    return 0;
}
