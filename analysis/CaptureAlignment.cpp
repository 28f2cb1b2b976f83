// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/CaptureAlignment.h"
#include "analysis/LinearFilter.h"

#include "estimation/CaptureLimits.h"
#include "estimation/CatmullRom.h"

#include <algorithm>
#include <cmath>

namespace analysis
{
namespace
{
// Pairs two recordings by reading each from its own offset instead of delaying either by whole
// samples. alignCapture bounds both latencies, rounds the larger up to a common delay e, and
// splits what remains of e for each signal into a whole start index and a fraction. The copies are
// cut at the whole indices, then moved by their fractions, then trimmed alike so that both stay
// paired.
constexpr double fractionEpsilon = 1e-9;

struct Delay
{
    int whole;
    double fraction;
};

// Where a signal delayed by `latency` starts, relative to the common delay e.
Delay delayWithin(int e, double latency)
{
    // With e at least as large as either latency, d is not negative and the whole part stays
    // within 0 .. e. Latencies 2.3 and 0 give e = 3: X starts at 0 with a fraction near 0.7, Y at
    // 3 with none.
    const double d = e - latency;
    const int whole = static_cast<int>(std::floor(d));
    return { whole, d - whole };
}

} // namespace

double sanitisedLatency(double latency)
{
    // A NaN would pass through the clamp and make the later cast to int undefined.
    return std::isfinite(latency) ? std::clamp(latency, 0.0, static_cast<double>(kMaxLatencySamples)) : 0.0;
}

void applyFractionalShift(std::vector<double>& v, double f)
{
    if (!(f > fractionEpsilon))
        return;

    const auto n = static_cast<long>(v.size());
    if (n < 5)
        return;

    // Every result comes from the unshifted values: keep a sliding window of them.
    double p0 = v[0], p1 = v[1], p2 = v[2], p3 = v[3];
    for (long i = 2; i <= n - 3; ++i)
    {
        p0 = p1;
        p1 = p2;
        p2 = p3;
        // Writes have only reached i - 1, so this entry is still unshifted.
        p3 = v[static_cast<size_t>(i + 2)];
        v[static_cast<size_t>(i)] = catmullRom(p0, p1, p2, p3, f);
    }
}

std::optional<AlignedCapture> alignCapture(const std::vector<double>& snapshotX, const std::vector<double>& snapshotY,
                                           int length, double latencyX, double latencyY, FractionalShift shift)
{
    const long available = static_cast<long>(std::min(snapshotX.size(), snapshotY.size()));
    const long n = std::min<long>(std::max(length, 0), available);

    latencyX = sanitisedLatency(latencyX);
    latencyY = sanitisedLatency(latencyY);
    const int e = static_cast<int>(std::ceil(std::max(latencyX, latencyY)));
    const Delay dx = delayWithin(e, latencyX);
    const Delay dy = delayWithin(e, latencyY);

    const int margin = (dx.fraction > fractionEpsilon || dy.fraction > fractionEpsilon) ? 2 : 0;
    // The later start can lie e samples in, so e fewer pairs fit: n = 100, e = 3 and a fraction
    // leave 95, and 91 after the trim.
    const long count = n - margin - e;
    if (count <= 0)
        return std::nullopt;

    const long start = available - n;
    AlignedCapture aligned;
    aligned.x.assign(snapshotX.begin() + start + dx.whole, snapshotX.begin() + start + dx.whole + count);
    aligned.y.assign(snapshotY.begin() + start + dy.whole, snapshotY.begin() + start + dy.whole + count);

    if (margin == 2)
    {
        if (shift == FractionalShift::exact)
        {
            // The value at i + f is the signal advanced by f.
            if (dx.fraction > fractionEpsilon)
                aligned.x = fractionalDelay(-dx.fraction).process(aligned.x);
            if (dy.fraction > fractionEpsilon)
                aligned.y = fractionalDelay(-dy.fraction).process(aligned.y);
        }
        else
        {
            applyFractionalShift(aligned.x, dx.fraction);
            applyFractionalShift(aligned.y, dy.fraction);
        }
        // Both lose the same ends even when only one was shifted, or their indices would no longer
        // match.
        for (auto* v : { &aligned.x, &aligned.y })
        {
            v->erase(v->end() - std::min<long>(2, static_cast<long>(v->size())), v->end());
            v->erase(v->begin(), v->begin() + std::min<long>(2, static_cast<long>(v->size())));
        }
    }
    return aligned;
}
} // namespace analysis
