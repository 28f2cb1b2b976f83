// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpora for the fuzz targets: valid preset files in each accepted form,
// plug-in state blobs, short recordings in each format the tool reads, and truncations.
#include "fuzz/FuzzSupport.h"
#include "presets/PresetCodec.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// Shape 0 is the identity, running from exactly -1 to +1; every other shape is tanh(3x), which
// ends near -0.995 and +0.995.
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

// Writes the binary form that ValueTree::readFromData reads back, so a tree edited by the helpers
// below is again a complete stream.
juce::MemoryBlock streamOf(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}

// The preset with its payload stored as given, under the given compression ("" drops the property).
juce::MemoryBlock presetWithRawPayload(const juce::String& compression, std::size_t extraBytes)
{
    // Starting from the encoder's own output keeps everything but the payload and its compression
    // property as in a genuine preset.
    const auto encoded = encodePreset(curve(1), "Seed").fileData;
    auto tree = juce::ValueTree::readFromData(encoded.getData(), encoded.getSize());
    // A ValueTree is a handle to shared data, so changes made through base show up in tree.
    auto base = tree.getChildWithName("transferFunction").getChildWithName("baseLayer");

    juce::MemoryOutputStream raw;
    // writeDouble stores little-endian values, the order in which the decoder reads them.
    for (const auto v : curve(1))
        raw.writeDouble(v);
    // With fewer than 8 extra bytes the decoder still counts the same number of whole values and
    // ignores the rest.
    for (std::size_t i = 0; i < extraBytes; ++i)
        raw.writeByte(0x11);

    // The decoder reads a missing property as "none", so dropping it exercises that default with
    // the same raw payload.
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
        // The inner scope matters: the compressor writes the end of its stream when destroyed, and
        // that must happen before compressed is read below.
        juce::GZIPCompressorOutputStream deflater(compressed, 9);
        deflater.writeRepeatedByte(0, 10 * 1024 * 1024);
    }
    // Only the data changes. The compression property keeps the "zlib" that encodePreset wrote, so
    // the decoder does inflate this stream.
    tree.getChildWithName("transferFunction")
        .getChildWithName("baseLayer")
        .setProperty("data", compressed.getMemoryBlock(), nullptr);
    return streamOf(tree);
}

// A short stereo sine in the given format and bit depth.
juce::MemoryBlock recordingIn(juce::AudioFormat& format, int bits, double sampleRate)
{
    // At 0.2 radians a frame, 96 frames hold about three cycles. Channel 1 is tanh(2x) of channel
    // 0, so the 0.8 peak becomes about 0.92.
    juce::AudioBuffer<float> buffer(2, 96);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto x = 0.8f * std::sin(0.2f * static_cast<float>(i));
        buffer.setSample(0, i, x);
        buffer.setSample(1, i, std::tanh(2.0f * x));
    }
    // The writer and its stream must be gone before file is returned, because the header lengths
    // and the final block size are settled in their destructors.
    juce::MemoryBlock file;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream>(file, false);
        std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream.get(), sampleRate, 2, bits, {}, 0));
        // A null writer means the format refused this rate or depth. The stream has not been
        // handed over at that point, so its unique_ptr still frees it.
        if (writer == nullptr)
            fuzzFailure("cannot create a seed recording writer");
        stream.release(); // the writer owns it now
        writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    }
    return file;
}

// A failed write aborts the run, so an incomplete corpus cannot pass for a finished one.
void write(const juce::File& folder, const juce::String& name, const void* data, std::size_t size)
{
    if (!folder.getChildFile(name).replaceWithData(data, size))
        fuzzFailure("cannot write a seed file");
}

// The file itself and cuts at a few telling places: inside the header, the metadata, the payload.
void writeWithTruncations(const juce::File& folder, const juce::String& name, const juce::MemoryBlock& file)
{
    write(folder, name, file.getData(), file.getSize());
    // Cuts that do not shorten the file are skipped: 60 bytes give 1, 7, 24, 30 and 59 but not 90.
    // For an empty file the last expression wraps to a huge value, which the same test rejects.
    // Cuts that coincide write the same bytes to the same name.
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

    // getChildFile resolves a relative argument against the working directory and takes an
    // absolute one as it is.
    const juce::File out(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const auto presets = out.getChildFile("presets");
    const auto states = out.getChildFile("states");
    const auto recordings = out.getChildFile("recordings");
    // createDirectory also succeeds for a folder that already exists, so a second run overwrites
    // the seeds of the same name.
    if (!presets.createDirectory() || !states.createDirectory() || !recordings.createDirectory())
        fuzzFailure("cannot create the seed folders");

    writeWithTruncations(presets, "identity", encodePreset(curve(0), "").fileData);
    writeWithTruncations(presets, "tanh", encodePreset(curve(1), "Seed Artist").fileData);
    writeWithTruncations(presets, "none", presetWithRawPayload("none", 0));
    const auto absent = presetWithRawPayload("", 0);
    write(presets, "absent-compression", absent.getData(), absent.getSize());
    // One byte more than the table needs: for 16384 values that is 16384 * 8 + 1 = 131073, the
    // number in the file name.
    const auto trailing = presetWithRawPayload("none", 1);
    write(presets, "none-131073", trailing.getData(), trailing.getSize());

    // An empty payload once made the decoder hand JUCE a null block to copy.
    for (const auto* compression : { "none", "zlib" })
    {
        // The data property stays present but holds no bytes, so decoding gets past the check for
        // a missing property and reaches the payload handling.
        auto preset = presetWithRawPayload(compression, 0);
        auto tree = juce::ValueTree::readFromData(preset.getData(), preset.getSize());
        tree.getChildWithName("transferFunction")
            .getChildWithName("baseLayer")
            .setProperty("data", juce::MemoryBlock(), nullptr);
        const auto empty = streamOf(tree);
        write(presets, juce::String("empty-payload-") + compression, empty.getData(), empty.getSize());
    }

    const auto bomb = presetWithInflationBomb();
    write(presets, "inflation-bomb", bomb.getData(), bomb.getSize());

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    writeWithTruncations(recordings, "float32.wav", recordingIn(wav, 32, 48000.0));
    writeWithTruncations(recordings, "pcm16.wav", recordingIn(wav, 16, 44100.0));
    writeWithTruncations(recordings, "pcm24.aiff", recordingIn(aiff, 24, 96000.0));
    writeWithTruncations(recordings, "pcm16.flac", recordingIn(flac, 16, 48000.0));
    writeWithTruncations(recordings, "pcm24.flac", recordingIn(flac, 24, 44100.0));

    // The default state has to be saved before the parameter changes below, since both seeds come
    // from the same processor.
    auto& processor = fuzzProcessor();
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    writeWithTruncations(states, "default-state", state);

    // setValueNotifyingHost expects the normalised range from 0 to 1, hence the conversion of the
    // plain value 80.
    if (auto* smoothing = processor.valueTreeState.getParameter("smoothing"))
        smoothing->setValueNotifyingHost(smoothing->convertTo0to1(80.0f));
    juce::MemoryBlock changed;
    processor.getStateInformation(changed);
    write(states, "smoothing-80", changed.getData(), changed.getSize());

    return 0;
}
