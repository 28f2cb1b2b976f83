// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/PluginAudioProcessor.h"

#include "processor/PluginParameters.h"

namespace
{
constexpr int transferTableSize = 16384;
constexpr int sidechainBus = 1;

// Channel 0 of an input bus as it lies in the block, or nullptr when the bus delivers no
// channel. A host that hands over fewer channels than the layout announces gets nullptr
// rather than a pointer past the block's channel array.
template <typename Sample>
const Sample* firstChannelOfInputBus(const juce::AudioProcessor& processor,
                                     const juce::AudioBuffer<Sample>& buffer,
                                     int busIndex) noexcept
{
    if (busIndex >= processor.getBusCount(true) || processor.getChannelCountOfBus(true, busIndex) <= 0)
        return nullptr;

    const int channel = processor.getChannelIndexInProcessBlockBuffer(true, busIndex, 0);
    if (channel < 0 || channel >= buffer.getNumChannels())
        return nullptr;

    return buffer.getReadPointer(channel);
}

// Placeholder window until the plug-in's own editor exists.
class PlaceholderEditor final : public juce::AudioProcessorEditor
{
public:
    explicit PlaceholderEditor(juce::AudioProcessor& processor) : juce::AudioProcessorEditor(processor)
    {
        setSize(700, 550);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};
} // namespace

PluginAudioProcessor::PluginAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withInput("Sidechain", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState(*this, &undoManager, "PARAMETERS", createParameterLayout()),
      transferFunction(transferTableSize, -1.0, 1.0)
{
}

PluginAudioProcessor::~PluginAudioProcessor() = default;

const juce::String PluginAudioProcessor::getName() const
{
    return "Varenne Probe";
}

void PluginAudioProcessor::prepareToPlay(double, int maximumExpectedSamplesPerBlock)
{
    captureBuffer.reset();

    // Sizing the conversion buffer here keeps the float path free of allocation for every
    // block the host announced.
    growDoubleBuffer(juce::jmax(getTotalNumInputChannels(), getTotalNumOutputChannels()),
                     maximumExpectedSamplesPerBlock);
}

void PluginAudioProcessor::releaseResources()
{
}

bool PluginAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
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
    const juce::ScopedNoDenormals noDenormals;

    const double* y = firstChannelOfInputBus(*this, buffer, 0);
    const double* x = firstChannelOfInputBus(*this, buffer, sidechainBus);
    const int numSamples = buffer.getNumSamples();

    bool usable = false;
    if (x != nullptr && y != nullptr)
    {
        captureBuffer.push(x, y, numSamples);
        usable = true;
    }
    else if (y != nullptr)
    {
        // Without a sidechain every sample still advances the ring, as a pair of its own.
        constexpr double silence = 0.0;
        for (int i = 0; i < numSamples; ++i)
            captureBuffer.push(&silence, y + i, 1);
    }

    sidechainConnected.store(usable, std::memory_order_relaxed);
}

void PluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    growDoubleBuffer(numChannels, numSamples);
    doublePrecisionBuffer.setSize(numChannels, numSamples, false, false, true);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float* source = buffer.getReadPointer(channel);
        double* target = doublePrecisionBuffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
            target[i] = static_cast<double>(source[i]);
    }

    processBlock(doublePrecisionBuffer, midi);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const double* source = doublePrecisionBuffer.getReadPointer(channel);
        float* target = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
            target[i] = static_cast<float>(source[i]);
    }
}

void PluginAudioProcessor::growDoubleBuffer(int numChannels, int numSamples)
{
    const int channels = juce::jmax(numChannels, doublePrecisionBuffer.getNumChannels());
    const int samples = juce::jmax(numSamples, doublePrecisionBuffer.getNumSamples());
    doublePrecisionBuffer.setSize(channels, samples, false, false, true);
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
    return new PlaceholderEditor(*this);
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

void PluginAudioProcessor::setCurrentProgram(int)
{
}

const juce::String PluginAudioProcessor::getProgramName(int)
{
    return {};
}

void PluginAudioProcessor::changeProgramName(int, const juce::String&)
{
}

void PluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto tree = valueTreeState.copyState();
    juce::MemoryOutputStream stream(destData, true);
    tree.writeToStream(stream);
}

void PluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto tree = juce::ValueTree::readFromData(data, static_cast<size_t>(juce::jmax(sizeInBytes, 0)));
    if (tree.isValid())
        valueTreeState.replaceState(tree);
}
