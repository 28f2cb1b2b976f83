// SPDX-License-Identifier: GPL-3.0-or-later
// Hardware measurements with the probe signal: generated devices with known curves and known
// delays played the probe, their returns measured as files by the `measure` command.
#include "ToolTestSupport.h"
#include "analysis/Probe.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <sstream>
#include <random>

using namespace tool_test;

namespace
{
constexpr double rate = 48000.0;
constexpr double toneHz = analysis::probeToneHz;
constexpr double gridStep = 2.0 / 16383.0;

using Curve = std::function<double(double)>;
// A device as a whole: the input signal in, the output out (devices with memory need both).
using Process = std::function<std::vector<double>(const std::vector<double>&)>;

Process staticDevice(Curve f)
{
    return [f](const std::vector<double>& x)
    {
        std::vector<double> y(x.size());
        std::transform(x.begin(), x.end(), y.begin(), f);
        return y;
    };
}

double softClip(double x)
{
    return std::tanh(2.0 * x);
}

double asymmetricClip(double x)
{
    return std::tanh(2.5 * (x + 0.1)) - std::tanh(0.25);
}

double hardClip(double x)
{
    return std::clamp(x, -0.6, 0.6);
}

// DC-coupled gear whose output sits on an offset: f(0) = 0.44.
double offsetClip(double x)
{
    return 0.44 + 0.5 * std::tanh(2.0 * x);
}

// A feed-forward compressor after a soft clip: envelope of |y| with 5 ms attack and 100 ms
// release, gain 1 / (1 + 4 envelope).
std::vector<double> compressor(const std::vector<double>& x)
{
    const double attack = 1.0 - std::exp(-1.0 / (0.005 * rate));
    const double release = 1.0 - std::exp(-1.0 / (0.1 * rate));
    std::vector<double> y(x.size());
    double envelope = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double v = softClip(x[n]);
        envelope += (std::abs(v) > envelope ? attack : release) * (std::abs(v) - envelope);
        y[n] = v / (1.0 + 4.0 * envelope);
    }
    return y;
}

// A soft clip with a slap-back echo: 0.3 of the output again 75 ms later.
std::vector<double> echo(const std::vector<double>& x)
{
    const auto delay = static_cast<size_t>(0.075 * rate);
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n)
        y[n] = softClip(x[n]) + (n >= delay ? 0.3 * softClip(x[n - delay]) : 0.0);
    return y;
}

// A soft clip followed by a first-order high-pass at 40 Hz (a strong coupling capacitor).
std::vector<double> highPass(const std::vector<double>& x)
{
    const double a = 1.0 / (1.0 + 2.0 * M_PI * 40.0 / rate);
    std::vector<double> y(x.size());
    double previousIn = 0.0;
    double previousOut = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double v = softClip(x[n]);
        previousOut = a * (previousOut + v - previousIn);
        previousIn = v;
        y[n] = previousOut;
    }
    return y;
}

// v delayed by d samples (any real d) by a Blackman-windowed sinc 257 taps long: exact for the
// probe's content, which lies below a quarter of the sample rate. Zero outside v.
std::vector<double> delayed(const std::vector<double>& v, double d, size_t length)
{
    constexpr int half = 128;
    std::vector<double> out(length, 0.0);
    for (size_t n = 0; n < length; ++n)
    {
        const double t = static_cast<double>(n) - d;
        const auto centre = static_cast<std::ptrdiff_t>(std::floor(t));
        double sum = 0.0;
        for (std::ptrdiff_t k = centre - half + 1; k <= centre + half; ++k)
        {
            if (k < 0 || k >= static_cast<std::ptrdiff_t>(v.size()))
                continue;
            const double u = t - static_cast<double>(k);
            const double sinc = std::abs(u) < 1e-12 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
            const double w = 0.42 + 0.5 * std::cos(M_PI * u / half) + 0.08 * std::cos(2.0 * M_PI * u / half);
            sum += v[static_cast<size_t>(k)] * sinc * w;
        }
        out[n] = sum;
    }
    return out;
}

