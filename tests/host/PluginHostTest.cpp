// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the built VST3 module through JUCE's own VST3 hosting, as a DAW would.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>

#ifndef VARENNE_VST3_BUNDLE
#error "VARENNE_VST3_BUNDLE must name the built .vst3 bundle"
#endif
#ifndef VARENNE_PROBE_EXECUTABLE
#error "VARENNE_PROBE_EXECUTABLE must name the built varenne-probe"
#endif

namespace
{
using Set = juce::AudioChannelSet;

// Scans the bundle anew on each call, and every test reaches the plug-in through this description,
// either directly or by way of createInstance().
juce::PluginDescription findDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, VARENNE_VST3_BUNDLE);
    // ADD_FAILURE records the failure without returning. The fatal ASSERT macros cannot be used
    // here, because they need a function that returns void.
    if (found.size() != 1)
        ADD_FAILURE() << "expected one plug-in in " << VARENNE_VST3_BUNDLE << ", found " << found.size();
    // The description is returned as a copy because found owns its elements and deletes them when
    // the function ends. An empty scan gives a default description, so the first element is not
    // dereferenced when there is none.
    return found.isEmpty() ? juce::PluginDescription {} : *found.getFirst();
}

// The null check is not fatal, so a failed load still returns null, and callers have to assert on
// the pointer before they use it.
std::unique_ptr<juce::AudioPluginInstance> createInstance()
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription(findDescription(), 48000.0, 512, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

// The main set is used for both input and output, so these tests never ask for an input width that
// differs from the output width. A disabled sidechain still gets its entry, which keeps the layout
// at two input buses and one output bus.
juce::AudioProcessor::BusesLayout layoutOf(const Set& main, const Set& sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(main);
    layout.inputBuses.add(sidechain);
    layout.outputBuses.add(main);
    return layout;
}

// Prepares the instance and plays one block whose main channels hold a ramp: the audio must
// come back unchanged, whatever layout the wrapper and the processor agreed on.
void expectPassThrough(juce::AudioPluginInstance& instance, const juce::String& what)
{
    // The layout has to be settled before this call, since the channel counts read below depend on
    // it.
    instance.prepareToPlay(48000.0, 64);
    // processBlock works in place on one buffer, which must hold the larger of the two totals.
    // Stereo with a stereo sidechain has 4 inputs and 2 outputs, so it needs 4 channels; mono with
    // the sidechain disabled needs 1.
    const int channels = std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, 64);
    // Each channel gets its own slope, so swapped or duplicated channels would show. Channel 0
    // runs from -0.32 to 0.31 and channel 1 from -0.64 to 0.62.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample(c, i, static_cast<float>(c + 1) * 0.01f * static_cast<float>(i - 32));
    // The block is overwritten in place, so the comparison needs a copy taken beforehand.
    const auto original = buffer;
    juce::MidiBuffer midi;
    instance.processBlock(buffer, midi);
    // Only the main output channels are compared, exactly and without a tolerance; what is left in
    // the sidechain channels does not matter. A mismatch leaves this helper but not the calling
    // test, which goes on with its next layout.
    for (int c = 0; c < instance.getMainBusNumOutputChannels(); ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(buffer.getSample(c, i), original.getSample(c, i)) << what << ", channel " << c;
    instance.releaseResources();
}

juce::String describe(const Set& main, const Set& sidechain)
{
    return main.getDescription() + " + " + (sidechain.isDisabled() ? "no sidechain" : sidechain.getDescription());
}
} // namespace

TEST(PluginInHost, ReportsItsIdentity)
{
    const auto description = findDescription();
    EXPECT_EQ(description.name, "Varenne Probe");
    EXPECT_EQ(description.manufacturerName, "Quenmark");
    EXPECT_EQ(description.version, "0.1.0");
    EXPECT_EQ(description.pluginFormatName, "VST3");
    // Tested with contains() because a VST3 category may list several subcategories in one string.
    EXPECT_TRUE(description.category.contains("Fx")) << description.category;
    EXPECT_FALSE(description.isInstrument);

    auto instance = createInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getName(), "Varenne Probe");
    // The argument true selects the input buses and false the output buses.
    EXPECT_EQ(instance->getBusCount(true), 2);
    EXPECT_EQ(instance->getBusCount(false), 1);
    EXPECT_EQ(instance->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(instance->getBus(true, 1)->getName(), "Sidechain");
    EXPECT_EQ(instance->getBus(false, 0)->getName(), "Output");
    // The pass-through tests compare sample i with sample i, which only holds while the plug-in
    // adds no delay.
    EXPECT_EQ(instance->getLatencySamples(), 0);
}

