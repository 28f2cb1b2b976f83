// SPDX-License-Identifier: GPL-3.0-or-later
// Re-amp takes as users make them: music-like or tonal material through a device, delayed by
// the device and the routing, with loud and quiet parts, channels in any order. Each take
// either measures the device's curve, or fails with the message that names the mistake.
#include "ToolTestSupport.h"
#include "analysis/Probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tool_test;

namespace
{
constexpr double rate = 48000.0;

double device(double x)
{
    return std::tanh(2.0 * x);
}

// Broadband and unambiguous: 48 sines at unrelated frequencies from 60 Hz to 6 kHz, peaking
// near 0.9; a function of time, so any delay is exact.
Signal music()
{
    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> frequency(std::log(60.0), std::log(6000.0));
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    std::vector<std::pair<double, double>> partials;
    for (int i = 0; i < 48; ++i)
        partials.emplace_back(2.0 * M_PI * std::exp(frequency(random)) / rate, phase(random));
    return [partials](double t)
    {
        double sum = 0.0;
        for (const auto& [omega, phi] : partials)
            sum += std::sin(omega * t + phi);
        return 0.9 * sum / 12.0;
    };
}

struct TakeCase
{
    const char* name;
    Signal signal;
    double delay; // samples Y lags X
    size_t length;
    const char* delayLine; // what the delay line says
    const char* warning;   // on stderr, or nullptr
};

void PrintTo(const TakeCase& c, std::ostream* os)
{
    *os << c.name;
}

// A tone decaying 30 dB over its second half, or falling silent.
Signal fading(bool silentTail)
{
    return [silentTail](double t)
    {
        const double loud = 3.0 * 65536.0;
        const double tone = 0.9 * std::sin(2.0 * M_PI * 110.0 * t / rate);
        if (t < loud)
            return tone;
        return silentTail ? 0.0 : tone * std::pow(10.0, -1.5 * std::min(1.0, (t - loud) / loud));
    };
}

// Plucked notes: the music decaying from its loudest at the start (a DI export, aligned), or
// swelling to its loudest over the last two seconds.
Signal plucked(bool swelling)
{
    return [notes = music(), swelling](double t)
    {
        const double seconds = swelling ? std::max(0.0, (411200.0 - t) / rate - 2.0) : t / rate;
        return (swelling ? 0.45 : 1.0) * notes(t) * std::exp(-seconds / 2.0);
    };
}

const TakeCase takeCases[] = {
    { "musicLate37", music(), 37.25, 200000, "Y lags X by 37.25 samples (found), compensated", nullptr },
    { "musicLate700", music(), 700.0, 200000, "Y lags X by 700.00 samples (found), compensated", nullptr },
    { "musicLate6000", music(), 6000.0, 220000, "Y lags X by 6000.00 samples (found), compensated", nullptr },
    { "musicEarly6000", music(), -6000.0, 220000, "X lags Y by 6000.00 samples (found), compensated",
      "X and Y look swapped" },
    // A 110 Hz tone repeats every 436.36 samples: 700 is -172.73 modulo that, the nearest 0.
    { "toneLate700", sine(110.0, 0.9), 700.0, 200000, "X lags Y by 172.73 samples (found), compensated", nullptr },
    { "decayingEnding", fading(false), 12.0, 6 * 65536, "Y lags X by 12.00 samples (found), compensated", nullptr },
    { "silentTail", fading(true), 12.0, 6 * 65536, "Y lags X by 12.00 samples (found), compensated", nullptr },
    // The loudest part at either end: the window moves to where the delay leaves it whole.
    { "pluckedAligned", plucked(false), 0.0, 411200, "X and Y aligned (found)\n", nullptr },
    { "pluckedEarly1", plucked(false), -1.0, 411200, "X lags Y by 1.00 samples (found), compensated",
      "X and Y look swapped" },
    { "pluckedEarly37", plucked(false), -37.0, 411200, "X lags Y by 37.00 samples (found), compensated",
      "X and Y look swapped" },
    { "pluckedEarly3000", plucked(false), -3000.0, 411200, "X lags Y by 3000.00 samples (found), compensated",
      "X and Y look swapped" },
};

class ReampTakes : public testing::TestWithParam<TakeCase>
{
};

TEST_P(ReampTakes, MeasureTheDeviceWithTheDelayTakenOut)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto take = record(c.signal, device, c.length, 0.0, c.delay);
    writeWav(folder.file("take.wav"), { take.x, take.y });
    const auto run =
        runInProcess(folder.resolve({ "measure", "@take.wav", "-o", "@curve.tfunc", "--report", "@r.json" }));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("delay         ") + c.delayLine), std::string::npos) << run.out;
    if (c.warning != nullptr)
        EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    else
        EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    const auto report = juce::JSON::parse(folder.file("r.json"));
    EXPECT_EQ(report["latencyFrom"].toString(), "correlation");
    // The report's delay is the one the line gives, positive when Y lags.
    const std::string line = c.delayLine;
    double stated = 0.0;
    if (line.find(" by ") != std::string::npos)
        stated = std::stod(line.substr(line.find(" by ") + 4)) * (line.rfind("Y lags", 0) == 0 ? 1.0 : -1.0);
    EXPECT_NEAR(static_cast<double>(report["latencySamples"]), stated, 0.006) << run.out;
    EXPECT_TRUE(static_cast<bool>(report["static"])) << run.out;
    EXPECT_LT(static_cast<double>(report["reproductionErrorDb"]), -40.0) << run.out;
    // The loud part is measured, not a fade or a silent tail: X peaks there within 1 dB of the
    // whole take's peak.
    double peak = 0.0;
    for (double v : take.x)
        peak = std::max(peak, std::abs(v));
    const auto window = run.out.find("window        ");
    ASSERT_NE(window, std::string::npos) << run.out;
    const auto peakText = run.out.find("X peak ", window);
    ASSERT_NE(peakText, std::string::npos) << run.out;
    EXPECT_NEAR(std::stod(run.out.substr(peakText + 7)), 20.0 * std::log10(peak), 1.0) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Takes, ReampTakes, testing::ValuesIn(takeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A take loudest at its very end whose return lags: the end of X has no partner in Y, so the
// window moves earlier by the delay, and the take measures.
TEST(ReampTakeWindow, MovesWhereTheDelayLeavesItWhole)
{
    TempFolder folder;
    const auto take = record(plucked(true), device, 411200, 0.0, 3000.0);
    writeWav(folder.file("take.wav"), { take.x, take.y });
    const auto run = runInProcess(folder.resolve({ "measure", "@take.wav", "-o", "@curve.tfunc" }));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("window        7.14 .. 8.50 s (the widest input range)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("delay         Y lags X by 3000.00 samples (found), compensated"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("device        static"), std::string::npos) << run.out;
}

// The options that pin the measured part, and the warning for a take that stays quiet.
TEST(ReampTakeWindow, StartNewestAndAQuietTake)
{
    TempFolder folder;
    const auto take = record(fading(false), device, 6 * 65536);
    writeWav(folder.file("take.wav"), { take.x, take.y });
    const auto run = [&folder](juce::StringArray extra)
    {
        juce::StringArray args { "measure", "@take.wav", "-o", "@curve.tfunc" };
        args.addArray(extra);
        return runInProcess(folder.resolve(args));
    };
    const auto widest = run({});
    ASSERT_EQ(widest.exitCode, 0) << widest.err;
    EXPECT_NE(widest.out.find("(the widest input range), X peak -0.9 dBFS"), std::string::npos) << widest.out;
    const auto newest = run({ "--newest" });
    ASSERT_EQ(newest.exitCode, 0) << newest.err;
    EXPECT_NE(newest.out.find("6.83 .. 8.19 s (the newest samples), X peak -20.9 dBFS"), std::string::npos)
        << newest.out;
    EXPECT_NE(newest.err.find("warning: the measured part of X peaks at -20.9 dBFS, more than 20 dB under full "
                              "scale"),
              std::string::npos)
        << newest.err;
    const auto pinned = run({ "--start", "1.5" });
    ASSERT_EQ(pinned.exitCode, 0) << pinned.err;
    EXPECT_NE(pinned.out.find("1.50 .. 2.87 s (as --start asks)"), std::string::npos) << pinned.out;
}

// X and Y in any two channels of a multichannel take.
TEST(ReampTakeChannels, XAndYArePickedByChannel)
{
    TempFolder folder;
    const auto take = record(music(), device, 100000, 0.0, 20.0);
    const std::vector<double> silence(take.x.size(), 0.0);
    writeWav(folder.file("multi.wav"), { silence, take.y, silence, take.x });
    const auto picked = runInProcess(folder.resolve(
        { "measure", "@multi.wav", "-o", "@curve.tfunc", "--x-channel", "4", "--y-channel", "2", "--length", "32k" }));
    ASSERT_EQ(picked.exitCode, 0) << picked.err;
    EXPECT_NE(picked.out.find("Y lags X by 20.00 samples (found)"), std::string::npos) << picked.out;
    const auto silent = runInProcess(folder.resolve({ "measure", "@multi.wav", "-o", "@silent.tfunc" }));
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_NE(silent.err.find("multi.wav channel 1 (X) is silent"), std::string::npos) << silent.err;
    EXPECT_FALSE(folder.file("silent.tfunc").exists());
}

// The probe on the wrong channel, or played at another rate: errors that say what happened.
TEST(ReampTakeMistakes, ProbeInYAndMarkersThatDisagree)
{
    TempFolder folder;
    const analysis::Probe probe(rate);
    const auto samples = probe.generate();
    // The interface's latency: the return starts 480 samples late.
    std::vector<double> played(samples.size() + 4800, 0.0);
    for (size_t n = 0; n < samples.size(); ++n)
        played[n + 480] = device(samples[n]);
    writeWav(folder.file("probe.wav"), { samples });
    writeWav(folder.file("return.wav"), { played });
    const auto swapped =
        runInProcess(folder.resolve({ "measure", "@return.wav", "--output-wav", "@probe.wav", "-o", "@curve.tfunc" }));
    EXPECT_EQ(swapped.exitCode, 1);
    EXPECT_NE(swapped.err.find("Y begins with the probe signal, not X: X and Y look swapped"), std::string::npos)
        << swapped.err;

    // A device without latency (a gentle saturator in software) returns the probe from its first
    // sample nearly as it was, so X seems to begin with the probe too: the file that holds it
    // exactly is the probe, and swapped files are still named.
    std::vector<double> immediate(samples.size());
    for (size_t n = 0; n < samples.size(); ++n)
        immediate[n] = 0.9 * std::tanh(samples[n]);
    ASSERT_TRUE(probe.isStartOf(immediate)) << "the return must look like the probe for this case";
    writeWav(folder.file("immediate.wav"), { immediate });
    const auto swappedImmediate = runInProcess(
        folder.resolve({ "measure", "@immediate.wav", "--output-wav", "@probe.wav", "-o", "@immediate.tfunc" }));
    EXPECT_EQ(swappedImmediate.exitCode, 1);
    EXPECT_NE(swappedImmediate.err.find("X and Y look swapped"), std::string::npos) << swappedImmediate.err;
    EXPECT_FALSE(folder.file("immediate.tfunc").exists());
    const auto inOrder = runInProcess(
        folder.resolve({ "measure", "@probe.wav", "--output-wav", "@immediate.wav", "-o", "@immediate.tfunc" }));
    EXPECT_EQ(inOrder.exitCode, 0) << inOrder.err;

    // Played 0.1 % fast (another clock): marker B arrives 3 samples early against marker A.
    std::vector<double> fast(samples.size());
    for (size_t n = 0; n < fast.size(); ++n)
    {
        const double t = static_cast<double>(n) * 1.001;
        const auto i = static_cast<size_t>(t);
        const double f = t - static_cast<double>(i);
        fast[n] = i + 1 < samples.size() ? device((1.0 - f) * samples[i] + f * samples[i + 1]) : 0.0;
    }
    writeWav(folder.file("fast.wav"), { fast });

    // Written for 44.1 kHz, played unresampled in a 48 kHz session and exported at 44.1 kHz:
    // 8.8 % fast, the markers are lost, and the error says the rate may be why.
    const analysis::Probe probe44(44100.0);
    const auto samples44 = probe44.generate();
    std::vector<double> sessionAt48(static_cast<size_t>(static_cast<double>(samples44.size()) * 44100.0 / 48000.0));
    for (size_t n = 0; n < sessionAt48.size(); ++n)
    {
        const double t = static_cast<double>(n) * 48000.0 / 44100.0;
        const auto i = static_cast<size_t>(t);
        const double f = t - static_cast<double>(i);
        sessionAt48[n] = i + 1 < samples44.size() ? device((1.0 - f) * samples44[i] + f * samples44[i + 1]) : 0.0;
    }
    writeWav(folder.file("probe44.wav"), { samples44 }, 44100.0);
    writeWav(folder.file("session48.wav"), { sessionAt48 }, 44100.0);
    const auto otherRate = runInProcess(
        folder.resolve({ "measure", "@probe44.wav", "--output-wav", "@session48.wav", "-o", "@rate.tfunc" }));
    EXPECT_EQ(otherRate.exitCode, 1);
    EXPECT_NE(otherRate.err.find("played and recorded at 44100 Hz? (a probe played at another rate loses them"),
              std::string::npos)
        << otherRate.err;
    EXPECT_FALSE(folder.file("rate.tfunc").exists());
    const auto drifting =
        runInProcess(folder.resolve({ "measure", "@probe.wav", "--output-wav", "@fast.wav", "-o", "@curve.tfunc" }));
    EXPECT_EQ(drifting.exitCode, 1);
    EXPECT_NE(drifting.err.find("the probe's markers give different delays"), std::string::npos) << drifting.err;
    EXPECT_FALSE(folder.file("curve.tfunc").exists());
}

// A return far below full scale stands too little above its noise: a recording problem.
TEST(ReampTakeMistakes, ANoisyReturnIsARecordingProblem)
{
    TempFolder folder;
    const analysis::Probe probe(rate);
    const auto samples = probe.generate();
    std::mt19937_64 random(5);
    std::normal_distribution<double> noise(0.0, std::pow(10.0, -90.0 / 20.0));
    std::vector<double> quiet(samples.size());
    for (size_t n = 0; n < quiet.size(); ++n)
        quiet[n] = std::pow(10.0, -70.0 / 20.0) * device(samples[n]) + noise(random);
    writeWav(folder.file("probe.wav"), { samples });
    writeWav(folder.file("quiet.wav"), { quiet });
    const auto run = runInProcess(folder.resolve(
        { "measure", "@probe.wav", "--output-wav", "@quiet.wav", "-o", "@curve.tfunc", "--report", "@r.json" }));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("a recording limit, not the device's behaviour"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("depends on the level"), std::string::npos) << run.out;
    const auto report = juce::JSON::parse(folder.file("r.json"));
    EXPECT_LT(static_cast<double>(report["noiseMarginDb"]), 30.0);
}
} // namespace

namespace
{
// A 64-bit float WAV as analysis tools write it: fmt of IEEE float, 64 bits.
void writeFloat64Wav(const juce::File& file, const std::vector<std::vector<double>>& channels)
{
    juce::MemoryOutputStream out;
    const auto frames = static_cast<int>(channels.front().size());
    const auto numChannels = static_cast<short>(channels.size());
    out.write("RIFF", 4);
    out.writeInt(4 + 8 + 16 + 8 + frames * numChannels * 8);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    out.writeInt(16);
    out.writeShort(3);
    out.writeShort(numChannels);
    out.writeInt(48000);
    out.writeInt(48000 * numChannels * 8);
    out.writeShort(static_cast<short>(numChannels * 8));
    out.writeShort(64);
    out.write("data", 4);
    out.writeInt(frames * numChannels * 8);
    for (int i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            out.writeDouble(channel[static_cast<size_t>(i)]);
    file.replaceWithData(out.getData(), out.getDataSize());
}

// 64-bit float takes are read (as their 32-bit copies), and the WAVs the tool writes carry the
// complete header of float data: an 18-byte fmt chunk and a fact chunk.
TEST(ReampTakeFiles, SixtyFourBitFloatIsReadAndWrittenWavsAreComplete)
{
    TempFolder folder;
    const auto take = record(music(), device, 40000, 0.0, 7.0);
    writeFloat64Wav(folder.file("take64.wav"), { take.x, take.y });
    writeWav(folder.file("take32.wav"), { take.x, take.y });
    for (const auto* name : { "take64", "take32" })
        ASSERT_EQ(runInProcess(folder.resolve({ "measure", juce::String("@") + name + ".wav", "-o",
                                                juce::String("@") + name + ".tfunc", "--length", "16k" }))
                      .exitCode,
                  0)
            << name;
    EXPECT_EQ(readTable(folder.file("take64.tfunc")), readTable(folder.file("take32.tfunc")));

    ASSERT_EQ(runInProcess(folder.resolve({ "signal", "-o", "@probe.wav" })).exitCode, 0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(folder.file("probe.wav").loadFileAsData(bytes));
    const auto* data = static_cast<const char*>(bytes.getData());
    ASSERT_GT(bytes.getSize(), 58u);
    EXPECT_EQ(std::string(data + 12, 4), "fmt ");
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(data + 16), 18u);
    EXPECT_EQ(juce::ByteOrder::littleEndianShort(data + 20), 3u);
    EXPECT_EQ(juce::ByteOrder::littleEndianShort(data + 36), 0u); // cbSize
    EXPECT_EQ(std::string(data + 38, 4), "fact");
    EXPECT_EQ(std::string(data + 50, 4), "data");
}
} // namespace
