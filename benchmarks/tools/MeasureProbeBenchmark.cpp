// SPDX-License-Identifier: GPL-3.0-or-later
// A whole `measure` of a probe recording, files to files: reading the probe and the return,
// finding the marker, preparing the capture, the estimate, the verdict (with the other method's
// estimate) and writing the curve and the report; by capture length, and at 64k by method
// (auto prepares once and fits both methods, as mean and odr do for the verdict).
// The probe with its band section has the filters identified over the band: measured against
// the probe of the tone alone on the same machine, median of 3 (CPU), 16k 0.69 s vs 0.40 s,
// 64k 1.07 s vs 0.70 s, 128k 1.60 s vs 1.08 s, auto at 64k 1.06 s vs 0.69 s.
#include "commands/Cli.h"
#include "commands/DemoRecording.h"
#include "audio_files/FloatWav.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <sstream>

namespace
{
void measure(benchmark::State& state, const juce::String& length, const juce::String& method)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::createTempFile("measure-probe-bench");
    folder.createDirectory();
    const auto recording = varenne_cli::makeDemoRecording(48000.0);
    const auto probe = audio_files::encodeFloatWav({ recording.x }, 48000.0);
    const auto ret = audio_files::encodeFloatWav({ recording.y }, 48000.0);
    folder.getChildFile("probe.wav").replaceWithData(probe.getData(), probe.getSize());
    folder.getChildFile("return.wav").replaceWithData(ret.getData(), ret.getSize());
    const juce::StringArray args {
        "measure",      folder.getChildFile("probe.wav").getFullPathName(),
        "--output-wav", folder.getChildFile("return.wav").getFullPathName(),
        "-o",           folder.getChildFile("curve.tfunc").getFullPathName(),
        "--length",     length,
        "--method",     method,
        "--report",     folder.getChildFile("report.json").getFullPathName()
    };
    for (auto _ : state)
    {
        std::ostringstream out, err;
        if (varenne_cli::runCli(args, out, err) != 0)
            state.SkipWithError(err.str().c_str());
    }
    folder.deleteRecursively();
}

void measureProbeRecording(benchmark::State& state)
{
    measure(state, juce::StringArray { "16k", "32k", "64k", "128k" }[static_cast<int>(state.range(0))], "auto");
}

void measureProbeRecordingByMethod(benchmark::State& state)
{
    measure(state, "64k", juce::StringArray { "mean", "odr", "auto" }[static_cast<int>(state.range(0))]);
}
} // namespace

BENCHMARK(measureProbeRecording)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(measureProbeRecordingByMethod)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
