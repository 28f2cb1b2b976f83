// SPDX-License-Identifier: GPL-3.0-or-later
// What a freeze with Compensate Filters on costs besides the measurement: copying the history
// (message thread) and finding the probe's band section in it (the refit's worker), at 48 and
// 192 kHz, the history full of a probe played after music.
#include "analysis/Probe.h"
#include "processor/PairHistory.h"
#include "processor/ProbeHistory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
// A history as long as the plug-in keeps at `rate`, ending with the probe and its return.
PairHistory::Pairs probeAfterMusic(double rate)
{
    const auto length = probeHistoryLength(rate);
    const auto probe = analysis::Probe(rate, analysis::newestProbeEdition).generate();
    PairHistory::Pairs history { std::vector<float>(length), std::vector<float>(length) };
    std::mt19937_64 random(1);
    std::normal_distribution<double> gauss(0.0, 0.2);
    const size_t start = length - probe.size();
    for (size_t i = 0; i < length; ++i)
    {
        const double x = i < start ? gauss(random) : probe[i - start];
        history.x[i] = static_cast<float>(x);
        history.y[i] = static_cast<float>(std::tanh(2.0 * x));
    }
    return history;
}

void copyTheHistory(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    const auto filled = probeAfterMusic(rate);
    PairHistory history;
    history.prepare(filled.x.size());
    std::vector<double> x(filled.x.begin(), filled.x.end()), y(filled.y.begin(), filled.y.end());
    history.push(x.data(), y.data(), static_cast<int>(x.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(history.read());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}

// The first refit after a freeze looks for the probe; the others only align its band section.
void findTheBandSection(benchmark::State& state)
{
    const auto rate = static_cast<double>(state.range(0));
    const auto held = probeAfterMusic(rate);
    for (auto _ : state)
    {
        const FrozenHistory history(held, rate);
        auto band = history.bandSection(0.0, 0.0);
        if (!band)
            state.SkipWithError("no band section found");
        benchmark::DoNotOptimize(band);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(held.x.size()));
}

void alignTheBandSectionFound(benchmark::State& state)
{
    const auto rate = static_cast<double>(state.range(0));
    const FrozenHistory history(probeAfterMusic(rate), rate);
    benchmark::DoNotOptimize(history.bandSection(0.0, 0.0));
    for (auto _ : state)
        benchmark::DoNotOptimize(history.bandSection(12.25, 0.0));
}
} // namespace

BENCHMARK(copyTheHistory)->Arg(48000)->Arg(192000)->Unit(benchmark::kMillisecond);
BENCHMARK(findTheBandSection)->Arg(48000)->Arg(192000)->Unit(benchmark::kMillisecond);
BENCHMARK(alignTheBandSectionFound)->Arg(48000)->Arg(192000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
