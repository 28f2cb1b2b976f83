// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <thread>

// Generated devices played into a plug-in the way a DAW plays a track: the device's input on
// the sidechain (X), its return on the main input (Y), block after block from an audio thread
// of its own at the pace of real audio.
namespace played_devices
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Writes the next n samples of the device's input (x) and of its return (y).
using Device = std::function<void(double* x, double* y, int n)>;

// A 0.8-peak tone of `hz` through tanh(2.2 x), returned `delay` samples late (any real number:
// the return is computed from the tone's formula).
Device delayedSoftClipOnTone(double hz, double delay);
// The tone through a compressor (tanh, then gain 1 / (1 + 4 envelope), 5 ms attack, 100 ms
// release): no delay, but a gain that follows the level.
Device compressorOnTone(double hz);
// Noise low-passed twice at 2 kHz (broadband like music) through tanh(2.2 x), `delay` whole
// samples late.
Device delayedSoftClipOnMusic(int delay);
// The tone through tanh(2.2 x) and then a first-order high-pass at cornerHz: an interface's
// DC blocker, which turns the return's low harmonics.
Device softClipBeforeADcBlocker(double hz, double cornerHz);

// Plays the device into the processor (prepared mono, with a mono sidechain) until stopped or
// destroyed. processBlock runs on this player's thread only.
class Player
{
public:
    Player(juce::AudioProcessor& processor, Device device);
    ~Player();

    void stop();
    // Samples played so far.
    juce::int64 played() const noexcept { return samplesPlayed.load(); }

private:
    void run();

    juce::AudioProcessor& processor;
    Device device;
    std::atomic<bool> running { true };
    std::atomic<juce::int64> samplesPlayed { 0 };
    std::thread thread;
};

// Mono main input and output with a mono sidechain, prepared at sampleRate / blockSize.
bool prepareMonoWithSidechain(juce::AudioProcessor& processor);
} // namespace played_devices
