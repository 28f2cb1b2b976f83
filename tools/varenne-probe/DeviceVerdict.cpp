// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceVerdict.h"

#include "CaptureAnalysis.h"
#include "CurveTable.h"
#include "ProbeSignal.h"
#include "estimation/TransferEstimator.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
// Compares a finished measurement with the recording it came from and collects every way in which
// the device fails to act as a fixed curve. Pairs of X and Y are rebuilt from the recording,
// normalised to the capture's peaks and held against the fitted table, by misfit for the level
// segments and by gain for drift. The figures are gathered first, then most are tested against the
// limits; each one exceeded adds a reason, and the device counts as static when no reason was
// added. Figures that could not be measured stay empty and are not tested.
constexpr double driftWindowSeconds = 0.25;

juce::String percent(double fraction)
{
    return juce::String(100.0 * fraction, 1) + " %";
}

juce::String decibels(double db)
{
    return juce::String(db, 1) + " dB";
}

// X of the prepared recording delayed by the residual (Catmull-Rom, as the processor
// interpolates), so that it lines up with Y sample for sample. Nothing where it cannot.
std::optional<double> delayedX(const std::vector<double>& x, double index)
{
    // Index 10.25 splits into sample 10 and fraction 0.25. floor, unlike a plain cast, also rounds
    // negative indices down, so f stays within 0 .. 1.
    const double base = std::floor(index);
    const double f = index - base;
    const auto i = static_cast<std::ptrdiff_t>(base);
    // The interpolation reads samples i - 1 to i + 2, so i must lie between 1 and size - 3. The
    // comparison is signed because a delay can put the index before the start.
    if (i < 1 || i + 2 >= static_cast<std::ptrdiff_t>(x.size()))
        return std::nullopt;
    const double p0 = x[static_cast<size_t>(i - 1)], p1 = x[static_cast<size_t>(i)];
    const double p2 = x[static_cast<size_t>(i + 1)], p3 = x[static_cast<size_t>(i + 2)];
    // At f = 0 this gives p1 and as f nears 1 it tends to p2, so neighbouring pieces join without
    // a step.
    return 0.5 *
           (2 * p1 + (p2 - p0) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f + (3 * p1 - p0 - 3 * p2 + p3) * f * f * f);
}

// Normalised pairs of the prepared recording over probe samples [from, to).
struct Pairs
{
    std::vector<double> x;
    std::vector<double> y;
};

Pairs probePairs(const MeasureResult& result, const PreparedMeasurement& prepared, size_t from, size_t to)
{
    Pairs pairs;
    const auto& recording = prepared.recording;
    // Probe sample t sits at t - probeOffset in the recording. Starting no earlier than the offset
    // keeps that unsigned difference from wrapping: with offset 1000 and from = 400 the loop
    // begins at t = 1000, index 0.
    for (size_t t = std::max(from, prepared.probeOffset); t < to; ++t)
    {
        const size_t i = t - prepared.probeOffset;
        if (i >= recording.y.size())
            break;
        if (const auto x = delayedX(recording.x, static_cast<double>(i) - prepared.residualDelay))
        {
            // The table works on inputs and outputs normalised to the capture's peaks, so the same
            // peaks must be used here, not those of the segment.
            pairs.x.push_back(*x / result.peakX);
            pairs.y.push_back(recording.y[i] / result.peakY);
        }
    }
    return pairs;
}

double misfit(const std::vector<double>& table, const Pairs& pairs)
{
    double error = 0.0;
    double energy = 0.0;
    for (size_t i = 0; i < pairs.x.size(); ++i)
    {
        const double e = evaluateCurve(table, pairs.x[i]) - pairs.y[i];
        error += e * e;
        energy += pairs.y[i] * pairs.y[i];
    }
    // The pair count cancels in the ratio, so sums do instead of means: errors of 0.1 against
    // outputs of 1 give 0.1. A silent Y or an empty set of pairs counts as a full misfit of 1.
    return energy > 0.0 ? std::sqrt(error / energy) : 1.0;
}

