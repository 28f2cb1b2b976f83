// SPDX-License-Identifier: GPL-3.0-or-later
// The window's background analysis, off the audio and message threads: one look of the
// alignment watch at the pairs it is handed (twice a second while live), and the judgement of
// a frozen curve (once per published curve). For the watch, audio_cpu is the share of one core
// it takes while live: the time of a look times the looks per second of audio. Last, the
// processor's block time alone and while the watch looks without pause on another thread, in
// one program so that both run the same machine code at the same addresses.
#include "editor/FrozenCurveVerdict.h"
#include "editor/LiveAlignmentWatch.h"
#include "estimation/TransferEstimator.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/PluginParameters.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr double looksPerSecond = 1000.0 / LiveAlignmentWatch::intervalMs;

struct Pairs
{
    std::vector<double> x, y;
};

enum class Material
{
    alignedTone,
    delayedTone,
    compressedTone,
    delayedMusic
};

Pairs play(Material material, size_t count)
{
    Pairs p { std::vector<double>(count), std::vector<double>(count) };
    const double step = 2.0 * M_PI * 187.0 / rate;
    std::mt19937_64 random(3);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double a = std::exp(-2.0 * M_PI * 2000.0 / rate);
    double s1 = 0.0, s2 = 0.0, envelope = 0.0;
    std::vector<double> music(count + 700);
    for (double& v : music)
    {
        s1 = a * s1 + (1.0 - a) * gauss(random);
        s2 = a * s2 + (1.0 - a) * s1;
        v = 0.75 * s2;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const auto n = static_cast<double>(i);
        switch (material)
        {
        case Material::alignedTone:
            p.x[i] = 0.8 * std::sin(step * n);
            p.y[i] = std::tanh(2.2 * p.x[i]);
            break;
        case Material::delayedTone:
            p.x[i] = 0.8 * std::sin(step * n);
            p.y[i] = std::tanh(2.2 * 0.8 * std::sin(step * (n - 37.25)));
            break;
        case Material::compressedTone:
        {
            p.x[i] = 0.8 * std::sin(step * n);
            const double v = std::tanh(2.2 * p.x[i]);
            envelope += (std::abs(v) > envelope ? 0.004 : 0.0002) * (std::abs(v) - envelope);
            p.y[i] = v / (1.0 + 4.0 * envelope);
            break;
        }
        case Material::delayedMusic:
            p.x[i] = music[i + 700];
            p.y[i] = std::tanh(2.2 * music[i]);
            break;
        }
    }
    return p;
}

void watchLook(benchmark::State& state)
{
    const auto pairs = play(static_cast<Material>(state.range(0)), LiveAlignmentWatch::handedPairs);
    for (auto _ : state)
        benchmark::DoNotOptimize(lookForMisalignment(pairs.x, pairs.y, 0.0, 0.0));
    state.counters["audio_cpu"] = benchmark::Counter(static_cast<double>(state.iterations()) / looksPerSecond,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void frozenVerdict(benchmark::State& state)
{
    const auto length = captureLengthSamples[static_cast<size_t>(state.range(0))];
    const auto pairs = play(Material::alignedTone, static_cast<size_t>(kLongestCaptureSamples));
    // What the refit publishes: the newest pairs prepared once and fitted.
    analysis::PreparationSettings settings;
    settings.length = length;
    auto capture = analysis::prepareCapture(pairs.x, pairs.y, settings);
    auto fit = analysis::fitCurve(*capture, EstimationMethod::Mean, 50);
    FrozenCurve curve;
    curve.measurement = std::make_shared<const PublishedMeasurement>(PublishedMeasurement {
        std::make_shared<const analysis::PreparedCapture>(std::move(*capture)), std::move(*fit), rate });
    for (auto _ : state)
        benchmark::DoNotOptimize(judgeFrozenCurve(curve));
}
// A stereo block with a stereo sidechain, as ProcessBlockBenchmark plays it.
void processBlock(benchmark::State& state)
{
    const bool watching = state.range(0) != 0;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
    layout.outputBuses = { juce::AudioChannelSet::stereo() };
    processor.setBusesLayout(layout);
    constexpr int blockSize = 512;
    processor.prepareToPlay(rate, blockSize);
    juce::AudioBuffer<float> buffer(4, blockSize);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample(c, i, static_cast<float>(std::sin(0.01 * i + c)));
    juce::MidiBuffer midi;

    const auto pairs = play(Material::delayedTone, LiveAlignmentWatch::handedPairs);
    std::atomic<bool> looking { watching };
    std::thread watch(
        [&]
        {
            while (looking.load(std::memory_order_relaxed))
                benchmark::DoNotOptimize(lookForMisalignment(pairs.x, pairs.y, 0.0, 0.0));
        });

    for (auto _ : state)
    {
        processor.processBlock(buffer, midi);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
    looking = false;
    watch.join();
}
} // namespace

BENCHMARK(processBlock)->ArgName("watching")->Arg(0)->Arg(1);
BENCHMARK(watchLook)
    ->ArgName("material")
    ->Arg(static_cast<int>(Material::alignedTone))
    ->Arg(static_cast<int>(Material::delayedTone))
    ->Arg(static_cast<int>(Material::compressedTone))
    ->Arg(static_cast<int>(Material::delayedMusic))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(frozenVerdict)->ArgName("length")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
