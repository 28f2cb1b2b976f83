// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/PluginAudioProcessor.h"

#include "analysis/MeasurementPipeline.h"
#include "editor/PluginProcessorEditor.h"
#include "estimation/TransferGrid.h"
#include "presets/ArtistSettings.h"
#include "presets/PresetCodec.h"
#include "presets/PresetFolders.h"
#include "presets/ValueTreeStreamGuard.h"
#include "processor/FilterCompensationSetting.h"
#include "processor/PluginParameters.h"

#include <system_error>

namespace
{
// The table grid every estimate and preset uses.
constexpr int transferTableSize = static_cast<int>(kTransferTableSize);
constexpr int sidechainBus = 1;

// Channel 0 of an input bus as it lies in the block, or nullptr when the bus delivers no
// channel. A host that hands over fewer channels than the layout announces gets nullptr
// rather than a pointer past the block's channel array.
template <typename Sample>
const Sample* firstChannelOfInputBus(const juce::AudioProcessor& processor, const juce::AudioBuffer<Sample>& buffer,
                                     int busIndex) noexcept
{
    if (busIndex >= processor.getBusCount(true) || processor.getChannelCountOfBus(true, busIndex) <= 0)
        return nullptr;

    const int channel = processor.getChannelIndexInProcessBlockBuffer(true, busIndex, 0);
    if (channel < 0 || channel >= buffer.getNumChannels())
        return nullptr;

    return buffer.getReadPointer(channel);
}
} // namespace

PluginAudioProcessor::PluginAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withInput("Sidechain", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState(*this, &undoManager, "PARAMETERS", createParameterLayout()),
      transferFunction(transferTableSize, -1.0, 1.0), doublePrecisionBuffer(2, conversionChunk)
{
    const auto folders = getPresetFolders();
    presetLibrary = std::make_unique<PresetLibrary>(
        folders.sharedFolder, folders.userFolder, "tfunc",
        [this](juce::MemoryBlock& block) { createPresetData(block); },
        [this](const void* data, int size, const juce::File&) { restoreTransferFunction(data, size); },
        [] { return juce::String(); });
}

PluginAudioProcessor::~PluginAudioProcessor()
{
    // A result still queued for the message thread sees the flag and discards itself.
    aliveFlag->store(false);
    if (refitThread.joinable())
        refitThread.join();
}

bool PluginAudioProcessor::isCaptureComplete() const
{
    const int index = choiceIndexFromRaw(valueTreeState.getRawParameterValue(ParameterIds::captureLength)->load(),
                                         static_cast<int>(captureLengthSamples.size()));
    return captureBuffer.totalWritten.load() >= captureLengthSamples[static_cast<size_t>(index)];
}

void PluginAudioProcessor::captureAndRefit()
{
    const auto capacity = static_cast<size_t>(captureBuffer.getCapacity());
    captureX.resize(capacity);
    captureY.resize(capacity);
    // Read first: the copy holds at least these, the older rest of it is zeros.
    capturedPairs = static_cast<size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(capacity),
                                                               std::max<std::int64_t>(0, captureBuffer.totalWritten.load())));
    captureBuffer.readLatest(captureX.data(), captureY.data(), captureBuffer.getCapacity());
    // Only copied here: the probe is looked for in it on the refit's worker.
    auto held = pairHistory.read();
    capturedHistory = held.x.empty() ? nullptr : std::make_shared<const FrozenHistory>(std::move(held), getSampleRate());
    refitTransferFunction();
}