// The least-squares gain from the curve's prediction to Y.
std::optional<double> gain(const std::vector<double>& table, const Pairs& pairs)
{
    double cross = 0.0;
    double energy = 0.0;
    for (size_t i = 0; i < pairs.x.size(); ++i)
    {
        const double c = evaluateCurve(table, pairs.x[i]);
        cross += c * pairs.y[i];
        energy += c * c;
    }
    // Without a predicted output there is nothing to scale; the negated test also turns away NaN.
    if (!(energy > 0.0))
        return std::nullopt;
    // This is the g that makes the sum of (y - g c)^2 smallest, so noise unrelated to the curve
    // largely averages out.
    return cross / energy;
}

std::optional<double> relativeChange(std::optional<double> before, std::optional<double> after)
{
    if (!before || !after || *after == 0.0)
        return std::nullopt;
    // Gains of 1.02 before and 1.00 after give 0.02; a rise and a fall both come out positive.
    return std::abs(*before / *after - 1.0);
}

std::optional<double> captureDrift(const MeasureResult& result)
{
    const size_t n = result.measuredX.size();
    // The first quarter of the capture is held against the last and the middle is ignored. Fewer
    // than four pairs give no quarter and so no drift.
    const size_t quarter = n / 4;
    if (quarter == 0)
        return std::nullopt;
    const auto slice = [&result](size_t from, size_t to)
    {
        return Pairs { { result.measuredX.begin() + static_cast<std::ptrdiff_t>(from),
                         result.measuredX.begin() + static_cast<std::ptrdiff_t>(to) },
                       { result.measuredY.begin() + static_cast<std::ptrdiff_t>(from),
                         result.measuredY.begin() + static_cast<std::ptrdiff_t>(to) } };
    };
    return relativeChange(gain(result.table, slice(0, quarter)), gain(result.table, slice(n - quarter, n)));
}

void checkProbe(const MeasureResult& result, const PreparedMeasurement& prepared, DeviceVerdict& verdict)
{
    const double rate = prepared.recording.sampleRate;
    const auto layout = probeLayout(rate);
    for (const auto& segment : layout.levels)
    {
        // The second half of each segment, after a compressor's attack or a filter's transient.
        LevelCheck check;
        check.levelDb = segment.levelDb;
        const size_t from = segment.start + segment.length / 2;
        const auto pairs = probePairs(result, prepared, from, segment.start + segment.length);
        // At least half of the settled part must yield pairs: a segment of 24000 samples has 12000
        // settled ones and needs 6000.
        check.present = pairs.x.size() * 2 >= segment.length / 2;
        if (check.present)
        {
            check.misfit = misfit(result.table, pairs);
            // The value stays empty until one segment is present, so a return without any level
            // segment is not judged on level dependence.
            verdict.levelDependence = std::max(verdict.levelDependence.value_or(0.0), check.misfit);
        }
        else
            verdict.notes.add("the return does not hold the " + juce::String(segment.levelDb, 0) + " dB level segment");
        verdict.levels.push_back(check);
    }

    // At 48 kHz this is 12000 samples, taken once after the tone has settled and once at its very
    // end.
    const size_t window = static_cast<size_t>(std::lround(driftWindowSeconds * rate));
    const size_t settled = layout.fullLevel.start + layout.settle;
    const size_t end = layout.fullLevel.start + layout.fullLevel.length;
    const auto first = probePairs(result, prepared, settled, settled + window);
    const auto last = probePairs(result, prepared, end - window, end);
    // Both windows need at least half their pairs; if the return misses the start or the end of
    // the tone, the capture's own quarters are compared instead.
    if (first.x.size() * 2 >= window && last.x.size() * 2 >= window)
        verdict.drift = relativeChange(gain(result.table, first), gain(result.table, last));
    else
        verdict.drift = captureDrift(result);

    const auto& marker = prepared.marker;
    if (marker.found)
    {
        if (marker.echoStrength > VerdictLimits::echo)
            verdict.reasons.add("an echo: the probe's marker comes back a second time, " +
                                juce::String(marker.echoDelay / rate * 1000.0, 1) + " ms after the first, at " +
                                percent(marker.echoStrength) + " of its strength (limit " +
                                percent(VerdictLimits::echo) + ")");
        if (marker.bothFound && std::abs(marker.otherDelay - marker.delay) > 0.5)
            verdict.notes.add("the two markers give delays " + juce::String(marker.delay, 2) + " and " +
                              juce::String(marker.otherDelay, 2) +
                              " samples: the delay changed during the recording (separate clocks?)");
    }
}
} // namespace

