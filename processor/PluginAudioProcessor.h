// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/PresetLibrary.h"
#include "processor/CaptureRingBuffer.h"
#include "processor/PairHistory.h"
#include "processor/ProbeHistory.h"
#include "processor/PublishedMeasurement.h"
#include "processor/TransferFunctionTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The plug-in: passes its main input through untouched, captures (sidechain, main) sample
// pairs for the measurement, and owns the transfer curve the editor shows and exports.
//
// Threads: processBlock runs on the audio thread; everything else on the message thread,
// except the one refit worker, which shares only the liveness flag with the processor.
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

    // True once the ring holds at least the selected "Capture Length" of pairs.
    bool isCaptureComplete() const;

    // Snapshots the whole ring and the history, then refits from the snapshot.
    void captureAndRefit();

    // Estimates the curve from the snapshot on a worker thread; a request made while one
    // runs is queued as a single re-run. Does nothing before the first capture.
    void refitTransferFunction();

    // True from the start of a refit until its result is applied; false at once when the
    // worker thread could not be started.
    bool isRefitRunning() const noexcept { return refitInProgress.load(); }
    // A request made while a refit runs, waiting for it (message thread).
    bool isRefitQueued() const noexcept { return refitPending; }
    // A capture has been taken since the plug-in was created (message thread).
    bool hasCapture() const noexcept { return !captureX.empty(); }

    // "Compensate Filters": refits measure the curve between the filters found around it: over
    // the whole band when the history held the probe's band section at the freeze, otherwise on
    // the steady tone. Kept in the saved state; off unless set.
    bool compensatesFilters() const;
    void setCompensatesFilters(bool on);

    // Publishes the last refit's curve smoothed anew, placed as that refit placed it.
    void resmoothFittedCurve(int smoothing);

    // The curve published last and what it was measured from; null before the first refit that
    // gave one (message thread). A restored preset leaves it as it is.
    std::shared_ptr<const PublishedMeasurement> publishedMeasurement() const noexcept { return published; }

    // The newest `count` captured pairs, oldest first (any thread but the audio thread; see
    // CaptureRingBuffer::readLatest).
    void readLatestPairs(double* x, double* y, int count) noexcept;
    // Pairs captured since the last prepareToPlay.
    std::int64_t pairsCaptured() const noexcept;
    // True when the last block delivered a usable sidechain channel.
    bool isSidechainConnected() const noexcept { return sidechainConnected.load(std::memory_order_relaxed); }

    // The current table as a preset file image (empty on failure).
    void createPresetData(juce::MemoryBlock& destData);

    // Loads the table of a preset file image; anything that is not a valid preset is ignored.
    void restoreTransferFunction(const void* data, int size);

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState valueTreeState;
    CaptureRingBuffer captureBuffer;
    TransferFunctionTable transferFunction;

    // Installed by the editor; a copy is posted to the message thread after every table write.
    std::function<void()> onTransferFunctionChanged;

    // True when the last block delivered a usable sidechain channel.
    std::atomic<bool> sidechainConnected { false };

    std::unique_ptr<PresetLibrary> presetLibrary;

private:
    bool applyBusLayouts(const BusesLayout& layouts) override;
    // The layout as it would be applied: a switched-off sidechain that the layout switches on
    // takes the main input's channel set.
    BusesLayout withSidechainInStep(const BusesLayout& layouts) const;
    // Mono or stereo main buses, equal in and out; a sidechain with channels equals the main input.
    static bool followsLayoutRules(const BusesLayout& layouts);

    // Copies the first 16384 bins into the table and posts the change notification.
    void writeSmoothedBinsToTransferFunction(const std::vector<double>& bins);
    void notifyTransferFunctionChanged();
    void publish(std::shared_ptr<const PublishedMeasurement> measurement);
    template <typename Sample> void captureBlock(const juce::AudioBuffer<Sample>& buffer) noexcept;
    void pushPairs(const double* x, const double* y, int numSamples) noexcept;
    void pushPairs(const float* x, const float* y, int numSamples) noexcept;

    // Float hosts: X and Y converted to double, conversionChunk samples at a time.
    static constexpr int conversionChunk = 1024;
    juce::AudioBuffer<double> doublePrecisionBuffer;

    std::vector<double> captureX;
    std::vector<double> captureY;
    std::size_t capturedPairs = 0; // of captureX and captureY really captured: the newest ones
    // Seconds of pairs, for the probe's band section; sized for the rate in prepareToPlay.
    PairHistory pairHistory;
    std::shared_ptr<const FrozenHistory> capturedHistory; // taken with captureX and captureY
    std::shared_ptr<const PublishedMeasurement> published;
    std::thread refitThread;
    std::atomic<bool> refitInProgress { false };
    bool refitPending = false;
    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>>(true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginAudioProcessor)
};
