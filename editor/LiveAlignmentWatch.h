// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/MisalignmentFinder.h"
#include "editor/BackgroundWorker.h"
#include "estimation/CaptureLimits.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

// A delay between X and Y that the lag settings do not take out, as found in the live pairs.
struct LatencyFinding
{
    double latencyX = 0.0; // the lags the pairs were aligned with
    double latencyY = 0.0;
    double remaining = 0.0; // samples Y still lags X after them (negative: X lags Y)
    double period = 0.0;    // samples between equally good delays (a steady tone); 0 when none

    // Samples Y lags X with both lags at zero. For a periodic signal whose delay lies beyond the
    // lags' reach, the equally good one nearest zero.
    double delay() const;
    // Whether the lags can take the delay out.
    bool withinLagRange() const;
};

// What the watch's thread does with the pairs it is handed: aligns them with the lags (as a
// freeze would) and looks for a misalignment in them; nothing when X or Y is silent.
analysis::Misalignment lookForMisalignment(const std::vector<double>& x, const std::vector<double>& y, double latencyX,
                                           double latencyY);

// Looks at the newest live pairs twice a second, on a thread of its own, for a delay the lags
// leave between X and Y that turns the curve into a loop. The window calls it from its timer
// with the pairs it has read from the capture ring for the plot, so the ring keeps its one
// reader; the watch copies what it needs and never waits for the analysis.
class LiveAlignmentWatch
{
public:
    static constexpr int analysedPairs = 16384;
    // Delays up to this far either way are found (a third of a second at 48 kHz), beyond the
    // lags' reach so that the window can say how much to delay a route instead.
    static constexpr int searchReach = 16384;
    // Handed to the thread: alignCapture drops up to the largest lag and two pairs at each end,
    // and the search keeps its reach and two more at either end of the pairs it analyses.
    static constexpr int handedPairs = analysedPairs + 2 * (searchReach + 2) + kMaxLatencySamples + 4;
    static_assert(handedPairs <= kLongestCaptureSamples, "the capture ring holds the pairs handed over");
    static constexpr juce::uint32 intervalMs = 500;
    // A misalignment warns once it has held this long, and only when larger than the tolerance.
    static constexpr juce::uint32 persistenceMs = 1000;
    static constexpr double toleranceSamples = 0.25;
    // Below this peak (-60 dBFS) X or Y carries no signal worth aligning.
    static constexpr double signalPeak = 1e-3;

    LiveAlignmentWatch();

    // Message thread, on every timer tick while live with the sidechain connected. `newestX` and
    // `newestY` hold the ring's newest pairs, oldest first; `pairsWritten` counts the pairs ever
    // pushed. Takes a finished result, and hands the newest pairs over every interval, or at
    // once when the lags changed since the last hand-over.
    void watch(const std::vector<double>& newestX, const std::vector<double>& newestY, std::int64_t pairsWritten,
               double latencyX, double latencyY, juce::uint32 nowMs);

    // Frozen or without a sidechain: nothing is looked at, and what was found is forgotten.
    void pause();

    // The newest misalignment, while the newest look still finds it.
    const std::optional<LatencyFinding>& misalignment() const noexcept { return finding; }
    // True once the misalignment has held for persistenceMs.
    bool warns(juce::uint32 nowMs) const noexcept;
    // Looks at pairs aligned with the current lags whose results were taken since the start.
    int looksTaken() const noexcept { return looks; }

private:
    struct Job
    {
        std::vector<double> x;
        std::vector<double> y;
        double latencyX = 0.0;
        double latencyY = 0.0;
        juce::uint32 takenMs = 0;
        std::uint64_t session = 0;
    };
    struct Outcome
    {
        double latencyX = 0.0;
        double latencyY = 0.0;
        juce::uint32 takenMs = 0;
        std::uint64_t session = 0;
        analysis::Misalignment found;
    };

    static Outcome analyse(const Job& job);
    void take(const Outcome& outcome);

    std::optional<LatencyFinding> finding;
    std::optional<juce::uint32> misalignedSinceMs;
    std::optional<juce::uint32> lastHandOverMs;
    double handedLatencyX = 0.0;
    double handedLatencyY = 0.0;
    bool paused = true;
    // Counts the pauses: a result of pairs taken before one is not used after it.
    std::uint64_t session = 0;
    int looks = 0;
    BackgroundWorker<Job, Outcome> worker;
};
