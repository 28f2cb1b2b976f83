/*
 * Times two implementations of the transfer estimate, fast and plain, with both methods, and the
 * smoothing of a finished table. All of them draw on one synthetic capture, so their figures can
 * be compared. The estimate benchmarks share a runner that also reports peak heap use, while
 * smoothing is timed alone on a table made beforehand.
 */
#include "estimation/TableSmoothing.h"
#include "estimation/TransferEstimator.h"

#include "HeapUsage.h"
#include "ReferenceEstimation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
// A 0 dB 997 Hz sine at 48 kHz through tanh(2x) with noise 60 dB down on the output.
struct Capture
{
    std::vector<double> x, y;
};

// The fixed seed gives the same noise on each call, so both estimators see identical data at a
// given length.
Capture workload(std::size_t length)
{
    const double pi = std::acos(-1.0);
    std::mt19937_64 engine(42);
    std::normal_distribution<double> noise(0.0, 1e-3);
    Capture capture;
    for (std::size_t n = 0; n < length; ++n)
    {
        const double x = std::sin(2.0 * pi * 997.0 * static_cast<double>(n) / 48000.0);
        capture.x.push_back(x);
        capture.y.push_back(std::tanh(2.0 * x) + noise(engine));
    }
    return capture;
}

using Estimator = TransferEstimate (*)(const std::vector<double>&, const std::vector<double>&, int, EstimationMethod);

void runEstimate(benchmark::State& state, Estimator estimator, EstimationMethod method)
{
    // Built before the heap baseline is taken, so its samples, at least 1 MiB for 65536 pairs of
    // doubles, are not counted in the peak.
    const Capture capture = workload(static_cast<std::size_t>(state.range(0)));
    const std::size_t before = heapusage::currentBytes();
    heapusage::resetPeak();
    for (auto _ : state)
    {
        // Created and destroyed within each pass, so the time includes freeing it and the peak
        // includes the result as well as the working memory.
        TransferEstimate estimate = estimator(capture.x, capture.y, 50, method);
        benchmark::DoNotOptimize(estimate.smoothedTable.data());
    }
    state.counters["peak_heap_MiB"] = static_cast<double>(heapusage::peakBytes() - before) / (1024.0 * 1024.0);
}

void fastMean(benchmark::State& state)
{
    runEstimate(state, estimateTransferFunction, EstimationMethod::Mean);
}
void fastOdr(benchmark::State& state)
{
    runEstimate(state, estimateTransferFunction, EstimationMethod::Odr);
}
void plainMean(benchmark::State& state)
{
    runEstimate(state, reference::estimateTransferFunction, EstimationMethod::Mean);
}
void plainOdr(benchmark::State& state)
{
    runEstimate(state, reference::estimateTransferFunction, EstimationMethod::Odr);
}

void smoothing(benchmark::State& state)
{
    const Capture capture = workload(65536);
    // Estimated once outside the timed loop; the benchmark's argument is the smoothing amount, not
    // a capture length.
    const std::vector<double> table = estimateTransferFunction(capture.x, capture.y, 50, EstimationMethod::Mean).table;
    for (auto _ : state)
    {
        std::vector<double> smoothed = smoothTransferTable(table, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(smoothed.data());
    }
}
} // namespace

BENCHMARK(fastMean)->Name("Mean/fast")->Arg(16384)->Arg(65536)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(fastOdr)->Name("Odr/fast")->Arg(16384)->Arg(65536)->Arg(131072)->Unit(benchmark::kMillisecond);
// A fixed count replaces the library's own choice of iterations, so these times average two
// passes.
BENCHMARK(plainMean)
    ->Name("Mean/plain")
    ->Arg(16384)
    ->Arg(65536)
    ->Arg(131072)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// A single pass, so this time is one sample with no averaging.
BENCHMARK(plainOdr)
    ->Name("Odr/plain")
    ->Arg(16384)
    ->Arg(65536)
    ->Arg(131072)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(smoothing)->Name("smoothTransferTable")->Arg(1)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
