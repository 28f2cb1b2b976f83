// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's audio callback driven as a device drives it: blocks of varying size, a
// loopback with latency, channels that come and go, a device that stops, dropouts and gaps
// before, during and after the take.
#include "devices/DuplexRecorder.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <numeric>

namespace
{
using varenne_cli::DuplexRecorder;

// Just enough of a device for audioDeviceAboutToStart: the active channels the slots come from.
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice() : juce::AudioIODevice("fake", "test") {}
    juce::StringArray getOutputChannelNames() override { return { "1", "2", "3" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2", "3" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64 }; }
    int getDefaultBufferSize() override { return 64; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 64; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    int getXRunCount() const noexcept override { return xruns; }

    juce::BigInteger activeInputs, activeOutputs;
    int xruns = 0;
};

// Slots as on JACK: the channel's place among the active ones.
DuplexRecorder::ChannelSlots slotsOf(int inputChannel, int outputChannel)
{
    return [inputChannel, outputChannel](juce::AudioIODevice& device)
    {
        const auto place = [](const juce::BigInteger& bits, int channel)
        {
            if (!bits[channel])
                return -1;
            int below = 0;
            for (int i = 0; i < channel; ++i)
                below += bits[i] ? 1 : 0;
            return below;
        };
        return std::make_pair(place(device.getActiveInputChannels(), inputChannel),
                              place(device.getActiveOutputChannels(), outputChannel));
    };
}

// Drives the callback with three active channels each way; the device's output channel
// `loopOutput` comes back on input channel `loopInput` `latency` samples later; the other
// inputs carry a constant. Returns the played blocks of the looped channel, concatenated.
struct Loopback
{
    int latency = 0;
    int loopOutput = 1;
    int loopInput = 2;
    std::deque<float> line;
    std::vector<float> playedOnOthers; // what the other outputs carried

    std::vector<float> run(DuplexRecorder& recorder, const std::vector<int>& blocks)
    {
        if (line.empty())
            line.assign(static_cast<size_t>(latency), 0.0f);
        std::vector<float> played;
        for (const int n : blocks)
        {
            std::vector<std::vector<float>> in(3, std::vector<float>(static_cast<size_t>(n), 0.25f));
            std::vector<std::vector<float>> out(3, std::vector<float>(static_cast<size_t>(n), 99.0f)); // garbage
            for (int i = 0; i < n; ++i)
            {
                in[static_cast<size_t>(loopInput)][static_cast<size_t>(i)] = line.front();
                line.pop_front();
            }
            const float* inputs[] = { in[0].data(), in[1].data(), in[2].data() };
            float* outputs[] = { out[0].data(), out[1].data(), out[2].data() };
            recorder.audioDeviceIOCallbackWithContext(inputs, 3, outputs, 3, n, {});
            for (size_t c = 0; c < 3; ++c)
            {
                auto& target = static_cast<int>(c) == loopOutput ? played : playedOnOthers;
                target.insert(target.end(), out[c].begin(), out[c].end());
            }
            line.insert(line.end(), out[static_cast<size_t>(loopOutput)].begin(),
                        out[static_cast<size_t>(loopOutput)].end());
        }
        return played;
    }
};

std::vector<float> ramp(size_t n)
{
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), 1.0f);
    return v;
}

struct LockCase
{
    const char* name;
    int latency;
    std::vector<int> blocks; // sizes, cycled
};

void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecorderLock : public testing::TestWithParam<LockCase>
{
};

// From the block after arm() the signal plays on its channel only, silence after it, and the
// input is recorded from that same block: the loop's latency shows as exactly that many
// samples, however the blocks are cut.
TEST_P(RecorderLock, RecordsTheInputSampleLockedToTheSignal)
{
    const auto& c = GetParam();
    const auto signal = ramp(1000);
    DuplexRecorder recorder(signal, 1300, slotsOf(2, 1));
    FakeDevice device;
    device.activeInputs.setRange(0, 3, true);
    device.activeOutputs.setRange(0, 3, true);
    recorder.audioDeviceAboutToStart(&device);
    Loopback loop;
    loop.latency = c.latency;

    std::vector<int> sizes;
    for (size_t i = 0; i < 80; ++i)
        sizes.push_back(c.blocks[i % c.blocks.size()]);
    const std::vector<int> before(sizes.begin(), sizes.begin() + 3);
    const std::vector<int> after(sizes.begin() + 3, sizes.end());
    const auto idle = loop.run(recorder, before);
    EXPECT_TRUE(std::all_of(idle.begin(), idle.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(recorder.completeBlocks(), 3u);
    recorder.arm();
    const auto played = loop.run(recorder, after);

    ASSERT_TRUE(recorder.isFinished());
    EXPECT_EQ(recorder.framesRecorded(), 1300u);
    EXPECT_FALSE(recorder.lostChannel());
    // Played: the signal from the first armed block, then silence.
    ASSERT_GE(played.size(), 1300u);
    EXPECT_EQ(std::vector<float>(played.begin(), played.begin() + 1000), signal);
    EXPECT_TRUE(std::all_of(played.begin() + 1000, played.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(loop.playedOnOthers.begin(), loop.playedOnOthers.end(), [](float v) { return v == 0.0f; }));
    // Recorded: the signal exactly `latency` samples late.
    const auto& recording = recorder.recording();
    ASSERT_EQ(recording.size(), 1300u);
    for (size_t n = 0; n < recording.size(); ++n)
    {
        const auto lag = static_cast<size_t>(c.latency);
        const float expected = n >= lag && n - lag < signal.size() ? signal[n - lag] : 0.0f;
        ASSERT_EQ(recording[n], expected) << "sample " << n;
    }
    const auto total = std::accumulate(sizes.begin(), sizes.end(), uint64_t { 0 });
    EXPECT_EQ(recorder.framesSeen(), total);
}

// The loop needs a latency of at least the largest block: a block's input cannot hold what
// the same block plays.
const LockCase lockCases[] = {
    { "evenBlocksLatencyOfABlock", 64, { 64 } },
    { "evenBlocksLatencyOfTwoBlocks", 128, { 64 } },
    { "unevenBlocksOddLatency", 101, { 37, 100, 5, 64 } },
    { "latencyAcrossManyBlocks", 413, { 128, 1, 17 } },
};

INSTANTIATE_TEST_SUITE_P(Blocks, RecorderLock, testing::ValuesIn(lockCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DuplexRecorder, FindsItsChannelsAmongTheActiveOnes)
{
    const auto signal = ramp(200);
    DuplexRecorder recorder(signal, 200, slotsOf(2, 1));
    FakeDevice device;
    device.activeInputs.setBit(2); // the only active input: the first array entry
    device.activeOutputs.setBit(0);
    device.activeOutputs.setBit(1); // the second array entry
    recorder.audioDeviceAboutToStart(&device);
    recorder.arm();

    std::vector<float> in(200, 0.5f);
    std::vector<float> out0(200, 9.0f);
    std::vector<float> out1(200, 9.0f);
    const float* inputs[] = { in.data() };
    float* outputs[] = { out0.data(), out1.data() };
    recorder.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 2, 200, {});
    EXPECT_TRUE(recorder.isFinished());
    EXPECT_EQ(out1, signal);
    EXPECT_EQ(out0, std::vector<float>(200, 0.0f));
    EXPECT_EQ(recorder.recording(), in);
}

// A channel that goes missing or a device that stops matters only during the take.
TEST(DuplexRecorder, NotesAFalteringStreamOnlyDuringTheTake)
{
    FakeDevice device;
    device.activeInputs.setBit(0);
    device.activeOutputs.setBit(0);
    std::vector<float> in(64, 0.0f);
    std::vector<float> out(64, 0.0f);
    const float* inputs[] = { in.data() };
    float* outputs[] = { out.data() };

    {
        DuplexRecorder recorder(ramp(100), 128, slotsOf(0, 0));
        recorder.audioDeviceAboutToStart(&device);
        recorder.audioDeviceIOCallbackWithContext(inputs, 0, outputs, 1, 64, {}); // before arm: no matter
        recorder.audioDeviceStopped();
        EXPECT_FALSE(recorder.lostChannel());
        EXPECT_FALSE(recorder.stoppedEarly());
        EXPECT_EQ(recorder.completeBlocks(), 0u);

        recorder.audioDeviceAboutToStart(&device);
        recorder.arm();
        recorder.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 1, 64, {});
        recorder.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 0, 64, {}); // the output went
        EXPECT_TRUE(recorder.lostChannel());
        EXPECT_EQ(recorder.framesRecorded(), 64u);
    }
    {
        DuplexRecorder recorder(ramp(100), 128, slotsOf(0, 0));
        recorder.audioDeviceAboutToStart(&device);
        recorder.arm();
        recorder.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 1, 64, {});
        recorder.audioDeviceStopped();
        EXPECT_TRUE(recorder.stoppedEarly());
    }
    {
        DuplexRecorder recorder(ramp(100), 128, slotsOf(0, 0));
        recorder.audioDeviceAboutToStart(&device);
        recorder.arm();
        recorder.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 1, 64, {});
        recorder.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 1, 64, {});
        ASSERT_TRUE(recorder.isFinished());
        recorder.audioDeviceIOCallbackWithContext(inputs, 0, outputs, 0, 64, {});
        recorder.audioDeviceStopped();
        recorder.audioDeviceError("gone");
        EXPECT_FALSE(recorder.lostChannel());
        EXPECT_FALSE(recorder.stoppedEarly());
        EXPECT_FALSE(recorder.reportedError());
    }
}

