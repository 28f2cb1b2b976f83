// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayedDevices.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace played_devices
{
namespace
{
// Test signals are built as closures that fill one block of device input x and device return y,
// keeping their sample counter, envelope or filter memory between calls so that consecutive blocks
// join without a jump. A Player's thread pulls blocks from such a closure, puts y on the main
// input and x on the sidechain, and hands them to processBlock at real-time pace. The processor
// has to be prepared before a Player is constructed, because its thread starts processing at once,
// and has to outlive it.
constexpr double peak = 0.8;

double softClip(double x)
{
    return std::tanh(2.2 * x);
}

// Radians per sample: 187 Hz at 48000 Hz gives about 0.0245.
double phaseStep(double hz)
{
    return 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
}
} // namespace

Device delayedSoftClipOnTone(double hz, double delay)
{
    return [step = phaseStep(hz), delay, n = juce::int64 { 0 }](double* x, double* y, int count) mutable
    {
        for (int i = 0; i < count; ++i, ++n)
        {
            const auto t = static_cast<double>(n);
            x[i] = peak * std::sin(step * t);
            // The delay shifts the sine's argument, not a buffer index, so 37.25 samples needs no
            // interpolation and the return is already in full swing at n = 0.
            y[i] = softClip(peak * std::sin(step * (t - delay)));
        }
    };
}

Device compressorOnTone(double hz)
{
    // One-pole coefficients for time constants of 240 and 4800 samples: about 0.0042 per sample
    // rising and 0.0002 falling.
    const double attack = 1.0 - std::exp(-1.0 / (0.005 * sampleRate));
    const double release = 1.0 - std::exp(-1.0 / (0.1 * sampleRate));
    return [step = phaseStep(hz), attack, release, envelope = 0.0, n = juce::int64 { 0 }](double* x, double* y,
                                                                                          int count) mutable
    {
        for (int i = 0; i < count; ++i, ++n)
        {
            x[i] = peak * std::sin(step * static_cast<double>(n));
            const double v = softClip(x[i]);
            // The envelope follows the clipped level before the gain is applied; at 0.5 the gain
            // is 1 / (1 + 2), a third.
            envelope += (std::abs(v) > envelope ? attack : release) * (std::abs(v) - envelope);
            y[i] = v / (1.0 + 4.0 * envelope);
        }
    };
}

Device delayedSoftClipOnMusic(int delay)
{
    struct State
    {
        std::mt19937_64 random { 11 };
        std::normal_distribution<double> gauss { 0.0, 1.0 };
        double a = std::exp(-2.0 * juce::MathConstants<double>::pi * 2000.0 / sampleRate);
        double s1 = 0.0, s2 = 0.0;
        std::vector<double> history;
        size_t write = 0;
    };
    // Shared because the closure is stored in a std::function, which may be copied: copies
    // continue one noise stream and one history. The fixed seed repeats the same noise on each
    // run.
    auto state = std::make_shared<State>();
    state->history.assign(static_cast<size_t>(delay) + 1, 0.0);
    return [state](double* x, double* y, int count)
    {
        auto& s = *state;
        for (int i = 0; i < count; ++i)
        {
            s.s1 = s.a * s.s1 + (1.0 - s.a) * s.gauss(s.random);
            s.s2 = s.a * s.s2 + (1.0 - s.a) * s.s1;
            // About 0.2 RMS, peaks near 0.9.
            x[i] = 0.75 * s.s2;
            s.history[s.write] = x[i];
            // With `delay` + 1 slots, the slot after the newest is the oldest. For a delay of 2,
            // sample 2 goes into slot 2, the index wraps to 0, and slot 0 holds sample 0. A delay
            // of 0 has one slot and reads back the sample just written; until the history fills,
            // the return is zero.
            s.write = (s.write + 1) % s.history.size();
            y[i] = softClip(s.history[s.write]); // the oldest: `delay` samples ago
        }
    };
}

Device softClipBeforeADcBlocker(double hz, double cornerHz)
{
    // Bilinear first-order high-pass.
    const double k = std::tan(juce::MathConstants<double>::pi * cornerHz / sampleRate);
    const double b0 = 1.0 / (1.0 + k);
    const double a1 = (1.0 - k) / (1.0 + k);
    return [step = phaseStep(hz), b0, a1, lastIn = 0.0, lastOut = 0.0, n = juce::int64 { 0 }](double* x, double* y,
                                                                                              int count) mutable
    {
        for (int i = 0; i < count; ++i, ++n)
        {
            x[i] = peak * std::sin(step * static_cast<double>(n));
            const double v = softClip(x[i]);
            // A constant v makes the difference zero, so the output decays by a1 per sample
            // towards zero. lastIn must still hold the previous sample here, hence its update
            // afterwards.
            lastOut = b0 * (v - lastIn) + a1 * lastOut;
            lastIn = v;
            y[i] = lastOut;
        }
    };
}

// The bus order fixes the roles run() looks up: input bus 0 is main, bus 1 the sidechain. A
// refused layout returns false before anything is prepared.
bool prepareMonoWithSidechain(juce::AudioProcessor& processor)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::mono());
    if (!processor.setBusesLayout(layout))
        return false;
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    return true;
}

Player::Player(juce::AudioProcessor& p, Device d) : processor(p), device(std::move(d))
{
    thread = std::thread([this] { run(); });
}

Player::~Player()
{
    stop();
}

void Player::stop()
{
    // The loop sees the flag once its current block and sleep are over, so joining takes about a
    // block. After it returns, this player makes no more processBlock calls. The joinable check
    // lets the destructor follow an explicit stop().
    running = false;
    if (thread.joinable())
        thread.join();
}

void Player::run()
{
    const int mainChannel = processor.getChannelIndexInProcessBlockBuffer(true, 0, 0);
    const int sidechainChannel = processor.getChannelIndexInProcessBlockBuffer(true, 1, 0);
    juce::AudioBuffer<float> block(processor.getTotalNumInputChannels(), blockSize);
    std::vector<double> x(blockSize), y(blockSize);
    juce::MidiBuffer midi;

    const auto blockDuration = std::chrono::duration<double>(blockSize / sampleRate);
    auto next = std::chrono::steady_clock::now();
    while (running)
    {
        device(x.data(), y.data(), blockSize);
        // The processor writes its output into this same buffer, so the last block's result is
        // wiped before new input goes in.
        block.clear();
        for (int i = 0; i < blockSize; ++i)
        {
            block.setSample(mainChannel, i, static_cast<float>(y[static_cast<size_t>(i)]));
            block.setSample(sidechainChannel, i, static_cast<float>(x[static_cast<size_t>(i)]));
        }
        processor.processBlock(block, midi);
        samplesPlayed += blockSize;

        // Deadlines advance by 512 / 48000 s, about 10.7 ms, from the previous deadline and not
        // from now, so a late block is caught up and the average pace holds.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockDuration);
        std::this_thread::sleep_until(next);
    }
}
} // namespace played_devices
