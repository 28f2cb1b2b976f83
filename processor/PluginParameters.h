// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "estimation/CaptureLimits.h"
#include "estimation/EstimationMethod.h"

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

// The methods of the "Capture Algorithm" choices, in the parameter's order: saved states hold
// the choice index, so the order stays.
inline constexpr std::array<EstimationMethod, 2> captureAlgorithmChoices { EstimationMethod::Odr,
                                                                           EstimationMethod::Mean };

// The method of a "Capture Algorithm" choice index (clamped to the choices).
EstimationMethod methodOfCaptureAlgorithmChoice(int choiceIndex) noexcept;

// The "Capture Algorithm" choice index of a method.
int captureAlgorithmChoiceOf(EstimationMethod method) noexcept;

// The seven host-automatable parameters, in the order the host lists them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// A choice parameter's raw value as an index: rounded to nearest, clamped to the choices.
int choiceIndexFromRaw(float rawValue, int numChoices) noexcept;
