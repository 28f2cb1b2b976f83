// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace varenne_cli
{
// The audio back-ends a capture can play and record through.
enum class AudioApi
{
    jack,
    alsa
};

const char* audioApiName(AudioApi api);

// JUCE's device type for the back-end; fails when this build lacks it.
std::unique_ptr<juce::AudioIODeviceType> createAudioDeviceType(AudioApi api);
} // namespace varenne_cli
