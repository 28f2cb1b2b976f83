// SPDX-License-Identifier: GPL-3.0-or-later
// One answer everywhere: the tool's measurement of a recording and the plug-in's frozen curve of
// the same pairs, streamed through its processor as a host plays them, are the same bits.
#include "GeneratedChains.h"
#include "measurement/MeasureRecording.h"
#include "MessagePump.h"
#include "analysis/Probe.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// The tests generate a pair of signals x and y, measure it along two paths and compare the
// resulting tables entry by entry without a tolerance. One path hands the recording straight to
// measureRecording; the other streams it through a PluginAudioProcessor in blocks, freezes it and
// reads the transfer function back. Both must get the same method, length, smoothing and latency,
// so a setting added to one path has to be added to the other. The noise comes from a fixed seed,
// which keeps runs repeatable.
constexpr double rate = 48000.0;
constexpr int hostBlock = 512;

enum class Material
{
    tone,
    probe,
    noise
};

struct Case
{
    const char* name;
    Material material;
    bool dcBlocker; // a 20 Hz high-pass after the curve, which the measurement takes out
    EstimationMethod method;
    int lengthIndex; // 16k .. 128k
    double latencyX; // exact in the parameter's float steps
    int smoothing;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// failures then show the name instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<double> input(Material material, size_t length)
{
    switch (material)
    {
    case Material::tone:
        return chains::tone(110.0, 0.9, rate, length);
    case Material::probe:
    {
        auto probe = analysis::Probe(rate).generate();
        // Only ever shortens: a probe below the asked length keeps its own, so callers must go by
        // the returned size.
        probe.resize(std::min(probe.size(), length));
        return probe;
    }
    case Material::noise:
        break;
    }
    std::mt19937_64 random(11);
    // The limits of -1 and 1 lie four standard deviations out, so clamping touches very few
    // samples.
    std::normal_distribution<double> gauss(0.0, 0.25);
    std::vector<double> noise(length);
    for (auto& v : noise)
        v = std::clamp(gauss(random), -1.0, 1.0);
    return noise;
}

audio_files::Recording recordingOf(const Case& c)
{
    const size_t length = captureLengthSamples[static_cast<size_t>(c.lengthIndex)] + 48000;
    audio_files::Recording recording;
    recording.sampleRate = rate;
    recording.x = input(c.material, length);
    chains::Chain chain;
    chain.antiAlias = false;
    chain.noiseDb = -100.0;
    if (c.dcBlocker)
        chain.after.push_back({ 1, 20.0 });
    // Y is made as long as x, whatever length was asked for, because frozenCurve copies both by
    // x's size.
    recording.y = chains::play(recording.x, chains::staticCurve(chains::tubeLike), chain, rate, recording.x.size());
    recording.totalFrames = static_cast<juce::int64>(recording.x.size());
    return recording;
}

void setParameter(PluginAudioProcessor& p, const char* id, float value)
{
    // The host-side setter takes a normalised value, hence the conversion. The id must exist, as
    // getParameter returns null for an unknown one.
    auto* parameter = p.valueTreeState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// The plug-in as a host runs it: a mono track with a mono sidechain, blocks of 512 in double
// precision, then a freeze with Compensate Filters on, as the tool measures.
std::vector<double> frozenCurve(const Case& c, const audio_files::Recording& recording)
{
    PluginAudioProcessor plugin;
    // The order of the inputs counts: bus 0 is the main input and bus 1 the sidechain, as the
    // channel lookups below assume.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::mono());
    EXPECT_TRUE(plugin.setBusesLayout(layout));
    setParameter(plugin, ParameterIds::captureAlgorithm, static_cast<float>(captureAlgorithmChoiceOf(c.method)));
    setParameter(plugin, ParameterIds::captureLength, static_cast<float>(c.lengthIndex));
    setParameter(plugin, ParameterIds::smoothing, static_cast<float>(c.smoothing));
    setParameter(plugin, ParameterIds::latencyX, static_cast<float>(c.latencyX));
    plugin.setCompensatesFilters(true);
    plugin.setRateAndBufferSizeDetails(rate, hostBlock);
    plugin.prepareToPlay(rate, hostBlock);

    // The device's output y goes to the main input and its input x to the sidechain; swapped, the
    // plug-in would measure the inverse relation.
    const int mainChannel = plugin.getChannelIndexInProcessBlockBuffer(true, 0, 0);
    const int sidechainChannel = plugin.getChannelIndexInProcessBlockBuffer(true, 1, 0);
    juce::AudioBuffer<double> block(plugin.getTotalNumInputChannels(), hostBlock);
    juce::MidiBuffer midi;
    for (size_t done = 0; done < recording.x.size(); done += hostBlock)
    {
        const int n = static_cast<int>(std::min<size_t>(hostBlock, recording.x.size() - done));
        // The last block may be shorter: 1000 samples would go as 512 and 488. The allocation is
        // reused and old content dropped, since both channels are refilled before processing.
        block.setSize(block.getNumChannels(), n, false, false, true);
        std::copy_n(recording.y.data() + done, n, block.getWritePointer(mainChannel));
        std::copy_n(recording.x.data() + done, n, block.getWritePointer(sidechainChannel));
        plugin.processBlock(block, midi);
    }

    plugin.captureAndRefit();
    // The refit finishes while messages are pumped, so the table may be read only after this wait.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_TRUE(pumpMessagesUntil([&] { return !plugin.isRefitRunning(); }, 120000));
    std::vector<double> table(16384);
    for (int i = 0; i < 16384; ++i)
        table[static_cast<size_t>(i)] = plugin.transferFunction.getValue(i);
    return table;
}

class PipelineEquivalence : public testing::TestWithParam<Case>
{
};

TEST_P(PipelineEquivalence, TheToolsCurveIsThePluginsFrozenCurveBitForBit)
{
    const auto& c = GetParam();
    const auto recording = recordingOf(c);
    varenne_cli::MeasureSettings settings;
    settings.method = c.method;
    settings.lengthIndex = c.lengthIndex;
    settings.latencyX = c.latencyX;
    settings.smoothing = c.smoothing;
    settings.artist = juce::String("test");
    const auto measured = varenne_cli::measureRecording(recording, settings);
    ASSERT_EQ(measured.method(), c.method);
    if (c.material == Material::tone)
        EXPECT_EQ(measured.capture.compensated, c.dcBlocker) << "a blocker after a steady tone is taken out";

    const auto frozen = frozenCurve(c, recording);
    ASSERT_EQ(measured.table().size(), frozen.size());
    size_t differing = 0;
    // Counting gives one failure with a total instead of thousands; a NaN would count as differing
    // even if both tables held it.
    for (size_t i = 0; i < frozen.size(); ++i)
        differing += measured.table()[i] != frozen[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "of " << frozen.size() << " table entries";
}

const Case cases[] = {
    { "toneMean16k", Material::tone, false, EstimationMethod::Mean, 0, 0.0, 50 },
    { "toneOdr64kLatency", Material::tone, false, EstimationMethod::Odr, 2, 0.25, 50 },
    { "toneBetweenFiltersMean32k", Material::tone, true, EstimationMethod::Mean, 1, 0.0, 30 },
    { "toneBetweenFiltersOdr128k", Material::tone, true, EstimationMethod::Odr, 3, 0.5, 50 },
    { "probeMean64k", Material::probe, false, EstimationMethod::Mean, 2, 0.0, 50 },
    { "probeBetweenFiltersOdr16k", Material::probe, true, EstimationMethod::Odr, 0, 0.0, 80 },
    { "noiseMean32k", Material::noise, false, EstimationMethod::Mean, 1, 0.0, 50 },
    { "noiseThroughFiltersOdr64k", Material::noise, true, EstimationMethod::Odr, 2, 1.75, 10 },
};

INSTANTIATE_TEST_SUITE_P(Recordings, PipelineEquivalence, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
