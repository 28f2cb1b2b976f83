// SPDX-License-Identifier: GPL-3.0-or-later
// Recording files from disk as varenne-probe reads them: the header and chunk checks, JUCE's
// WAV and AIFF readers behind them, libFLAC, and the reads a measurement makes (its newest
// frames, and the start of the file where a probe's marker would be).
#include "analysis/LatencyDetection.h"
#include "audio_files/AudioFileReader.h"
#include "audio_files/FileError.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// Inputs are read from a real file, the only thing the tool reads.
const juce::File& scratchFile()
{
    static const juce::TemporaryFile file(".recording");
    return file.getFile();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!scratchFile().replaceWithData(data, size))
        fuzzFailure("cannot write the scratch file");
    try
    {
        audio_files::AudioFileReader reader(scratchFile());
        const auto length = reader.getLength();
        if (length <= 0 || reader.getNumChannels() <= 0 || !(reader.getSampleRate() > 0.0))
            fuzzFailure("an opened file must hold audio");

        const auto newest = juce::jmin<juce::int64>(length, analysis::delayAnalysisWindow);
        const auto channels = reader.read(length - newest, newest);
        if (channels.size() != static_cast<size_t>(reader.getNumChannels()) ||
            channels.front().size() != static_cast<size_t>(newest))
            fuzzFailure("a read must deliver every frame asked for or fail");
        reader.read(0, juce::jmin<juce::int64>(length, 4096), audio_files::AudioFileReader::NonFinite::keep);
    }
    catch (const audio_files::FileError& e)
    {
        if (std::string(e.what()).find('\n') != std::string::npos)
            fuzzFailure("a failure must be one line");
    }
    return 0;
}