DeviceVerdict assessDevice(const MeasureResult& result, const PreparedMeasurement& prepared)
{
    DeviceVerdict verdict;
    const auto& nx = result.measuredX;
    const auto& ny = result.measuredY;

    const auto gap = largestBranchGap(nx, ny);
    if (gap.measured)
    {
        verdict.hysteresis = gap.gap;
        verdict.hysteresisAt = gap.atInput;
    }
    else
        verdict.notes.add("hysteresis not measured: X does not both rise and fall over a common range");

    verdict.reproductionErrorDb = result.reproductionErrorDb;
    // The algorithm index is 0 or 1, so the subtraction picks the other one.
    const int otherIndex = 1 - prepared.settings.algorithmIndex;
    const auto other = estimateTransferFunction(nx, ny, prepared.settings.smoothing,
                                                otherIndex == 0 ? EstimationMethod::Odr : EstimationMethod::Mean);
    // An invalid estimate is entered as 0 dB, an error as large as the output itself.
    verdict.otherMethodErrorDb = other.valid ? reproductionErrorDb(other.smoothedTable, nx, ny) : 0.0;
    // Lower is better: if the chosen method reaches -25 dB, the other must get below -35 dB to be
    // named.
    if (verdict.otherMethodErrorDb < verdict.reproductionErrorDb - VerdictLimits::betterMethodDb)
        verdict.betterMethod = otherIndex;

    if (prepared.isProbe)
        checkProbe(result, prepared, verdict);
    else
    {
        verdict.drift = captureDrift(result);
        verdict.notes.add("X is not the probe signal: no level segments to compare");
    }

    // hysteresisAt is set together with hysteresis, so testing one is enough to read both.
    if (verdict.hysteresis && *verdict.hysteresis > VerdictLimits::hysteresis)
        verdict.reasons.add("rising and falling branches differ by " + juce::String(*verdict.hysteresis, 3) +
                            " of the output's peak at x = " + juce::String(*verdict.hysteresisAt, 2) + " (limit " +
                            juce::String(VerdictLimits::hysteresis, 3) + ")");
    if (verdict.levelDependence && *verdict.levelDependence > VerdictLimits::levelDependence)
    {
        juce::StringArray misses;
        for (const auto& check : verdict.levels)
            if (check.present)
                misses.add(percent(check.misfit) + " at " + juce::String(check.levelDb, 0) + " dB");
        verdict.reasons.add("the curve depends on the level: it misses the output by " + misses.joinIntoString(", ") +
                            " (limit " + percent(VerdictLimits::levelDependence) + ")");
    }
    const double best = std::min(verdict.reproductionErrorDb, verdict.otherMethodErrorDb);
    // The device is judged by the better of the two curves, so a poor choice of method alone does
    // not make it non-static. The negated test lets a NaN error of the chosen method count as a
    // failure.
    if (!(best <= VerdictLimits::reproductionDb))
        verdict.reasons.add("no curve reproduces the output better than " + decibels(best) + " (limit " +
                            decibels(VerdictLimits::reproductionDb) + ")");
    if (verdict.drift && *verdict.drift > VerdictLimits::drift)
        verdict.reasons.add("the output's level drifted by " + percent(*verdict.drift) +
                            " from the start to the end of the steady tone (limit " + percent(VerdictLimits::drift) +
                            ")");
    // This has to follow the last check, as it sums up the reasons; notes have no influence on it.
    verdict.isStatic = verdict.reasons.isEmpty();
    return verdict;
}
} // namespace varenne_cli