struct Case
{
    const char* name;
    Process device;
    Curve curve; // the static curve, when the device has one
    // Of the ideal curve g(x) = curve(x * probePeak) / its peak on [-1, 1]: largest |g'|,
    // largest |g''| and largest jump of g' (for the error budget).
    double slope, curvature, kink;
    double delay;         // samples the return lags the probe (negative: the return started late)
    double lengthSeconds; // of the return minus the probe's, before the delay
    double noise;         // RMS of white noise added to the return
    bool isStatic;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

constexpr double p = analysis::probePeak;
// Output peaks over the tone's range: tanh(2p); asymmetric: |f(-p)|; hard clip: 0.6.
const double softPeak = std::tanh(2.0 * p);
const double asymmetricPeak = std::abs(asymmetricClip(-p));
const double offsetPeak = offsetClip(p);

const Case cases[] = {
    { "softClipLateByAFraction", staticDevice(softClip), softClip, 2 * p / softPeak, 4 * p* p * 0.7699 / softPeak, 0,
      1234.37, 0.5, 1e-3, true },
    { "softClipEarlyByThousands", staticDevice(softClip), softClip, 2 * p / softPeak, 4 * p* p * 0.7699 / softPeak, 0,
      -2345.71, 0.2, 1e-3, true },
    { "asymmetricLateBySeconds", staticDevice(asymmetricClip), asymmetricClip, 2.5 * p / asymmetricPeak,
      6.25 * p* p * 0.7699 / asymmetricPeak, 0, 3.2 * rate + 0.25, -0.5, 1e-3, true },
    { "asymmetricEarlyPastMarkerA", staticDevice(asymmetricClip), asymmetricClip, 2.5 * p / asymmetricPeak,
      6.25 * p* p * 0.7699 / asymmetricPeak, 0, -1.5 * rate - 0.62, 0.3, 1e-3, true },
    { "hardClipSlightlyLate", staticDevice(hardClip), hardClip, p / 0.6, 0, p / 0.6, 17.5, 0.0, 1e-3, true },
    { "hardClipShorterReturn", staticDevice(hardClip), hardClip, p / 0.6, 0, p / 0.6, 40000.93, -1.2, 1e-3, true },
    // Its lead-in returns a constant and no noise at all: static, not a noisy recording.
    { "offsetWithoutNoise", staticDevice(offsetClip), offsetClip, p / offsetPeak, 2 * p* p * 0.7699 / offsetPeak, 0,
      611.3, 0.5, 0.0, true },
    { "compressor", compressor, nullptr, 0, 0, 0, 777.5, 0.5, 1e-3, false },
    { "echo", echo, nullptr, 0, 0, 0, 5000.2, 0.5, 1e-3, false },
    // A coupling capacitor after the curve opens a loop, but the measurement takes it out.
    { "highPassAfterTheCurve", highPass, nullptr, 0, 0, 0, 321.45, 0.5, 1e-3, true },
};

// The probe's return: the device's output of the probe, delayed and with noise, as recorded.
std::vector<double> returnOf(const Case& c, const std::vector<double>& probe)
{
    const double length = static_cast<double>(probe.size()) + c.lengthSeconds * rate + c.delay;
    auto y = c.device(delayed(probe, c.delay, static_cast<size_t>(std::max(0.0, length))));
    if (c.noise <= 0.0)
        return y;
    std::mt19937_64 random(12345);
    std::normal_distribution<double> gauss(0.0, c.noise);
    for (double& v : y)
        v += gauss(random);
    return y;
}

// The error budget of the curve on the probe's final tone, as for the tones of
// MeasureAccuracyTest: chord error of the Mean method step^2/8 |g''| (step^2/8 for the
// sampled peak's stretch, times the largest slope), a kink's chord and rounding by the
// 51-point smoothing, the half-step shift; plus the latency parameter's rounding (0.005
// samples of the tone, times the slope) and the noise averaged over the capture's sweeps
// (1e-3 over ~600 sweeps, 4 sigma: 2e-4). Doubled, as in MeasureAccuracyTest.
double curveTolerance(double slope, double curvature, double kink)
{
    const double step = 2.0 * M_PI * toneHz / rate;
    const double chord = step * step / 8.0 * (curvature + slope) + step * kink / 4.0;
    const double smoothing = 0.094 * kink * 25 * gridStep;
    const double shift = gridStep / 2.0 * slope;
    const double rounding = 0.005 * step * slope;
    return 2.0 * (chord + smoothing + shift + rounding + 2e-4);
}

class ProbeMeasurement : public testing::TestWithParam<Case>
{
};

TEST_P(ProbeMeasurement, FindsTheDelayFromTheMarkerAndJudgesTheDevice)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto probe = analysis::Probe(rate).generate();
    writeWav(folder.file("probe.wav"), { probe });
    writeWav(folder.file("return.wav"), { returnOf(c, probe) });