void PluginAudioProcessor::refitTransferFunction()
{
    if (captureX.empty())
        return;

    if (refitInProgress.load())
    {
        refitPending = true;
        return;
    }

    const auto raw = [this](const char* id) { return valueTreeState.getRawParameterValue(id)->load(); };
    const int lengthIndex =
        choiceIndexFromRaw(raw(ParameterIds::captureLength), static_cast<int>(captureLengthSamples.size()));
    analysis::PreparationSettings settings;
    settings.length = captureLengthSamples[static_cast<size_t>(lengthIndex)];
    settings.latencyX = static_cast<double>(raw(ParameterIds::latencyX));
    settings.latencyY = static_cast<double>(raw(ParameterIds::latencyY));
    settings.compensateFilters = compensatesFilters();
    settings.delayBasis = analysis::DelayBasis::given;
    settings.sampleRate = getSampleRate();
    const int smoothing = static_cast<int>(raw(ParameterIds::smoothing));
    const auto method = methodOfCaptureAlgorithmChoice(
        choiceIndexFromRaw(raw(ParameterIds::captureAlgorithm), static_cast<int>(captureAlgorithmChoices.size())));

    // The previous worker has posted its result already and is only returning.
    if (refitThread.joinable())
        refitThread.join();

    refitInProgress.exchange(true);
    refitPending = false;

    try
    {
        refitThread = std::thread(
            [this, alive = aliveFlag, x = captureX, y = captureY, held = capturedPairs, history = capturedHistory,
             settings, smoothing, method, sampleRate = getSampleRate()]
            {
                // The probe's band section, when the history held it, as the tool measures a
                // recording of the probe. Looked for without compensation too: the window then
                // offers it.
                std::optional<analysis::BandSection> band;
                if (history != nullptr)
                    band = history->bandSection(settings.latencyX, settings.latencyY);
                const auto* compensatedOverBand = band && settings.compensateFilters ? &*band : nullptr;
                std::shared_ptr<const PublishedMeasurement> measurement;
                if (auto capture = analysis::prepareCapture(x, y, settings, compensatedOverBand))
                    if (auto fit = analysis::fitCurve(*capture, method, smoothing))
                    {
                        const auto first = static_cast<std::ptrdiff_t>(x.size() - std::min(held, x.size()));
                        auto captured = std::make_shared<CapturedPairs>();
                        captured->x.assign(x.begin() + first, x.end());
                        captured->y.assign(y.begin() + first, y.end());
                        measurement = std::make_shared<const PublishedMeasurement>(PublishedMeasurement {
                            std::make_shared<const analysis::PreparedCapture>(std::move(*capture)), std::move(*fit),
                            sampleRate, std::move(captured), band.has_value() });
                    }
                juce::MessageManager::callAsync(
                    [this, alive, measurement]
                    {
                        if (alive->load())
                        {
                            refitInProgress.exchange(false);
                            publish(measurement);
                        }
                    });
            });
    }
    catch (const std::system_error&)
    {
        // The system would not start a thread: no refit, nothing else changes.
        refitInProgress.exchange(false);
    }
}

void PluginAudioProcessor::publish(std::shared_ptr<const PublishedMeasurement> measurement)
{
    if (measurement != nullptr)
    {
        published = std::move(measurement);
        writeSmoothedBinsToTransferFunction(published->fit.curve);
    }

    if (refitPending)
    {
        refitPending = false;
        refitTransferFunction();
    }
}

void PluginAudioProcessor::resmoothFittedCurve(int smoothing)
{
    if (published == nullptr)
        return;
    auto resmoothed = std::make_shared<PublishedMeasurement>(*published);
    resmoothed->fit = published->fit.resmoothed(smoothing);
    published = std::move(resmoothed);
    writeSmoothedBinsToTransferFunction(published->fit.curve);
}

void PluginAudioProcessor::readLatestPairs(double* x, double* y, int count) noexcept
{
    captureBuffer.readLatest(x, y, count);
}

std::int64_t PluginAudioProcessor::pairsCaptured() const noexcept
{
    return captureBuffer.totalWritten.load();
}

bool PluginAudioProcessor::compensatesFilters() const
{
    return filter_compensation::isOn(valueTreeState.state);
}

void PluginAudioProcessor::setCompensatesFilters(bool on)
{
    filter_compensation::set(valueTreeState.state, on);
}

void PluginAudioProcessor::writeSmoothedBinsToTransferFunction(const std::vector<double>& bins)
{
    const int count = juce::jmin(transferTableSize, transferFunction.getSize(), static_cast<int>(bins.size()));
    for (int i = 0; i < count; ++i)
        transferFunction.setValue(i, bins[static_cast<size_t>(i)]);
    notifyTransferFunctionChanged();
}

void PluginAudioProcessor::notifyTransferFunctionChanged()
{
    // The handler runs later, after the whole table is written; it reads the table itself.
    // The posted copy is made here: JUCE 8's callAsync moves from the function it is given.
    if (onTransferFunctionChanged)
        juce::MessageManager::callAsync(std::function<void()>(onTransferFunctionChanged));
}

void PluginAudioProcessor::createPresetData(juce::MemoryBlock& destData)
{
    destData.reset();
    std::vector<double> values(static_cast<size_t>(transferTableSize));
    for (int i = 0; i < transferTableSize; ++i)
        values[static_cast<size_t>(i)] = transferFunction.getValue(i);

    auto encoded = encodePreset(values, loadArtistName());
    if (encoded.success)
        destData = std::move(encoded.fileData);
}

void PluginAudioProcessor::restoreTransferFunction(const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return;

    const auto tree = readValueTreeSafely(data, static_cast<size_t>(size));
    if (!tree.isValid() || !tree.hasType("Preset") || readPresetFormatVersion(tree) != 3)
        return;

    const auto decoded = decodePreset(tree);
    if (!decoded.success)
        return;

    const int count =
        juce::jmin(transferTableSize, transferFunction.getSize(), static_cast<int>(decoded.decodedTable.size()));
    for (int i = 0; i < count; ++i)
        transferFunction.setValue(i, decoded.decodedTable[static_cast<size_t>(i)]);
    notifyTransferFunctionChanged();
}

const juce::String PluginAudioProcessor::getName() const
{
    return "Varenne Probe";
}

void PluginAudioProcessor::prepareToPlay(double sampleRate, int)
{
    captureBuffer.reset();
    pairHistory.prepare(probeHistoryLength(sampleRate));
}

