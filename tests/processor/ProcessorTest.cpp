// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestHome.h"
#include "processor/PluginAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
using Set = juce::AudioChannelSet;

// The order of the input buses matters: main comes first and the sidechain second, which puts the
// sidechain's channels after the main ones in the processing buffer. The output copies the main
// set, so a test that needs another output has to replace it afterwards.
juce::AudioProcessor::BusesLayout makeLayout(const Set& main, const Set& sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(main);
    layout.inputBuses.add(sidechain);
    layout.outputBuses.add(main);
    return layout;
}

// A processor prepared with the given layout, as a host would set it up.
std::unique_ptr<PluginAudioProcessor> preparedProcessor(const Set& main, const Set& sidechain, int blockSize = 64)
{
    auto processor = std::make_unique<PluginAudioProcessor>();
    // The layout is set before prepareToPlay, so the processor is prepared for the channels it
    // will get. A failure is reported with EXPECT because the fatal ASSERT form only works in
    // functions that return void.
    EXPECT_TRUE(processor->setBusesLayout(makeLayout(main, sidechain)));
    processor->prepareToPlay(48000.0, blockSize);
    return processor;
}

// Fills every channel with a distinct, non-repeating ramp: channel c sample i = c + i / 1000.
template <typename Sample> juce::AudioBuffer<Sample> rampBuffer(int channels, int samples)
{
    // A sample is 1 + c + 0.001 i + 1e-9 i squared, so channel 2, sample 10 holds 3.0100001.
    // Values start at 1, so a captured ramp cannot be mistaken for the zeros of an empty ring or a
    // silent X.
    juce::AudioBuffer<Sample> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, static_cast<Sample>(1 + c + 0.001 * i + 1e-9 * i * i));
    return buffer;
}

// The pairs read back from the ring: x comes from the sidechain and y from the main input, with
// equal indices belonging to the same moment.
struct Captured
{
    std::vector<double> x, y;
};

// Reads the last n pairs with the oldest of them first. When n equals the number of samples just
// processed, index i is therefore sample i of that block.
Captured newestPairs(PluginAudioProcessor& processor, int n)
{
    Captured out { std::vector<double>(static_cast<size_t>(n)), std::vector<double>(static_cast<size_t>(n)) };
    processor.captureBuffer.readLatest(out.x.data(), out.y.data(), n);
    return out;
}

// Gives the value in the parameter's own units, not the 0 to 1 range that hosts use. The id must
// exist, since an unknown one yields a null pointer that is dereferenced here.
float rawValue(PluginAudioProcessor& processor, const char* id)
{
    return processor.valueTreeState.getRawParameterValue(id)->load();
}
} // namespace

TEST(ProcessorLayouts, AcceptsMatchingMainBusesAndEqualOrDisabledSidechain)
{
    struct Case
    {
        Set main, sidechain, output;
        bool accepted;
    };
    // Equal buses alone are not enough: 5.1 on all three is refused, and so is a disabled main
    // bus. A disabled sidechain is accepted beside a mono or stereo main.
    const Case cases[] = {
        { Set::mono(), Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::disabled(), Set::mono(), true },
        { Set::stereo(), Set::disabled(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), Set::stereo(), false },
        { Set::mono(), Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), Set::disabled(), false },
    };

    // One instance serves all cases because the check only asks about a layout and does not apply
    // it.
    PluginAudioProcessor processor;
    for (const auto& c : cases)
    {
        auto layout = makeLayout(c.main, c.sidechain);
        // makeLayout gives the output the main set, so the mono to stereo case exists only through
        // this replacement.
        layout.outputBuses.getReference(0) = c.output;
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), c.accepted)
            << c.main.getDescription() << " / " << c.sidechain.getDescription() << " / " << c.output.getDescription();
    }
}

