// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio_files/AudioFileReader.h"

namespace audio_files
{
// WAV and AIFF through JUCE's readers, with the header's frame count checked against the
// file's size and every read checked for coming back short. Returns null when the file is
// neither format; fails (FileError, one line naming the file) when it is one but damaged.
std::unique_ptr<AudioFileReader::Decoder> openPcmDecoder(const juce::File& file);

// FLAC through libFLAC, whose errors JUCE's reader would hide: a frame that does not decode
// or a stream that ends before its stated length is an error here. Returns null when the file
// is not FLAC; fails when it is but its stream information is missing or damaged.
std::unique_ptr<AudioFileReader::Decoder> openFlacDecoder(const juce::File& file);
// 64-bit float WAV, which JUCE's WAV reader does not read. Returns null for any other file;
// fails when its header claims more frames than the file holds.
std::unique_ptr<AudioFileReader::Decoder> openFloat64WavDecoder(const juce::File& file);
} // namespace audio_files
