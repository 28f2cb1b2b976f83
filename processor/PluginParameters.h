// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace ParameterIds
{
inline constexpr const char* scaleX = "scaleX";
inline constexpr const char* scaleY = "scaleY";
inline constexpr const char* latencyX = "latencyX";
inline constexpr const char* latencyY = "latencyY";
inline constexpr const char* smoothing = "smoothing";
inline constexpr const char* captureAlgorithm = "captureAlgorithm";
inline constexpr const char* captureLength = "captureLength";
} // namespace ParameterIds

// Samples per "Capture Length" choice: "16k", "32k", "64k", "128k".
inline constexpr std::array<int, 4> captureLengthSamples { 16384, 32768, 65536, 131072 };

// The seven host-automatable parameters, in the order the host lists them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// A choice parameter's raw value as an index: rounded to nearest, clamped to the choices.
int choiceIndexFromRaw(float rawValue, int numChoices) noexcept;
