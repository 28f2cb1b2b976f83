// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the capture path per sample, next to the least any capture must do: copying the
// same X/Y samples into two arrays.
#include "processor/PluginAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int blockSize = 512;
constexpr int channels = 4; // stereo main + stereo sidechain

template <typename Sample> juce::AudioBuffer<Sample> signalBlock()
{
    juce::AudioBuffer<Sample> buffer(channels, blockSize);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample(c, i, static_cast<Sample>(std::sin(0.01 * i + c)));
    return buffer;
}

std::unique_ptr<PluginAudioProcessor> stereoProcessorWithSidechain()
{
    auto processor = std::make_unique<PluginAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
    layout.outputBuses = { juce::AudioChannelSet::stereo() };
    processor->setBusesLayout(layout);
    processor->prepareToPlay(48000.0, blockSize);
    return processor;
}

template <typename Sample> void processBlockCapture(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = stereoProcessorWithSidechain();
    auto buffer = signalBlock<Sample>();
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor->processBlock(buffer, midi);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

// The floor: X and Y copied into a ring of the same size, with the same wrap-around.
void copyIntoTwoArrays(benchmark::State& state)
{
    const auto buffer = signalBlock<double>();
    const auto ringSize = static_cast<size_t>(CaptureRingBuffer::defaultCapacity);
    std::vector<double> ringX(ringSize), ringY(ringSize);
    size_t writeIndex = 0;
    for (auto _ : state)
    {
        std::copy_n(buffer.getReadPointer(2), blockSize, ringX.begin() + static_cast<long>(writeIndex));
        std::copy_n(buffer.getReadPointer(0), blockSize, ringY.begin() + static_cast<long>(writeIndex));
        writeIndex = (writeIndex + blockSize) % ringX.size();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
} // namespace

BENCHMARK(copyIntoTwoArrays);
BENCHMARK_TEMPLATE(processBlockCapture, double);
BENCHMARK_TEMPLATE(processBlockCapture, float);

BENCHMARK_MAIN();