// The command-line tool and the plug-in take their version from one place.
TEST(PluginInHost, ReportsTheVersionTheToolPrints)
{
    // With version 0.1.0 the expected output is "varenne-probe 0.1.0" and one newline, so any
    // extra line or warning fails the comparison.
    const auto expected = "varenne-probe " + findDescription().version + "\n";
    for (const char* flag : { "--version", "-V" })
    {
        juce::ChildProcess tool;
        ASSERT_TRUE(tool.start(juce::StringArray { VARENNE_PROBE_EXECUTABLE, flag })) << flag;
        // Reading comes before waiting: it drains the pipe until the tool closes it, so the tool
        // cannot block on a full pipe while the test waits for it to end.
        EXPECT_EQ(tool.readAllProcessOutput(), expected) << flag; // stdout and stderr together
        EXPECT_TRUE(tool.waitForProcessToFinish(60000)) << flag;
        EXPECT_EQ(tool.getExitCode(), 0u) << flag;
    }
}

TEST(PluginInHost, AcceptsAndRefusesLayoutsAsAHostNegotiatesThem)
{
    struct Case
    {
        Set main, sidechain;
        bool accepted;
    };
    // The main bus may be mono or stereo, and the sidechain must either have the same width or be
    // disabled.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },       { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::disabled(), true }, { Set::mono(), Set::disabled(), true },
        { Set::stereo(), Set::mono(), false },    { Set::mono(), Set::stereo(), false },
    };
    for (const auto& c : cases)
    {
        // Each case starts from a new instance, so an earlier negotiation cannot influence the
        // result.
        auto instance = createInstance();
        ASSERT_NE(instance, nullptr);
        const auto wanted = layoutOf(c.main, c.sidechain);
        // A true return value is not enough: the layout is read back as well, so a wrapper that
        // agrees but settles on something else counts as a refusal.
        const bool applied = instance->setBusesLayout(wanted) && instance->getBusesLayout() == wanted;
        EXPECT_EQ(applied, c.accepted) << describe(c.main, c.sidechain);
        if (applied)
            expectPassThrough(*instance, describe(c.main, c.sidechain));
    }
}

// A track changes its layout several times on one instance; each accepted layout plays.
TEST(PluginInHost, FollowsATrackThroughSuccessiveLayouts)
{
    struct Step
    {
        Set main, sidechain;
        bool accepted;
    };
    // The order matters, since each step starts from the last accepted layout. The two refused
    // steps each follow a layout with the sidechain disabled: stereo beside mono comes after mono
    // alone, and mono beside stereo also comes after mono alone.
    const Step steps[] = {
        { Set::mono(), Set::disabled(), true },   { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::disabled(), true },   { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), true }, { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::disabled(), true },   { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::mono(), true },
    };
    auto instance = createInstance();
    ASSERT_NE(instance, nullptr);
    for (const auto& step : steps)
    {
        // Kept so that a refused request can be shown to leave the earlier layout untouched.
        const auto before = instance->getBusesLayout();
        const auto wanted = layoutOf(step.main, step.sidechain);
        const bool applied = instance->setBusesLayout(wanted) && instance->getBusesLayout() == wanted;
        EXPECT_EQ(applied, step.accepted) << describe(step.main, step.sidechain);
        if (!step.accepted)
        {
            EXPECT_TRUE(instance->getBusesLayout() == before) << describe(step.main, step.sidechain);
        }
        // Runs after refused steps too, to show that the instance still plays in the layout it
        // kept. After the fourth step that is mono without a sidechain, so one channel is checked.
        expectPassThrough(*instance, describe(step.main, step.sidechain));
    }
}

TEST(PluginInHost, ExposesTheSevenParameters)
{
    auto instance = createInstance();
    ASSERT_NE(instance, nullptr);
    const juce::StringArray expected { "Scale X",   "Scale Y",           "Latency X",     "Latency Y",
                                       "Smoothing", "Capture Algorithm", "Capture Length" };
    // The order is part of what is tested: the state test below addresses parameters by these same
    // indices.
    const auto& params = instance->getParameters();
    // Fatal, because the loop below indexes params up to the expected count.
    ASSERT_GE(params.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(params[i]->getName(100), expected[i]);
        EXPECT_TRUE(params[i]->isAutomatable()) << expected[i];
    }
    // Beyond the seven only the bypass switch the VST3 wrapper adds on its own.
    for (int i = expected.size(); i < params.size(); ++i)
        EXPECT_EQ(params[i]->getName(100), "Bypass");

    // getText() takes a normalised value from 0 to 1, which is also what getDefaultValue()
    // returns, so these lines check the default together with its display text.
    EXPECT_EQ(params[4]->getText(params[4]->getDefaultValue(), 100), "50");
    EXPECT_EQ(params[5]->getText(params[5]->getDefaultValue(), 100), "Mean");
    EXPECT_EQ(params[6]->getText(params[6]->getDefaultValue(), 100), "64k");
}

