// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/AudioApi.h"

#include "CliError.h"

namespace varenne_cli
{
// Maps each audio back-end to its display name and to JUCE's device type for it. Both functions
// test for jack and treat anything else as ALSA, so a new AudioApi value needs a branch in each.
const char* audioApiName(AudioApi api)
{
    return api == AudioApi::jack ? "JACK" : "ALSA";
}

std::unique_ptr<juce::AudioIODeviceType> createAudioDeviceType(AudioApi api)
{
    std::unique_ptr<juce::AudioIODeviceType> type(api == AudioApi::jack
                                                      ? juce::AudioIODeviceType::createAudioIODeviceType_JACK()
                                                      : juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    // JUCE returns null for a back-end that was not compiled in.
    if (type == nullptr)
        fail(juce::String("this build of the tool has no ") + audioApiName(api) + " support");
    return type;
}
} // namespace varenne_cli