TEST(ProcessorCapture, StereoSidechainCapturesLeftChannelsAndPassesAudioThrough)
{
    auto processor = preparedProcessor(Set::stereo(), Set::stereo());
    auto buffer = rampBuffer<double>(4, 64); // main L, main R, sidechain L, sidechain R
    // processBlock works in place, so the input is copied first; the copy owns its samples and is
    // the reference for both the capture and the pass-through.
    const auto original = buffer;
    juce::MidiBuffer midi;

    processor->processBlock(buffer, midi);

    const auto pairs = newestPairs(*processor, 64);
    for (int i = 0; i < 64; ++i)
    {
        // X is the sidechain's left channel, which is channel 2 after the two main ones, and Y is
        // the main left channel 0.
        EXPECT_EQ(pairs.x[static_cast<size_t>(i)], original.getSample(2, i));
        EXPECT_EQ(pairs.y[static_cast<size_t>(i)], original.getSample(0, i));
    }
    // The sidechain's channels are compared too, so the whole buffer must come back untouched and
    // not only the main output.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(buffer.getSample(c, i), original.getSample(c, i));
    EXPECT_TRUE(processor->sidechainConnected.load());
    EXPECT_EQ(processor->captureBuffer.totalWritten.load(), 64);
}

TEST(ProcessorCapture, DisabledSidechainStoresSilentXForEverySample)
{
    auto processor = preparedProcessor(Set::stereo(), Set::disabled());
    // Starts from the wrong answer, so the false expected below must have been written by
    // processBlock.
    processor->sidechainConnected.store(true);
    auto buffer = rampBuffer<double>(2, 48);
    juce::MidiBuffer midi;

    processor->processBlock(buffer, midi);

    const auto pairs = newestPairs(*processor, 48);
    for (int i = 0; i < 48; ++i)
    {
        // Silent X is still pushed along with Y, so the count grows by the full 48 pairs and the
        // ring keeps pace with the audio.
        EXPECT_EQ(pairs.x[static_cast<size_t>(i)], 0.0);
        EXPECT_EQ(pairs.y[static_cast<size_t>(i)], buffer.getSample(0, i));
    }
    EXPECT_FALSE(processor->sidechainConnected.load());
    EXPECT_EQ(processor->captureBuffer.totalWritten.load(), 48);
}

TEST(ProcessorCapture, OddBlocksFromHostsAreCapturedSafely)
{
    struct Case
    {
        const char* name;
        int channels, samples;
        bool expectConnected;
    };
    // A host may hand over fewer channels than the layout announces, or none at all.
    const Case cases[] = {
        { "zero samples with sidechain", 4, 0, true },
        { "zero channels", 0, 64, false },
        { "main only, sidechain channels missing", 2, 32, false },
        { "more channels than announced", 6, 32, true },
    };
    // A new processor for each case starts the pair count at zero, so the totals below belong to
    // one block only.
    for (const auto& c : cases)
    {
        auto processor = preparedProcessor(Set::stereo(), Set::stereo());
        // Set to the opposite of the expected value, so a block that left the flag alone would
        // fail, even the one with no samples.
        processor->sidechainConnected.store(!c.expectConnected);
        juce::AudioBuffer<double> buffer(c.channels, c.samples);
        // A buffer made with a size does not have its samples initialised, so they are set to zero
        // first.
        buffer.clear();
        juce::MidiBuffer midi;

        processor->processBlock(buffer, midi);

        EXPECT_EQ(processor->sidechainConnected.load(), c.expectConnected) << c.name;
        // Y needs the main channels, so 0 channels with 64 samples push nothing. With 2 channels
        // and 32 samples, 32 pairs are still pushed although the sidechain is reported as missing.
        const int64_t expectedPushes = (c.channels >= 2) ? c.samples : 0;
        EXPECT_EQ(processor->captureBuffer.totalWritten.load(), expectedPushes) << c.name;
    }
}

