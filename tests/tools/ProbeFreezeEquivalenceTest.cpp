// SPDX-License-Identifier: GPL-3.0-or-later
// One answer everywhere, for the probe played through gear between filters: the plug-in that
// heard the probe go through the device and froze at its end measures the curve between the
// filters found over the band, as the tool does on a recording of the same probe.
#include "GeneratedChains.h"
#include "MessagePump.h"
#include "analysis/MeasurementPipeline.h"
#include "analysis/Probe.h"
#include "measurement/MeasureTake.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace
{
constexpr double rate = 48000.0;
constexpr int hostBlock = 512;
constexpr int lengthIndex = 2; // 64k
constexpr int smoothing = 30;
constexpr auto method = EstimationMethod::Mean;
constexpr size_t musicBefore = 60000; // what the track played before the probe

// Gear as it is built: a curve between coupling high-passes, shaping and the converters' low-pass,
// delayed by an amount exact in the latency parameter's float steps. (A hard clip between
// couplings, the corners of its curve most sensitive to the filters, is measured 9.4e-4 apart:
// most of it, 6e-4, the tool's pipeline gives as well when its delay is taken as given rather
// than from the markers.)
struct Gear
{
    const char* name;
    chains::Curve curve;
    chains::Chain chain;
};

void PrintTo(const Gear& g, std::ostream* os)
{
    *os << g.name;
}

std::vector<Gear> gears()
{
    chains::Chain toneStack;
    toneStack.before = { { 1, 12.0 } };
    toneStack.after = { { 1, 25.0 } };
    toneStack.shapeAfter = chains::toneStack(rate);
    toneStack.delay = 37.25;
    toneStack.noiseDb = -100.0;

    chains::Chain coupled;
    coupled.before = { { 1, 20.0 } };
    coupled.after = { { 2, 30.0 } };
    coupled.shapeBefore = { chains::lowShelf(300.0, 4.0, rate) };
    coupled.delay = 130.5;
    coupled.noiseDb = -90.0;
    return { { "tubeLikeBeforeAToneStack", chains::tubeLike, toneStack },
             { "hardClipBeforeAToneStack", chains::hardClip, toneStack },
             { "softClipBetweenCouplings", chains::softClip, coupled } };
}

// What the plug-in hears: X the track (music, then the probe, then silence), Y the device's return.
struct Played
{
    std::vector<double> x;
    std::vector<double> y;
    size_t probeStart = 0;
    double delay = 0.0;
};

Played playedThrough(const Gear& gear)
{
    const analysis::Probe probe(rate, analysis::newestProbeEdition);
    Played played;
    std::mt19937_64 random(5);
    std::normal_distribution<double> gauss(0.0, 0.15);
    played.x.resize(musicBefore);
    for (auto& v : played.x)
        v = std::clamp(gauss(random), -0.9, 0.9);
    played.probeStart = played.x.size();
    const auto signal = probe.generate();
    played.x.insert(played.x.end(), signal.begin(), signal.end());
    played.x.resize(played.x.size() + 8192, 0.0);
    played.y = chains::play(played.x, chains::staticCurve(gear.curve), gear.chain, rate, played.x.size());
    played.delay = gear.chain.delay;
    return played;
}

void setParameter(PluginAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.valueTreeState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// The plug-in on a mono track with a mono sidechain, fed blocks of 512 in double precision as a
// host plays the recording, at the settings the tool measures with.
class Session
{
public:
    Session(const Played& recording, bool compensating) : played(recording)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(juce::AudioChannelSet::mono());
        layout.inputBuses.add(juce::AudioChannelSet::mono());
        layout.outputBuses.add(juce::AudioChannelSet::mono());
        EXPECT_TRUE(plugin.setBusesLayout(layout));
        setParameter(plugin, ParameterIds::captureAlgorithm, static_cast<float>(captureAlgorithmChoiceOf(method)));
        setParameter(plugin, ParameterIds::captureLength, static_cast<float>(lengthIndex));
        setParameter(plugin, ParameterIds::smoothing, static_cast<float>(smoothing));
        setParameter(plugin, ParameterIds::latencyX, static_cast<float>(played.delay));
        plugin.setCompensatesFilters(compensating);
        plugin.setRateAndBufferSizeDetails(rate, hostBlock);
        plugin.prepareToPlay(rate, hostBlock);
    }

    // The recording's samples from `from` until `until`.
    void play(size_t from, size_t until)
    {
        const int mainChannel = plugin.getChannelIndexInProcessBlockBuffer(true, 0, 0);
        const int sidechainChannel = plugin.getChannelIndexInProcessBlockBuffer(true, 1, 0);
        juce::AudioBuffer<double> block(plugin.getTotalNumInputChannels(), hostBlock);
        juce::MidiBuffer midi;
        for (size_t done = from; done < until; done += hostBlock)
        {
            const int n = static_cast<int>(std::min<size_t>(hostBlock, until - done));
            block.setSize(block.getNumChannels(), n, false, false, true);
            std::copy_n(played.y.data() + done, n, block.getWritePointer(mainChannel));
            std::copy_n(played.x.data() + done, n, block.getWritePointer(sidechainChannel));
            plugin.processBlock(block, midi);
        }
    }

    std::shared_ptr<const PublishedMeasurement> freeze()
    {
        ringX.resize(kLongestCaptureSamples);
        ringY.resize(kLongestCaptureSamples);
        plugin.readLatestPairs(ringX.data(), ringY.data(), kLongestCaptureSamples);
        plugin.captureAndRefit();
        return settled();
    }

    std::shared_ptr<const PublishedMeasurement> settled()
    {
        EXPECT_TRUE(pumpMessagesUntil([&] { return !plugin.isRefitRunning() && !plugin.isRefitQueued(); }, 300000));
        return plugin.publishedMeasurement();
    }

    PluginAudioProcessor plugin;
    std::vector<double> ringX; // the ring at the freeze
    std::vector<double> ringY;

private:
    const Played& played;
};

// The tool's measurement of the recording of the probe: from its first sample on, aligned by the
// markers, at the plug-in's settings.
varenne_cli::Measurement measuredByTheTool(const Played& played)
{
    audio_files::Recording recording;
    recording.sampleRate = rate;
    recording.x.assign(played.x.begin() + static_cast<std::ptrdiff_t>(played.probeStart), played.x.end());
    recording.y.assign(played.y.begin() + static_cast<std::ptrdiff_t>(played.probeStart), played.y.end());
    recording.totalFrames = static_cast<juce::int64>(recording.x.size());
    recording.probe = analysis::recogniseProbe(recording.x, rate);
    EXPECT_TRUE(recording.probe.has_value());
    varenne_cli::MeasureOptions options;
    options.settings.method = method;
    options.settings.smoothing = smoothing;
    options.settings.lengthIndex = lengthIndex;
    options.settings.artist = juce::String("test");
    options.automaticMethod = false;
    std::ostringstream log;
    return varenne_cli::measureTake(std::move(recording), options, log);
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return 1.0;
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// The probe's end as Y brings it back: the pairs the tool measures end there too.
size_t endOfTheReturnedProbe(const Played& played)
{
    return played.probeStart + analysis::Probe(rate, analysis::newestProbeEdition).length() +
           static_cast<size_t>(played.delay);
}

class ProbeFreeze : public testing::TestWithParam<Gear>
{
};
} // namespace

TEST_P(ProbeFreeze, MeasuresBetweenTheFiltersOverTheBandAsTheToolDoes)
{
    auto played = playedThrough(GetParam());
    const auto tool = measuredByTheTool(played);
    ASSERT_TRUE(tool.result.capture.filters.band.has_value());
    // Latency X set to the delay the tool's markers measured, so that both align the pairs alike.
    played.delay = static_cast<double>(tool.prepared.alignment.shift) + tool.result.latencyX;
    Session session(played, true);
    session.play(0, endOfTheReturnedProbe(played));
    const auto frozen = session.freeze();
    ASSERT_NE(frozen, nullptr);
    const auto& capture = *frozen->capture;
    ASSERT_TRUE(capture.filters.band.has_value()) << "the band section was in the history";
    EXPECT_TRUE(capture.compensated);

    const double difference = largestDifference(frozen->fit.curve, tool.result.table());
    RecordProperty("largestCurveDifference", std::to_string(difference));
    EXPECT_LE(difference, 1e-3);
}

TEST_P(ProbeFreeze, WithoutTheBandSectionSincePreparedMeasuresTheToneAloneAsBefore)
{
    // The host prepares the plug-in again after the probe's band section: the history forgets
    // it as the ring does, and holds only the probe's marker B and its tone.
    const auto played = playedThrough(GetParam());
    const analysis::Probe probe(rate, analysis::newestProbeEdition);
    const size_t from = played.probeStart + probe.layout().markerStart[1] - 4800;
    Session session(played, true);
    session.play(0, from);
    session.plugin.prepareToPlay(rate, hostBlock);
    session.play(from, endOfTheReturnedProbe(played));
    const auto frozen = session.freeze();
    ASSERT_NE(frozen, nullptr);
    EXPECT_FALSE(frozen->capture->filters.band.has_value());

    const auto capture = analysis::prepareCapture(session.ringX, session.ringY, frozen->capture->settings);
    ASSERT_TRUE(capture);
    const auto fit = analysis::fitCurve(*capture, method, smoothing);
    ASSERT_TRUE(fit);
    EXPECT_EQ(frozen->fit.curve, fit->curve);
}

TEST(ProbeFreeze, CompensationSwitchedOnLaterFindsTheBandSectionTheFreezeHeld)
{
    const auto played = playedThrough(gears().front());
    const auto end = endOfTheReturnedProbe(played);
    Session compensating(played, true);
    compensating.play(0, end);
    const auto measured = compensating.freeze();
    ASSERT_TRUE(measured && measured->capture->filters.band);

    // Frozen without compensation, then the track plays on for longer than the history holds
    // before Compensate Filters is switched on: the refit reads the history of the freeze.
    Session later(played, false);
    later.play(0, end);
    const auto plain = later.freeze();
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->capture->compensated);
    for (size_t heard = 0; heard < 13 * static_cast<size_t>(rate); heard += musicBefore)
        later.play(0, musicBefore);
    later.plugin.setCompensatesFilters(true);
    later.plugin.refitTransferFunction();
    const auto switched = later.settled();
    ASSERT_TRUE(switched && switched->capture->filters.band);
    EXPECT_EQ(switched->fit.curve, measured->fit.curve);
}

INSTANTIATE_TEST_SUITE_P(Gear, ProbeFreeze, testing::ValuesIn(gears()),
                         [](const auto& info) { return std::string(info.param.name); });