TEST(PluginInHost, PassesMainInputThroughWhileASidechainSignalRuns)
{
    for (const bool useDouble : { false, true })
    {
        auto instance = createInstance();
        ASSERT_NE(instance, nullptr);
        // This layout gives four channels in one buffer: 0 and 1 are the main pair, 2 and 3 the
        // sidechain pair.
        ASSERT_TRUE(instance->setBusesLayout(layoutOf(Set::stereo(), Set::stereo())));
        if (useDouble)
        {
            ASSERT_TRUE(instance->supportsDoublePrecisionProcessing());
            // The precision has to be chosen before prepareToPlay, and the block type passed to
            // processBlock must match it.
            instance->setProcessingPrecision(juce::AudioProcessor::doublePrecision);
        }
        instance->prepareToPlay(48000.0, 256);

        juce::MidiBuffer midi;
        for (int block = 0; block < 4; ++block)
        {
            juce::AudioBuffer<float> floats(4, 256);
            for (int i = 0; i < 256; ++i)
            {
                // Time runs on across blocks, block 1 starting at sample 256, so the waves have no
                // jump at a block boundary.
                const double t = (block * 256 + i) / 48000.0;
                // Channel 0 is a saturated version of the sine on channel 2. Main and sidechain
                // are therefore related but unequal, and sidechain audio leaking into the output
                // would be noticed.
                floats.setSample(0, i, static_cast<float>(std::tanh(2.0 * std::sin(6.283 * 441.0 * t))));
                floats.setSample(1, i, static_cast<float>(0.5 * std::cos(6.283 * 97.0 * t)));
                floats.setSample(2, i, static_cast<float>(std::sin(6.283 * 441.0 * t)));
                floats.setSample(3, i, -0.25f);
            }
            const auto original = floats;
            if (useDouble)
            {
                juce::AudioBuffer<double> doubles;
                // Every float is exactly representable as a double, so the comparison below can
                // demand equality.
                doubles.makeCopyOf(floats);
                instance->processBlock(doubles, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_EQ(doubles.getSample(c, i), static_cast<double>(original.getSample(c, i)));
            }
            else
            {
                instance->processBlock(floats, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_EQ(floats.getSample(c, i), original.getSample(c, i));
            }
        }
        instance->releaseResources();
    }
}

TEST(PluginInHost, StateRoundTripsIntoASecondInstance)
{
    auto first = createInstance();
    ASSERT_NE(first, nullptr);
    // This refers to the list inside first, so first has to stay alive until the comparison is
    // done.
    const auto& params = first->getParameters();
    // Values set here are normalised: 0 is the lowest setting and 1 the highest, which is why 0 on
    // Smoothing reads back as "1" and 1 on Capture Length as "128k".
    params[0]->setValueNotifyingHost(0.75f); // Scale X
    params[3]->setValueNotifyingHost(0.25f); // Latency Y
    params[4]->setValueNotifyingHost(0.0f);  // Smoothing 1
    params[6]->setValueNotifyingHost(1.0f);  // "128k"
    juce::MemoryBlock state;
    first->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);

    auto second = createInstance();
    ASSERT_NE(second, nullptr);
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    // All seven are compared, including indices 1, 2 and 5, which were left at their defaults.
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(second->getParameters()[i]->getValue(), params[i]->getValue()) << params[i]->getName(100);
    EXPECT_EQ(second->getParameters()[6]->getCurrentValueAsText(), "128k");
    EXPECT_EQ(second->getParameters()[4]->getCurrentValueAsText(), "1");
}

TEST(PluginInHost, SurvivesRepeatedCreationAndDestruction)
{
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        auto instance = createInstance();
        ASSERT_NE(instance, nullptr) << "cycle " << cycle;
        instance->prepareToPlay(44100.0, 64);
        // Four channels are enough for the widest layout accepted above, stereo with a stereo
        // sidechain.
        juce::AudioBuffer<float> buffer(4, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock(buffer, midi);
        instance->releaseResources();
    }
}
