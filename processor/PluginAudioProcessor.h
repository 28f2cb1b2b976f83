// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/CaptureRingBuffer.h"
#include "processor/TransferFunctionTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The plug-in: passes its main input through untouched, captures (sidechain, main) sample
// pairs for the measurement, and owns the transfer curve the editor shows and exports.
class PluginAudioProcessor : public juce::AudioProcessor
{
public:
    PluginAudioProcessor();
    ~PluginAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState valueTreeState;
    CaptureRingBuffer captureBuffer;
    TransferFunctionTable transferFunction;

    // Installed by the editor; a copy is posted to the message thread after every table write.
    std::function<void()> onTransferFunctionChanged;

    // True when the last block delivered a usable sidechain channel.
    std::atomic<bool> sidechainConnected { false };

private:
    void growDoubleBuffer(int numChannels, int numSamples);

    juce::AudioBuffer<double> doublePrecisionBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginAudioProcessor)
};
