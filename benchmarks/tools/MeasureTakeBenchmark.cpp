// SPDX-License-Identifier: GPL-3.0-or-later
// A whole `measure` of a re-amp take, files to files: 8 s of plucked notes through a valve-like
// curve between coupling high-passes, the delay searched, the coupling filters sought on the take
// and the curve measured between them; by capture length. Median of 3 on the development machine:
// 16k 0.41 s, 64k 0.63 s, 128k 1.20 s; with the search switched off 0.20 s, 0.66 s and 1.31 s
// (the longer windows then spend as much on a verdict and validation of the uncompensated pairs).
#include "GeneratedChains.h"
#include "audio_files/FloatWav.h"
#include "commands/Cli.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <sstream>

namespace
{
void measureTakeRecording(benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::createTempFile("measure-take-bench");
    folder.createDirectory();
    const auto notes = chains::pluckedNotes(rate, 8.0, chains::musicalPartials());
    chains::Chain couplings;
    couplings.before = { { 1, 15.0 } };
    couplings.after = { { 1, 8.0 } };
    couplings.delay = 37.0;
    const auto returned = chains::play(notes, chains::staticCurve(chains::tubeLike), couplings, rate, notes.size());
    const auto take = audio_files::encodeFloatWav({ notes, returned }, rate);
    folder.getChildFile("take.wav").replaceWithData(take.getData(), take.getSize());
    const juce::StringArray args { "measure",
                                   folder.getChildFile("take.wav").getFullPathName(),
                                   "-o",
                                   folder.getChildFile("curve.tfunc").getFullPathName(),
                                   "--length",
                                   juce::StringArray { "16k", "64k", "128k" }[static_cast<int>(state.range(0))] };
    for (auto _ : state)
    {
        std::ostringstream out, err;
        if (varenne_cli::runCli(args, out, err) != 0)
            state.SkipWithError(err.str().c_str());
    }
    folder.deleteRecursively();
}
} // namespace

BENCHMARK(measureTakeRecording)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
