// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DuplexRecorder.h"

#include <algorithm>

namespace varenne_cli
{
// Copies the signal out and the input in, block by block, while other threads follow through
// atomics. audioDeviceAboutToStart sets the channel slots, arm() opens the take, and the callback
// then moves position forward until the recording is full. The two marks are plain structs,
// published by release stores of started and finished and read after acquire loads. The recording
// is made at least as long as the signal; its initialiser reads the signal member, so signal must
// stay declared before recorded.
DuplexRecorder::DuplexRecorder(std::vector<float> signalToPlay, size_t recordLength, ChannelSlots channelSlots,
                               StreamClock streamClock)
    : signal(std::move(signalToPlay)), recorded(std::max(recordLength, signal.size()), 0.0f),
      slots(std::move(channelSlots)), clock(std::move(streamClock))
{
}

std::optional<DuplexRecorder::Mark> DuplexRecorder::takeStart() const noexcept
{
    return started.load(std::memory_order_acquire) ? std::optional<Mark>(start) : std::nullopt;
}

std::optional<DuplexRecorder::Mark> DuplexRecorder::takeEnd() const noexcept
{
    return finished.load(std::memory_order_acquire) ? std::optional<Mark>(end) : std::nullopt;
}

DuplexRecorder::Mark DuplexRecorder::markHere(uint64_t framesBefore, int xruns) const noexcept
{
    return { framesBefore, clock ? clock() : 0u, xruns };
}

void DuplexRecorder::audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                                      float* const* outputChannelData, int numOutputChannels,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    const auto frames = static_cast<size_t>(std::max(numSamples, 0));
    // Silence goes out first, so each early return below, and the part after the signal's end,
    // leaves no stale samples in the outputs.
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            std::fill_n(outputChannelData[c], frames, 0.0f);
    // Counted before any early return; the value returned is the total before this block, which is
    // what the marks need.
    const uint64_t framesBefore = seen.fetch_add(frames, std::memory_order_relaxed);
    // JACK tells its clients of a dropout on another thread, a moment after it happened: the
    // count can rise in any block.
    const auto* streaming = device.load(std::memory_order_relaxed);
    const int xruns = streaming != nullptr ? streaming->getXRunCount() : 0;
    const bool dropout = xruns != lastXRuns;
    lastXRuns = xruns;

    const int in = inputSlot.load(std::memory_order_relaxed);
    const int out = outputSlot.load(std::memory_order_relaxed);
    const bool haveBoth = in >= 0 && in < numInputChannels && inputChannelData[in] != nullptr && out >= 0 &&
                          out < numOutputChannels && outputChannelData[out] != nullptr;
    if (!haveBoth)
    {
        // The run of complete blocks starts again from zero. Position does not advance either, so
        // during a take this block is missing from the recording, and lost records that.
        complete.store(0, std::memory_order_relaxed);
        if (isTaking())
            lost.store(true);
        return;
    }
    if (dropout)
        complete.store(0, std::memory_order_relaxed);
    else
        complete.fetch_add(1, std::memory_order_relaxed);
    // The run of complete blocks is kept up before this point, so it can be watched before the
    // take is armed.
    if (!armed.load(std::memory_order_acquire) || finished.load(std::memory_order_relaxed))
        return;

    if (!started.load(std::memory_order_relaxed))
    {
        start = markHere(framesBefore, xruns);
        started.store(true, std::memory_order_release);
    }
    const size_t at = position.load(std::memory_order_relaxed);
    // Limits the last block to the space left. With 1000 samples to record, 900 done and a block
    // of 256, count is 100; if the signal has 950 samples, 50 are played and the rest stays
    // silent.
    const size_t count = std::min(frames, recorded.size() - at);
    const float* source = inputChannelData[in];
    float* destination = outputChannelData[out];
    if (at < signal.size())
        std::copy_n(signal.data() + at, std::min(count, signal.size() - at), destination);
    std::copy_n(source, count, recorded.data() + at);
    position.store(at + count, std::memory_order_release);
    if (at + count == recorded.size())
    {
        // The mark must be complete before finished is set, since takeEnd reads it once it sees
        // the flag.
        end = markHere(framesBefore, xruns);
        finished.store(true, std::memory_order_release);
    }
}

void DuplexRecorder::audioDeviceAboutToStart(juce::AudioIODevice* newDevice)
{
    // A null device gives -1 for both slots, so blocks then count as lacking a channel.
    const auto [in, out] = newDevice != nullptr ? slots(*newDevice) : std::pair<int, int> { -1, -1 };
    inputSlot.store(in);
    outputSlot.store(out);
    // Set before the callback runs with this device, which then keeps it.
    lastXRuns = newDevice != nullptr ? newDevice->getXRunCount() : 0;
    device.store(newDevice);
    complete.store(0);
}

void DuplexRecorder::audioDeviceStopped()
{
    // Stopping before arming or after the recording is full is normal and leaves the flag alone.
    if (isTaking())
        stopped.store(true);
}

void DuplexRecorder::audioDeviceError(const juce::String&)
{
    if (isTaking())
        error.store(true);
}
} // namespace varenne_cli
