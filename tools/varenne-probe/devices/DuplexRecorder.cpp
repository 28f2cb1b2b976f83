// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DuplexRecorder.h"

#include <algorithm>

namespace varenne_cli
{
DuplexRecorder::DuplexRecorder(std::vector<float> signalToPlay, size_t recordLength, ChannelSlots channelSlots)
    : signal(std::move(signalToPlay)), recorded(std::max(recordLength, signal.size()), 0.0f),
      slots(std::move(channelSlots))
{
}

void DuplexRecorder::audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                                      float* const* outputChannelData, int numOutputChannels,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    const auto frames = static_cast<size_t>(std::max(numSamples, 0));
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            std::fill_n(outputChannelData[c], frames, 0.0f);
    seen.fetch_add(frames, std::memory_order_relaxed);

    const int in = inputSlot.load(std::memory_order_relaxed);
    const int out = outputSlot.load(std::memory_order_relaxed);
    const bool haveBoth = in >= 0 && in < numInputChannels && inputChannelData[in] != nullptr && out >= 0 &&
                          out < numOutputChannels && outputChannelData[out] != nullptr;
    if (!haveBoth)
    {
        complete.store(0, std::memory_order_relaxed);
        if (isTaking())
            lost.store(true);
        return;
    }
    complete.fetch_add(1, std::memory_order_relaxed);
    if (!armed.load(std::memory_order_acquire) || finished.load(std::memory_order_relaxed))
        return;

    const size_t at = position.load(std::memory_order_relaxed);
    const size_t count = std::min(frames, recorded.size() - at);
    const float* source = inputChannelData[in];
    float* destination = outputChannelData[out];
    if (at < signal.size())
        std::copy_n(signal.data() + at, std::min(count, signal.size() - at), destination);
    std::copy_n(source, count, recorded.data() + at);
    position.store(at + count, std::memory_order_release);
    if (at + count == recorded.size())
        finished.store(true, std::memory_order_release);
}

void DuplexRecorder::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    const auto [in, out] = device != nullptr ? slots(*device) : std::pair<int, int> { -1, -1 };
    inputSlot.store(in);
    outputSlot.store(out);
    complete.store(0);
}

void DuplexRecorder::audioDeviceStopped()
{
    if (isTaking())
        stopped.store(true);
}

void DuplexRecorder::audioDeviceError(const juce::String&)
{
    if (isTaking())
        error.store(true);
}
} // namespace varenne_cli