TEST(ProcessorCapture, FloatPathIsBitExactAndCapturesTheSamePairs)
{
    auto processor = preparedProcessor(Set::mono(), Set::mono(), 32);
    // Values that need every bit of a float, denormals included.
    auto buffer = rampBuffer<float>(2, 2500); // larger than announced, and than one conversion chunk
    // The smallest denormal would turn into zero if the processor flushed denormals while
    // converting. Negative zero and the float just above 1 check the sign bit and the lowest bit
    // of the mantissa.
    buffer.setSample(0, 3, std::numeric_limits<float>::denorm_min());
    buffer.setSample(0, 4, -0.0f);
    buffer.setSample(1, 5, std::nextafter(1.0f, 2.0f));
    const auto original = buffer;
    juce::MidiBuffer midi;

    processor->processBlock(buffer, midi);

    // Bytes are compared because == treats -0.0 and 0.0 as equal and would miss a lost sign.
    for (int c = 0; c < 2; ++c)
        ASSERT_EQ(std::memcmp(buffer.getReadPointer(c), original.getReadPointer(c), 2500 * sizeof(float)), 0);

    const auto pairs = newestPairs(*processor, 2500);
    for (int i = 0; i < 2500; ++i)
    {
        // With mono buses the sidechain is channel 1 and the main input channel 0. Each float
        // converts to double exactly, so the captured values can be compared without a tolerance.
        ASSERT_EQ(pairs.x[static_cast<size_t>(i)], static_cast<double>(original.getSample(1, i))) << i;
        ASSERT_EQ(pairs.y[static_cast<size_t>(i)], static_cast<double>(original.getSample(0, i))) << i;
    }
    EXPECT_EQ(pairs.y[3], static_cast<double>(std::numeric_limits<float>::denorm_min()));
}

TEST(ProcessorCapture, PrepareToPlayEmptiesTheRing)
{
    auto processor = preparedProcessor(Set::mono(), Set::mono());
    auto buffer = rampBuffer<double>(2, 64);
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);

    // Preparing again with another rate must drop the old pairs, as they were taken at 48000 Hz
    // and would otherwise mix with samples at 44100 Hz.
    processor->prepareToPlay(44100.0, 64);

    EXPECT_EQ(processor->captureBuffer.totalWritten.load(), 0);
    // Reading from the emptied ring must give zeros; a reset count alone would not show that the
    // ramp can no longer be read.
    EXPECT_EQ(newestPairs(*processor, 64).y, std::vector<double>(64, 0.0));
}

TEST(ProcessorIdentity, FreshInstanceDescribesItselfAndHoldsTheIdentityCurve)
{
    PluginAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "Varenne Probe");
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getProgramName(0), "");
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor.supportsDoublePrecisionProcessing());
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_EQ(processor.getLatencySamples(), 0);

    const auto& table = processor.transferFunction;
    EXPECT_EQ(table.getSize(), 16384);
    EXPECT_EQ(table.getValue(0), -1.0);
    EXPECT_EQ(table.getValue(16383), 1.0);
    // Entry i holds -1 + 2 i / 16383, so entry 8191 is about -0.000061. With an even number of
    // entries none falls on 0, and entries 8191 and 8192 lie on either side of it.
    EXPECT_EQ(table.getValue(8191), -1.0 + 2.0 * 8191 / 16383);
    // Indices just outside the table, -1 and 16384, read as 0 instead of the nearest entry.
    EXPECT_EQ(table.getInputValue(-1), 0.0);
    EXPECT_EQ(table.getValue(16384), 0.0);
}

// A host scanning plug-ins creates instances: nothing may appear in the user's home then (the
// preset folder is made by the first save).
TEST(ProcessorIdentity, CreatingAnInstanceLeavesTheHomeFolderAsItWas)
{
    // Lists the full paths of all files and folders below the test home. The order of a directory
    // walk is not fixed, so the list is sorted before it is compared. Only paths are compared, not
    // file contents.
    const auto contents = []
    {
        juce::StringArray paths;
        for (const auto& entry :
             juce::RangedDirectoryIterator(testHome(), true, "*", juce::File::findFilesAndDirectories))
            paths.add(entry.getFile().getFullPathName());
        paths.sort(false);
        return paths;
    };
    // As on a machine the plug-in never ran on, whatever earlier tests here left.
    testHome().getChildFile(".config/Quenmark").deleteRecursively();
    // Taken after the deletion above, which would otherwise count as a change.
    const auto before = contents();
    {
        // The inner scope ends before the second listing, so anything the destructor creates is
        // seen as well.
        PluginAudioProcessor processor;
        processor.prepareToPlay(48000.0, 512);
        processor.releaseResources();
    }
    EXPECT_EQ(contents(), before);
}