//==============================================================================
// Where a dropout (the device's xrun count rising, as the callback sees it) or a gap (the
// stream clock running a cycle ahead of the callback) falls. The stream: 3 blocks of 64 before
// arm(), then the take of 300 samples in blocks 3 .. 7, then 2 blocks more.
struct MarkCase
{
    const char* name;
    int xrunBeforeBlock; // -1: none
    int gapBeforeBlock;  // -1: none
    uint64_t steadyAtArm;
    int xrunsAtStart;
    int xrunsAtEnd;
    uint32_t clockAhead; // of the frames seen, from the first mark to the second
};

void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

class TakeMarks : public testing::TestWithParam<MarkCase>
{
};

// A dropout counts against the take when the device's count rose from the block the signal
// starts in to the one that fills the recording; one before it (the graph being set up) does
// not, and it restarts the steady blocks the take waits for. A gap shows as the clock running
// ahead of the frames the callback saw between the two marks.
TEST_P(TakeMarks, PlaceDropoutsAndGapsBeforeDuringOrAfterTheTake)
{
    const auto& c = GetParam();
    FakeDevice device;
    device.activeInputs.setBit(0);
    device.activeOutputs.setBit(0);
    uint32_t clock = std::numeric_limits<uint32_t>::max() - 300u; // wraps around during the take
    DuplexRecorder recorder(ramp(100), 300, slotsOf(0, 0), [&clock] { return clock; });
    recorder.audioDeviceAboutToStart(&device);
    std::vector<float> in(64, 0.5f);
    std::vector<float> out(64, 0.0f);
    const float* inputs[] = { in.data() };
    float* outputs[] = { out.data() };

    for (int block = 0; block < 10; ++block)
    {
        if (block == 3)
        {
            EXPECT_EQ(recorder.completeBlocks(), c.steadyAtArm);
            EXPECT_FALSE(recorder.takeStart());
            recorder.arm();
        }
        if (block == c.xrunBeforeBlock)
            ++device.xruns;
        if (block == c.gapBeforeBlock)
            clock += 64;
        recorder.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 1, 64, {});
        clock += 64;
        EXPECT_EQ(recorder.isFinished(), block >= 7) << "block " << block;
        EXPECT_EQ(recorder.takeEnd().has_value(), block >= 7) << "block " << block;
    }

    const auto start = recorder.takeStart();
    const auto end = recorder.takeEnd();
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->framesSeen, 3u * 64u);
    EXPECT_EQ(end->framesSeen, 7u * 64u);
    EXPECT_EQ(start->xruns, c.xrunsAtStart);
    EXPECT_EQ(end->xruns, c.xrunsAtEnd);
    EXPECT_EQ(static_cast<uint32_t>(end->clock - start->clock), 4u * 64u + c.clockAhead);
    EXPECT_EQ(recorder.recording(), std::vector<float>(300, 0.5f));
}

const MarkCase markCases[] = {
    { "none", -1, -1, 3, 0, 0, 0 },
    { "dropoutWhileSettingUp", 1, -1, 1, 1, 1, 0 },
    { "dropoutReportedAfterArmBeforeTheSignal", 3, -1, 3, 1, 1, 0 },
    { "dropoutDuringTheTake", 5, -1, 3, 0, 1, 0 },
    { "dropoutInTheLastBlock", 7, -1, 3, 0, 1, 0 },
    { "dropoutAfterTheTake", 8, -1, 3, 0, 0, 0 },
    { "gapWhileSettingUp", -1, 2, 3, 0, 0, 0 },
    { "gapBeforeTheSignal", -1, 3, 3, 0, 0, 0 },
    { "gapDuringTheTake", -1, 5, 3, 0, 0, 64 },
    { "gapBeforeTheLastBlock", -1, 7, 3, 0, 0, 64 },
    { "gapAfterTheTake", -1, 8, 3, 0, 0, 0 },
};

INSTANTIATE_TEST_SUITE_P(Stream, TakeMarks, testing::ValuesIn(markCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
