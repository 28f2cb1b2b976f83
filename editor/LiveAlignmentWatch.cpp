// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/LiveAlignmentWatch.h"

#include "estimation/ScaledSamples.h"
#include "analysis/CaptureAlignment.h"

#include <algorithm>
#include <cmath>

// Finds the delay left between live X and Y on a worker thread and decides when it has lasted long
// enough to warn. Each watch() call first takes a finished outcome, then may post a copy of the
// newest pairs with the lags, time and session they belong to. The worker aligns and searches that
// copy without touching the members. Back on the calling thread, take() uses the outcome only if
// its session and lags still match the last hand-over.
analysis::Misalignment lookForMisalignment(const std::vector<double>& x, const std::vector<double>& y, double latencyX,
                                           double latencyY)
{
    const auto aligned = analysis::alignCapture(x, y, static_cast<int>(std::min(x.size(), y.size())), latencyX, latencyY);
    if (!aligned || peakMagnitude(aligned->x) < LiveAlignmentWatch::signalPeak ||
        peakMagnitude(aligned->y) < LiveAlignmentWatch::signalPeak)
        return {};
    return analysis::findMisalignment(aligned->x, aligned->y,
                                      static_cast<std::size_t>(LiveAlignmentWatch::searchReach));
}

double LatencyFinding::delay() const
{
    // With X delayed by 10, Y by 0 and 2.5 still remaining, Y lags by 12.5. If 950 lies beyond the
    // limit and the period is 400, two periods come off and 150 is left.
    const double total = latencyX - latencyY + remaining;
    if (std::abs(total) > kMaxLatencySamples && period > 0.0)
        return total - period * std::round(total / period);
    return total;
}

bool LatencyFinding::withinLagRange() const
{
    return std::abs(delay()) <= kMaxLatencySamples;
}

LiveAlignmentWatch::LiveAlignmentWatch() : worker(&LiveAlignmentWatch::analyse) {}

void LiveAlignmentWatch::watch(const std::vector<double>& newestX, const std::vector<double>& newestY,
                               std::int64_t pairsWritten, double latencyX, double latencyY, juce::uint32 nowMs)
{
    paused = false;
    if (auto outcome = worker.takeResult())
        take(*outcome);

    constexpr int needed = handedPairs;
    const auto available = std::min(newestX.size(), newestY.size());
    if (pairsWritten < needed || available < static_cast<size_t>(needed))
        return;

    const bool lagsChanged = latencyX != handedLatencyX || latencyY != handedLatencyY;
    // The unsigned difference stays right when the millisecond counter wraps around.
    const bool due = !lastHandOverMs || nowMs - *lastHandOverMs >= intervalMs;
    if (!due && !lagsChanged)
        return;

    Job job;
    const auto from = static_cast<std::ptrdiff_t>(available - static_cast<size_t>(needed));
    job.x.assign(newestX.begin() + from, newestX.begin() + static_cast<std::ptrdiff_t>(available));
    job.y.assign(newestY.begin() + from, newestY.begin() + static_cast<std::ptrdiff_t>(available));
    job.latencyX = latencyX;
    job.latencyY = latencyY;
    job.takenMs = nowMs;
    job.session = session;
    worker.post(std::move(job));
    lastHandOverMs = nowMs;
    handedLatencyX = latencyX;
    handedLatencyY = latencyY;
}

void LiveAlignmentWatch::pause()
{
    // The timer calls this on each tick while paused, so only the first call of a row starts a new
    // session.
    if (!paused)
        ++session;
    paused = true;
    finding.reset();
    misalignedSinceMs.reset();
    lastHandOverMs.reset();
}

bool LiveAlignmentWatch::warns(juce::uint32 nowMs) const noexcept
{
    return finding.has_value() && misalignedSinceMs.has_value() && nowMs - *misalignedSinceMs >= persistenceMs;
}

LiveAlignmentWatch::Outcome LiveAlignmentWatch::analyse(const Job& job)
{
    Outcome outcome;
    outcome.latencyX = job.latencyX;
    outcome.latencyY = job.latencyY;
    outcome.takenMs = job.takenMs;
    outcome.session = job.session;

    outcome.found = lookForMisalignment(job.x, job.y, job.latencyX, job.latencyY);
    return outcome;
}

void LiveAlignmentWatch::take(const Outcome& outcome)
{
    // Pairs from before a pause, or aligned with lags since changed, say nothing about now.
    if (outcome.session != session || outcome.latencyX != handedLatencyX || outcome.latencyY != handedLatencyY)
        return;

    ++looks;
    const auto& found = outcome.found;
    if (!found.found || !found.closesLoop || std::abs(found.delay) <= toleranceSamples)
    {
        // One look without a finding restarts the wait, so only an unbroken run of findings leads
        // to a warning.
        finding.reset();
        misalignedSinceMs.reset();
        return;
    }

    finding = LatencyFinding { outcome.latencyX, outcome.latencyY, found.delay, found.period };
    // Counted from when the pairs were handed over, not from when the result arrived, and kept
    // while later looks still find a delay.
    if (!misalignedSinceMs)
        misalignedSinceMs = outcome.takenMs;
}