TEST(ProcessorParameters, LayoutMatchesWhatHostsAutomate)
{
    PluginAudioProcessor processor;
    const auto& params = processor.getParameters();
    // Fatal, because the loop and the casts below index the list up to 6.
    ASSERT_EQ(params.size(), 7);

    struct Expected
    {
        const char* id;
        const char* name;
        float min, max, interval, defaultValue;
    };
    // The rows follow the order of the parameter list. A choice has its index as value: four
    // capture lengths give 0 to 3, and the default of 2 is "64k"; the algorithm's default of 1 is
    // "Mean".
    const Expected expected[] = {
        { "scaleX", "Scale X", -36.0f, 36.0f, 0.01f, 0.0f },
        { "scaleY", "Scale Y", -36.0f, 36.0f, 0.01f, 0.0f },
        { "latencyX", "Latency X", 0.0f, 512.0f, 0.01f, 0.0f },
        { "latencyY", "Latency Y", 0.0f, 512.0f, 0.01f, 0.0f },
        { "smoothing", "Smoothing", 1.0f, 100.0f, 1.0f, 50.0f },
        { "captureAlgorithm", "Capture Algorithm", 0.0f, 1.0f, 1.0f, 1.0f },
        { "captureLength", "Capture Length", 0.0f, 3.0f, 1.0f, 2.0f },
    };
    for (int i = 0; i < 7; ++i)
    {
        const auto& e = expected[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), e.id);
        EXPECT_EQ(p->getName(100), e.name);
        EXPECT_EQ(p->getVersionHint(), 0);
        EXPECT_TRUE(p->isAutomatable());
        const auto& range = p->getNormalisableRange();
        EXPECT_EQ(range.start, e.min) << e.id;
        EXPECT_EQ(range.end, e.max) << e.id;
        EXPECT_EQ(range.interval, e.interval) << e.id;
        // A skew of 1 means the range is linear, so a host's halfway position is the middle of the
        // range.
        EXPECT_EQ(range.skew, 1.0f) << e.id;
        EXPECT_EQ(rawValue(processor, e.id), e.defaultValue) << e.id;
    }
    auto* algorithm = dynamic_cast<juce::AudioParameterChoice*>(params[5]);
    auto* length = dynamic_cast<juce::AudioParameterChoice*>(params[6]);
    ASSERT_NE(algorithm, nullptr);
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(algorithm->choices, (juce::StringArray { "ODR", "Mean" }));
    EXPECT_EQ(length->choices, (juce::StringArray { "16k", "32k", "64k", "128k" }));
    EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(params[4]), nullptr);
}

TEST(ProcessorState, FreshStateRestoresDefaultsIntoAnotherInstance)
{
    PluginAudioProcessor source;
    juce::MemoryBlock blob;
    source.getStateInformation(blob);

    PluginAudioProcessor target;
    // Moves two parameters off their defaults, so restoring them can be seen: 0.9 on the range 1
    // to 100 is 90.1, which snaps to 90, and 0 selects "16k".
    target.valueTreeState.getParameter("smoothing")->setValueNotifyingHost(0.9f);
    target.valueTreeState.getParameter("captureLength")->setValueNotifyingHost(0.0f);
    target.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));

    EXPECT_EQ(rawValue(target, "scaleX"), 0.0f);
    EXPECT_EQ(rawValue(target, "scaleY"), 0.0f);
    EXPECT_EQ(rawValue(target, "latencyX"), 0.0f);
    EXPECT_EQ(rawValue(target, "latencyY"), 0.0f);
    EXPECT_EQ(rawValue(target, "smoothing"), 50.0f);
    EXPECT_EQ(rawValue(target, "captureAlgorithm"), 1.0f);
    EXPECT_EQ(rawValue(target, "captureLength"), 2.0f);
}