void PluginAudioProcessor::releaseResources() {}

bool PluginAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return followsLayoutRules(withSidechainInStep(layouts));
}

bool PluginAudioProcessor::applyBusLayouts(const BusesLayout& layouts)
{
    return juce::AudioProcessor::applyBusLayouts(withSidechainInStep(layouts));
}

juce::AudioProcessor::BusesLayout PluginAudioProcessor::withSidechainInStep(const BusesLayout& layouts) const
{
    // A VST3 host switches the sidechain off with activateBus and still names a set for it in
    // setBusArrangements, the one it would take when switched on again: JUCE's own host sends the
    // last one it enabled, so stereo on a mono track for a fresh instance. The wrapper keeps an
    // off bus off and only remembers that set; when the host switches it on, it follows the main
    // input instead, so a track never gets a sidechain the rules refuse.
    const auto* sidechain = getBus(true, sidechainBus);
    if (sidechain == nullptr || sidechain->isEnabled() || layouts.inputBuses.size() <= sidechainBus)
        return layouts;

    auto inStep = layouts;
    auto& set = inStep.getChannelSet(true, sidechainBus);
    if (!set.isDisabled())
        set = inStep.getMainInputChannelSet();
    return inStep;
}

bool PluginAudioProcessor::followsLayoutRules(const BusesLayout& layouts)
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    if (layouts.getMainInputChannelSet() != output)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.getChannelSet(true, sidechainBus);
        if (sidechain.size() > 0 && sidechain != layouts.getMainInputChannelSet())
            return false;
    }
    return true;
}

void PluginAudioProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    captureBlock(buffer);
}

void PluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    captureBlock(buffer);
}

template <typename Sample> void PluginAudioProcessor::captureBlock(const juce::AudioBuffer<Sample>& buffer) noexcept
{
    const Sample* y = firstChannelOfInputBus(*this, buffer, 0);
    const Sample* x = firstChannelOfInputBus(*this, buffer, sidechainBus);
    if (y != nullptr)
        pushPairs(x, y, buffer.getNumSamples());

    // The buffer is only read: the output is the main input, bit for bit.
    sidechainConnected.store(x != nullptr && y != nullptr, std::memory_order_relaxed);
}

void PluginAudioProcessor::pushPairs(const double* x, const double* y, int numSamples) noexcept
{
    // Float input is converted before this point, so a denormal sample is captured as it came.
    const juce::ScopedNoDenormals noDenormals;

    pairHistory.push(x, y, numSamples);
    if (x != nullptr)
    {
        captureBuffer.push(x, y, numSamples);
        return;
    }

    // Without a sidechain every sample still advances the ring, as a pair of its own.
    constexpr double silence = 0.0;
    for (int i = 0; i < numSamples; ++i)
        captureBuffer.push(&silence, y + i, 1);
}

void PluginAudioProcessor::pushPairs(const float* x, const float* y, int numSamples) noexcept
{
    // Only the two captured channels are converted, a fixed chunk at a time, into the
    // preallocated buffer: blocks of any size are captured without allocating.
    double* xChunk = doublePrecisionBuffer.getWritePointer(0);
    double* yChunk = doublePrecisionBuffer.getWritePointer(1);
    for (int done = 0; done < numSamples; done += conversionChunk)
    {
        const int count = juce::jmin(conversionChunk, numSamples - done);
        for (int i = 0; i < count; ++i)
            yChunk[i] = static_cast<double>(y[done + i]);
        if (x != nullptr)
            for (int i = 0; i < count; ++i)
                xChunk[i] = static_cast<double>(x[done + i]);
        pushPairs(x != nullptr ? xChunk : nullptr, yChunk, count);
    }
}

bool PluginAudioProcessor::supportsDoublePrecisionProcessing() const
{
    return true;
}

double PluginAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool PluginAudioProcessor::acceptsMidi() const
{
    return false;
}

bool PluginAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* PluginAudioProcessor::createEditor()
{
    return new PluginProcessorEditor(*this);
}

bool PluginAudioProcessor::hasEditor() const
{
    return true;
}

int PluginAudioProcessor::getNumPrograms()
{
    return 1;
}

int PluginAudioProcessor::getCurrentProgram()
{
    return 0;
}

void PluginAudioProcessor::setCurrentProgram(int) {}

const juce::String PluginAudioProcessor::getProgramName(int)
{
    return {};
}

void PluginAudioProcessor::changeProgramName(int, const juce::String&) {}

void PluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto tree = valueTreeState.copyState();
    juce::MemoryOutputStream stream(destData, true);
    tree.writeToStream(stream);
}

void PluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // Host state is untrusted bytes: the guard refuses streams whose counts or sizes do not
    // fit the data before JUCE would allocate for them.
    const auto tree = readValueTreeSafely(data, static_cast<size_t>(sizeInBytes));
    if (tree.isValid())
        valueTreeState.replaceState(tree);
}
