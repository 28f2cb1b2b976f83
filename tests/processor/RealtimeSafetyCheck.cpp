// SPDX-License-Identifier: GPL-3.0-or-later
// Runs processBlock inside RealtimeSanitizer's real-time context: any allocation, lock or
// blocking system call made there aborts the process with a report.
//
//   realtime_safety_check            every processBlock path; exits 0 when all are clean
//   realtime_safety_check --violate  allocates inside the context; must be reported
#include "processor/PluginAudioProcessor.h"

#include <cstdio>
#include <cstring>
#include <memory>

extern "C"
{
    void __rtsan_init();
    void __rtsan_realtime_enter();
    void __rtsan_realtime_exit();
}

namespace
{
using Set = juce::AudioChannelSet;

struct RealtimeScope
{
    RealtimeScope() { __rtsan_realtime_enter(); }
    ~RealtimeScope() { __rtsan_realtime_exit(); }
};

template <typename Sample> void runBlocks(PluginAudioProcessor& processor, int channels, int samples)
{
    // Buffers and MIDI are the host's: made before entering the audio callback.
    juce::AudioBuffer<Sample> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, static_cast<Sample>(0.001 * (i + c)));
    juce::MidiBuffer midi;

    const RealtimeScope audioThread;
    for (int block = 0; block < 50; ++block)
        processor.processBlock(buffer, midi);
}

int checkEveryPath()
{
    constexpr int blockSize = 512;
    for (const auto& sidechain : { Set::stereo(), Set::disabled() })
    {
        auto processor = std::make_unique<PluginAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = { Set::stereo(), sidechain };
        layout.outputBuses = { Set::stereo() };
        if (!processor->setBusesLayout(layout))
            return 2;
        processor->prepareToPlay(48000.0, blockSize);

        const int channels = sidechain.size() > 0 ? 4 : 2;
        runBlocks<double>(*processor, channels, blockSize);
        runBlocks<float>(*processor, channels, blockSize);
        runBlocks<float>(*processor, channels, blockSize / 2);
        runBlocks<float>(*processor, channels, 8 * blockSize); // more than the host announced
        runBlocks<double>(*processor, channels, 8 * blockSize);
        runBlocks<double>(*processor, channels, 0);
    }
    std::puts("processBlock made no allocation, lock or blocking call");
    return 0;
}

int violateOnPurpose()
{
    const RealtimeScope audioThread;
    auto* leaked = new std::vector<double>(1024);
    std::printf("allocated %zu doubles unnoticed\n", leaked->size());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    __rtsan_init();
    const juce::ScopedJuceInitialiser_GUI juce;
    if (argc > 1 && std::strcmp(argv[1], "--violate") == 0)
        return violateOnPurpose();
    return checkEveryPath();
}