    const auto run =
        runInProcess({ "measure", folder.file("probe.wav").getFullPathName(), "--output-wav",
                       folder.file("return.wav").getFullPathName(), "-o", folder.file("curve.tfunc").getFullPathName(),
                       "--report", folder.file("report.json").getFullPathName() });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto report = juce::JSON::parse(folder.file("report.json"));
    ASSERT_TRUE(report.isObject()) << folder.file("report.json").loadFileAsString();

    EXPECT_EQ(report["latencyFrom"].toString(), "marker");
    EXPECT_EQ(static_cast<bool>(report["static"]), c.isStatic) << run.out;
    EXPECT_NE(run.out.find(c.isStatic ? "device        static\n" : "device        not static: "), std::string::npos)
        << run.out;

    if (c.curve)
    {
        // Static devices only: the delay of a filter or an echo is not a single number.
        EXPECT_NEAR(static_cast<double>(report["latencySamples"]), c.delay, 0.05);
        const double peak = std::max(std::abs(c.curve(-p)), std::abs(c.curve(p)));
        const auto table = readTable(folder.file("curve.tfunc"));
        double worst = 0.0;
        for (size_t i = 0; i < table.size(); ++i)
            worst = std::max(worst, std::abs(table[i] - c.curve(gridInput(i, table.size()) * p) / peak));
        EXPECT_LT(worst, curveTolerance(c.slope, c.curvature, c.kink));
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, ProbeMeasurement, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

namespace
{
juce::StringArray measureArgs(const TempFolder& folder, juce::StringArray extra = {})
{
    juce::StringArray args { "measure",      folder.file("probe.wav").getFullPathName(),
                             "--output-wav", folder.file("return.wav").getFullPathName(),
                             "-o",           folder.file("curve.tfunc").getFullPathName(),
                             "--report",     folder.file("report.json").getFullPathName() };
    args.addArray(extra);
    return args;
}

// The probe file: mono 32-bit float at the asked rate, peak -1 dBFS, ending in 131072 + 0.5 s
// of the full-level tone, and recognised as the probe by what `measure` reads of its head.
TEST(SignalCommand, WritesAMonoFloatProbeThatMeasureRecognises)
{
    for (const double sampleRate : { 44100.0, 96000.0 })
    {
        TempFolder folder;
        const auto file = folder.file("probe.wav");
        const auto run = runExecutable(
            { "signal", "-o", file.getFullPathName(), "--rate", juce::String(static_cast<int>(sampleRate)) });
        ASSERT_EQ(run.exitCode, 0) << run.err;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->numChannels, 1u);
        EXPECT_EQ(reader->sampleRate, sampleRate);
        EXPECT_EQ(reader->bitsPerSample, 32u);
        EXPECT_TRUE(reader->usesFloatingPointData);

        const auto samples = readWav(file)[0];
        const analysis::Probe probe(sampleRate, analysis::newestProbeEdition);
        const auto& layout = probe.layout();
        ASSERT_EQ(samples.size(), layout.total);
        double peak = 0.0;
        for (double v : samples)
            peak = std::max(peak, std::abs(v));
        EXPECT_NEAR(peak, analysis::probePeak, 1e-3);
        EXPECT_LT(peak, 1.0);
        EXPECT_GE(layout.fullLevel.length, 131072u + layout.settle);
        EXPECT_EQ(layout.fullLevel.start + layout.fullLevel.length, samples.size());

        const std::vector<double> head(samples.begin(), samples.begin() + static_cast<long>(probe.headFrames()));
        EXPECT_TRUE(probe.isStartOf(head));
        // Another rate's probe differs.
        EXPECT_FALSE(analysis::Probe(sampleRate * 2.0, analysis::newestProbeEdition).isStartOf(head));
        auto tone = record(sine(110.0), softClip, head.size()).x;
        EXPECT_FALSE(probe.isStartOf(tone));
    }
}

// With the probe the markers decide whatever the latency options say; the report says so.
TEST(ProbeLatency, TheMarkersWinOverLatencyOptions)
{
    TempFolder folder;
    const auto probe = analysis::Probe(rate).generate();
    writeWav(folder.file("probe.wav"), { probe });
    const Case c { "late", staticDevice(softClip), softClip, 0, 0, 0, 12.5, 0.0, 0.0, true };
    writeWav(folder.file("return.wav"), { returnOf(c, probe) });

    for (const auto& options :
         { juce::StringArray {}, juce::StringArray { "--latency-x", "3" }, juce::StringArray { "--auto-latency" } })
    {
        const auto run = runInProcess(measureArgs(folder, options));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto report = juce::JSON::parse(folder.file("report.json"));
        EXPECT_EQ(report["latencyFrom"].toString(), "marker") << options.joinIntoString(" ");
        EXPECT_NEAR(static_cast<double>(report["latencySamples"]), 12.5, 0.05);
    }
}

// A Y that is not the probe's return: a clear failure, and nothing is written.
TEST(ProbeLatency, ReturnWithoutTheMarkerFails)
{
    TempFolder folder;
    const auto probe = analysis::Probe(rate).generate();
    writeWav(folder.file("probe.wav"), { probe });
    writeWav(folder.file("return.wav"), { record(sine(110.0), softClip, probe.size()).y });
    const auto run = runInProcess(measureArgs(folder));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("its markers are not in Y"), std::string::npos) << run.err;
    EXPECT_FALSE(folder.file("curve.tfunc").exists());
    EXPECT_FALSE(folder.file("report.json").exists());
}

// Mean on noise-like material reproduces a tanh poorly (consecutive samples jump across the
// curve, and the chords between them miss it), ODR well: by default ODR's curve is written and
// the output names it; with Mean asked for, the report names ODR as the better method.
TEST(MeasureReport, TheBetterMethodIsWrittenOrNamed)
{
    TempFolder folder;
    std::mt19937_64 random(7);
    std::normal_distribution<double> gauss(0.0, 0.3);
    Recorded noise;
    for (size_t n = 0; n < 20000; ++n)
    {
        noise.x.push_back(std::clamp(gauss(random), -1.0, 1.0));
        noise.y.push_back(softClip(noise.x.back()));
    }
    writeWav(folder.file("in.wav"), { noise.x, noise.y });
    const auto run = [&folder](juce::StringArray extra)
    {
        juce::StringArray args { "measure",  "@in.wav", "-o",       "@curve.tfunc",
                                 "--length", "16k",     "--report", "@report.json" };
        args.addArray(extra);
        return runInProcess(folder.resolve(args));
    };

    const auto automatic = run({});
    ASSERT_EQ(automatic.exitCode, 0) << automatic.err;
    auto report = juce::JSON::parse(folder.file("report.json"));
    EXPECT_EQ(report["method"].toString(), "odr");
    EXPECT_EQ(report["latencyFrom"].toString(), "correlation");
    EXPECT_FALSE(static_cast<bool>(report["probe"]));
    EXPECT_NE(automatic.out.find("method        ODR written: it reproduces this recording at"), std::string::npos)
        << automatic.out;
    // Aligned as recorded: nothing left to the latencies, not a whole sample moved into them.
    EXPECT_NE(automatic.out.find("latency X 0.00, latency Y 0.00\n"), std::string::npos) << automatic.out;
    EXPECT_NE(automatic.out.find("delay         X and Y aligned (found)\n"), std::string::npos) << automatic.out;
    // The printout speaks from the report's findings, whichever method was written.
    ASSERT_TRUE(report["hysteresis"].isDouble()) << folder.file("report.json").loadFileAsString();
    std::ostringstream gap;
    gap << std::fixed << std::setprecision(6) << static_cast<double>(report["hysteresis"]);
    EXPECT_NE(automatic.out.find("hysteresis    largest gap between rising and falling branches " + gap.str()),
              std::string::npos)
        << automatic.out;

    const auto mean = run({ "--method", "mean" });
    ASSERT_EQ(mean.exitCode, 0) << mean.err;
    report = juce::JSON::parse(folder.file("report.json"));
    EXPECT_EQ(report["betterMethod"].toString(), "odr");
    EXPECT_LT(static_cast<double>(report["otherMethodErrorDb"]),
              static_cast<double>(report["reproductionErrorDb"]) - 10);
    EXPECT_NE(mean.out.find("try --method odr"), std::string::npos) << mean.out;
}
} // namespace
