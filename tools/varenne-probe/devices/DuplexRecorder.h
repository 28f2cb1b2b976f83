// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varenne_cli
{
// Plays a signal on one output channel and records one input channel in the same audio
// callback, so that the recording is locked to the signal sample for sample: from the first
// block after arm(), block n's output holds signal[n ..] while its input is stored at the same
// place. Everything is allocated up front; the callback only copies and updates atomics.
//
// The callback also marks where the take lies in the stream, so that only what happens between
// the signal's first sample and the recording's last counts against the take: the block the
// signal starts in and the block that fills the recording, each with the frames seen before it,
// the device's clock and the dropouts (xruns) the device had reported.
class DuplexRecorder final : public juce::AudioIODeviceCallback
{
public:
    // Where the played and the recorded channel sit among a callback's channel arrays, asked
    // again whenever the device (re)starts; -1 when the channel is not there.
    using ChannelSlots = std::function<std::pair<int, int>(juce::AudioIODevice&)>; // input, output
    // A frame counter of the device's own that runs on whether or not the callback is called
    // (JACK's frame time), read in the callback; it may wrap around.
    using StreamClock = std::function<uint32_t()>;

    // Records `length` samples (at least the signal's length; after the signal it plays silence).
    DuplexRecorder(std::vector<float> signal, size_t length, ChannelSlots slots, StreamClock clock = {});

    void arm() noexcept { armed.store(true); }
    bool isFinished() const noexcept { return finished.load(); }
    size_t framesRecorded() const noexcept { return position.load(); }
    size_t length() const noexcept { return recorded.size(); }
    // Every frame of every callback since construction, armed or not.
    uint64_t framesSeen() const noexcept { return seen.load(); }
    // Blocks in a row, up to now, that held both channels while the device reported no dropout.
    uint64_t completeBlocks() const noexcept { return complete.load(); }

    struct Mark
    {
        uint64_t framesSeen = 0; // before the block
        uint32_t clock = 0;      // the stream clock in the block; 0 without one
        int xruns = 0;           // the device's count of dropouts as the block ran
    };
    // The block the signal starts in, once it ran.
    std::optional<Mark> takeStart() const noexcept;
    // The block that filled the recording, once it ran.
    std::optional<Mark> takeEnd() const noexcept;
    // While armed and before the end: a block lacked a channel, the device stopped, or it
    // reported an error.
    bool lostChannel() const noexcept { return lost.load(); }
    bool stoppedEarly() const noexcept { return stopped.load(); }
    bool reportedError() const noexcept { return error.load(); }

    // The recording; complete once isFinished().
    const std::vector<float>& recording() const noexcept { return recorded; }

    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError(const juce::String& message) override;

private:
    bool isTaking() const noexcept { return armed.load() && !finished.load(); }

    Mark markHere(uint64_t framesBefore, int xruns) const noexcept;

    const std::vector<float> signal;
    std::vector<float> recorded;
    const ChannelSlots slots;
    const StreamClock clock;
    std::atomic<juce::AudioIODevice*> device { nullptr };
    std::atomic<int> inputSlot { -1 };
    std::atomic<int> outputSlot { -1 };
    int lastXRuns = 0; // the callback's own
    // Written by the callback before `started` and `finished` are set, read only after.
    Mark start;
    Mark end;
    std::atomic<bool> armed { false };
    std::atomic<bool> started { false };
    std::atomic<bool> finished { false };
    std::atomic<bool> lost { false };
    std::atomic<bool> stopped { false };
    std::atomic<bool> error { false };
    std::atomic<size_t> position { 0 };
    std::atomic<uint64_t> seen { 0 };
    std::atomic<uint64_t> complete { 0 };
};
} // namespace varenne_cli