// "Compensate Filters" is a property of the saved tree, not a host parameter: it travels with
// the state, and a state saved before it existed (a tree of parameters only) turns it off.
TEST(ProcessorState, CompensateFiltersTravelsWithTheStateAndOldStatesLeaveItOff)
{
    // Built by hand in the shape the parameter tree is saved in: a PARAM child with an id and a
    // value. It has no property on the root, as in a state from before the switch existed.
    juce::ValueTree oldTree("PARAMETERS");
    oldTree.appendChild(juce::ValueTree("PARAM", { { "id", "smoothing" }, { "value", 80 } }), nullptr);
    juce::MemoryOutputStream oldState;
    oldTree.writeToStream(oldState);

    struct Case
    {
        const char* name;
        std::optional<bool> savedOn; // nothing: the old state
        bool targetWasOn;
        bool expectedOn;
        float expectedSmoothing;
    };
    const Case cases[] = {
        { "saved on", true, false, true, 30.0f },
        { "saved off", false, true, false, 30.0f },
        { "old state into an instance with it on", std::nullopt, true, false, 80.0f },
        { "old state into a fresh instance", std::nullopt, false, false, 80.0f },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock blob;
        if (c.savedOn)
        {
            PluginAudioProcessor source;
            // The new states carry a smoothing of 30 and the old one 80, so the smoothing found at
            // the end tells which state was loaded.
            source.valueTreeState.getParameter("smoothing")
                ->setValueNotifyingHost(source.valueTreeState.getParameter("smoothing")->convertTo0to1(30.0f));
            source.setCompensatesFilters(*c.savedOn);
            source.getStateInformation(blob);
        }
        else
            blob.append(oldState.getData(), oldState.getDataSize());

        PluginAudioProcessor target;
        // The target often starts with the opposite setting, so the restore has to overwrite it;
        // in the third case a missing property has to turn it off.
        target.setCompensatesFilters(c.targetWasOn);
        target.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        EXPECT_EQ(target.compensatesFilters(), c.expectedOn) << c.name;
        EXPECT_EQ(rawValue(target, "smoothing"), c.expectedSmoothing) << c.name;
        // The count stays at 7, which shows the switch has not become a host parameter.
        EXPECT_EQ(target.getParameters().size(), 7) << c.name;
    }
}

TEST(ProcessorState, ParamTreeBlobSetsSmoothing)
{
    juce::ValueTree tree("PARAMETERS");
    // The value is stored in plain units: 80 is read back as a smoothing of 80 and not as a 0 to 1
    // position.
    tree.appendChild(juce::ValueTree("PARAM", { { "id", "smoothing" }, { "value", 80 } }), nullptr);
    juce::MemoryOutputStream stream;
    tree.writeToStream(stream);

    PluginAudioProcessor processor;
    processor.setStateInformation(stream.getData(), static_cast<int>(stream.getDataSize()));

    EXPECT_EQ(rawValue(processor, "smoothing"), 80.0f);
}

TEST(ProcessorState, EmptyOrGarbageBlobsChangeNothing)
{
    PluginAudioProcessor processor;
    // Half of the range 0 to 512 is 256, which is neither the default nor an end of the range, so
    // a reset or a stray value would be noticed below.
    processor.valueTreeState.getParameter("latencyX")->setValueNotifyingHost(0.5f);
    // Entry 10 of the identity curve is about -0.9988, so 0.25 also reveals a table that was
    // reset.
    processor.transferFunction.setValue(10, 0.25);

    const unsigned char garbage[] = { 0xff, 0x00, 0x13, 0x37, 0x80, 0x7f, 0xfe, 0x01 };
    processor.setStateInformation(garbage, 0);
    processor.setStateInformation(nullptr, 0);
    processor.setStateInformation(garbage, sizeof(garbage));
    processor.setStateInformation(garbage, -5);

    EXPECT_EQ(rawValue(processor, "latencyX"), 256.0f);
    EXPECT_EQ(processor.transferFunction.getValue(10), 0.25);
}

TEST(ProcessorState, SavedStateAppendsToTheBlockAndHoldsOnlyParameters)
{
    PluginAudioProcessor processor;
    // Two bytes are already in the block; the state must go behind them and not replace them.
    juce::MemoryBlock blob("xy", 2);
    processor.getStateInformation(blob);

    EXPECT_EQ(std::memcmp(blob.getData(), "xy", 2), 0);
    const auto tree = juce::ValueTree::readFromData(static_cast<const char*>(blob.getData()) + 2, blob.getSize() - 2);
    EXPECT_EQ(tree.getType().toString(), "PARAMETERS");
    // One child for each parameter; the transfer table is not saved as a child of the tree.
    EXPECT_EQ(tree.getNumChildren(), 7);
}
