// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GeneratedChains.h"
#include "analysis/Probe.h"
#include "processor/PluginAudioProcessor.h"

#include <algorithm>
#include <vector>

namespace editor_test
{
// The probe played through gear whose tone stack after the curve the tone alone cannot explain:
// a tube-like curve between coupling high-passes, 37.25 samples late. X is the probe, Y its
// return up to the end of the returned probe.
struct ProbeThroughGear
{
    static constexpr double rate = 48000.0;
    static constexpr float delay = 37.25f;
    std::vector<double> x = analysis::Probe(rate, analysis::newestProbeEdition).generate();
    std::vector<double> y;

    ProbeThroughGear()
    {
        chains::Chain gear;
        gear.before = { { 1, 12.0 } };
        gear.after = { { 1, 25.0 } };
        gear.shapeAfter = chains::toneStack(rate);
        gear.delay = delay;
        y = chains::play(x, chains::staticCurve(chains::tubeLike), gear, rate, x.size() + 37);
    }

    // Prepares the processor and plays X and Y through processBlock as a host does, in blocks of 512.
    void playInto(PluginAudioProcessor& processor) const { play(processor, x, y); }

    // The same for any X and Y (a take): Y as long as it is, X as far as it reaches.
    static void play(PluginAudioProcessor& processor, const std::vector<double>& x, const std::vector<double>& y)
    {
        constexpr int block = 512;
        processor.setRateAndBufferSizeDetails(rate, block);
        processor.prepareToPlay(rate, block);
        juce::AudioBuffer<double> buffer(processor.getTotalNumInputChannels(), block);
        const int main = processor.getChannelIndexInProcessBlockBuffer(true, 0, 0);
        const int sidechain = processor.getChannelIndexInProcessBlockBuffer(true, 1, 0);
        juce::MidiBuffer midi;
        for (size_t done = 0; done < y.size(); done += block)
        {
            const int n = static_cast<int>(std::min<size_t>(block, y.size() - done));
            buffer.setSize(buffer.getNumChannels(), n, false, false, true);
            buffer.clear();
            std::copy_n(y.data() + done, n, buffer.getWritePointer(main));
            if (done < x.size())
                std::copy_n(x.data() + done, std::min<size_t>(static_cast<size_t>(n), x.size() - done),
                            buffer.getWritePointer(sidechain));
            processor.processBlock(buffer, midi);
        }
    }
};
} // namespace editor_test
