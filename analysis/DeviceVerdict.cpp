// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/DeviceVerdict.h"

#include "analysis/CaptureAnalysis.h"
#include "analysis/CurveTable.h"
#include "analysis/ReturnLevel.h"
#include "estimation/CatmullRom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace analysis
{
namespace
{
constexpr double driftWindowSeconds = 0.25;
// Markers whose delays differ by more than this many samples disagree.
constexpr double markerAgreement = 0.5;

// What the checks look at: the pairs as the estimator saw them and the curve kept.
struct MeasurementFindings
{
    const std::vector<double>& x;
    const std::vector<double>& y;
    double peakX;
    double peakY;
    const std::vector<double>& table; // in the units of y, before any placing at zero
    const FilterSeparation* filters;  // as applied
};

// X of the aligned recording delayed by the residual (Catmull-Rom, as the processor
// interpolates), so that it lines up with Y sample for sample. Nothing where it cannot.
std::optional<double> delayedX(const std::vector<double>& x, double index)
{
    if (!std::isfinite(index))
        return std::nullopt;
    const double base = std::floor(index);
    const double f = index - base;
    if (base < 1.0 || base + 2.0 >= static_cast<double>(x.size()))
        return std::nullopt;
    const auto i = static_cast<size_t>(base);
    return catmullRom(x[i - 1], x[i], x[i + 1], x[i + 2], f);
}

// Normalised pairs of the aligned recording over probe samples [from, to), as the curve saw
// them when the filters around it were compensated. A return without DC leaves the curve's
// mean unknown, so comparisons then leave out both means.
struct Pairs
{
    std::vector<double> x;
    std::vector<double> y;
    bool withoutMeans = false;
};

bool compensated(const MeasurementFindings& findings)
{
    return findings.filters != nullptr && findings.filters->compensate;
}

bool withoutMeans(const MeasurementFindings& findings)
{
    return compensated(findings) && !findings.filters->returnHoldsDc;
}

Pairs probePairs(const MeasurementFindings& findings, const ProbeAlignment& recording, size_t from, size_t to)
{
    Pairs pairs;
    pairs.withoutMeans = withoutMeans(findings);
    for (size_t t = std::max(from, recording.probeOffset); t < to; ++t)
    {
        const size_t i = t - recording.probeOffset;
        if (i >= recording.y.size())
            break;
        if (const auto x = delayedX(recording.x, static_cast<double>(i) - recording.residualDelay))
        {
            pairs.x.push_back(*x / findings.peakX);
            pairs.y.push_back(recording.y[i] / findings.peakY);
        }
    }
    if (compensated(findings))
    {
        auto curveSaw = compensateFilters(pairs.x, pairs.y, *findings.filters);
        pairs.x = std::move(curveSaw.x);
        pairs.y = std::move(curveSaw.y);
    }
    return pairs;
}

// The curve's output over the pairs and their Y, each without its mean when the pairs say so.
std::pair<std::vector<double>, std::vector<double>> predictedAndActual(const std::vector<double>& table,
                                                                       const Pairs& pairs)
{
    std::vector<double> predicted(pairs.x.size());
    for (size_t i = 0; i < pairs.x.size(); ++i)
        predicted[i] = evaluateCurve(table, pairs.x[i]);
    auto actual = pairs.y;
    if (pairs.withoutMeans && !predicted.empty())
        for (auto* v : { &predicted, &actual })
        {
            const double mean = std::accumulate(v->begin(), v->end(), 0.0) / static_cast<double>(v->size());
            for (double& sample : *v)
                sample -= mean;
        }
    return { std::move(predicted), std::move(actual) };
}

// Y's RMS about its mean over probe samples [from, to) of the aligned recording, as returned.
double returnRms(const ProbeAlignment& recording, size_t from, size_t to)
{
    double sum = 0.0;
    double squares = 0.0;
    size_t count = 0;
    for (size_t t = std::max(from, recording.probeOffset); t < to; ++t)
    {
        const size_t i = t - recording.probeOffset;
        if (i >= recording.y.size())
            break;
        sum += recording.y[i];
        squares += recording.y[i] * recording.y[i];
        ++count;
    }
    if (count == 0)
        return 0.0;
    const double mean = sum / static_cast<double>(count);
    return std::sqrt(std::max(0.0, squares / static_cast<double>(count) - mean * mean));
}

double misfit(const std::vector<double>& table, const Pairs& pairs)
{
    const auto [predicted, actual] = predictedAndActual(table, pairs);
    return relativeMisfit(predictionResidual(predicted, actual));
}

// The least-squares gain from the curve's prediction to Y.
std::optional<double> gain(const std::vector<double>& table, const Pairs& pairs)
{
    const auto [predicted, actual] = predictedAndActual(table, pairs);
    double cross = 0.0;
    double energy = 0.0;
    for (size_t i = 0; i < predicted.size(); ++i)
    {
        cross += predicted[i] * actual[i];
        energy += predicted[i] * predicted[i];
    }
    if (!(energy > 0.0))
        return std::nullopt;
    return cross / energy;
}

std::optional<double> relativeChange(std::optional<double> before, std::optional<double> after)
{
    if (!before || !after || *after == 0.0)
        return std::nullopt;
    return std::abs(*before / *after - 1.0);
}

std::optional<double> captureDrift(const MeasurementFindings& findings)
{
    const size_t n = std::min(findings.x.size(), findings.y.size());
    const size_t quarter = n / 4;
    if (quarter == 0)
        return std::nullopt;
    const auto slice = [&findings](size_t from, size_t to)
    {
        return Pairs { { findings.x.begin() + static_cast<std::ptrdiff_t>(from),
                         findings.x.begin() + static_cast<std::ptrdiff_t>(to) },
                       { findings.y.begin() + static_cast<std::ptrdiff_t>(from),
                         findings.y.begin() + static_cast<std::ptrdiff_t>(to) },
                       withoutMeans(findings) };
    };
    return relativeChange(gain(findings.table, slice(0, quarter)), gain(findings.table, slice(n - quarter, n)));
}

void checkProbe(const MeasurementFindings& findings, const ProbeAlignment& recording, const Probe& probe,
                DeviceVerdict& verdict)
{
    const auto& layout = probe.layout();
    for (const auto& segment : layout.levels)
    {
        // The second half of each segment, after a compressor's attack or a filter's transient,
        // up to its fade: the filters are compensated on the steady tone only.
        LevelCheck check;
        check.levelDb = segment.levelDb;
        const size_t from = segment.start + segment.length / 2;
        const auto pairs = probePairs(findings, recording, from, segment.start + segment.length - layout.fade);
        check.present = pairs.x.size() * 2 >= segment.length / 2;
        if (check.present)
        {
            check.misfit = misfit(findings.table, pairs);
            check.returnRms = returnRms(recording, from, segment.start + segment.length - layout.fade);
            verdict.levelDependence = std::max(verdict.levelDependence.value_or(0.0), check.misfit);
        }
        else
        {
            VerdictNote note;
            note.kind = VerdictNote::Kind::LevelSegmentMissing;
            note.levelDb = segment.levelDb;
            verdict.notes.push_back(note);
        }
        verdict.levels.push_back(check);
    }

    const auto window = static_cast<size_t>(std::lround(driftWindowSeconds * probe.sampleRate()));
    const size_t settled = layout.fullLevel.start + layout.settle;
    const size_t end = layout.fullLevel.start + layout.fullLevel.length;
    const auto first = probePairs(findings, recording, settled, settled + window);
    const auto last = probePairs(findings, recording, end - window, end);
    if (first.x.size() * 2 >= window && last.x.size() * 2 >= window)
        verdict.drift = relativeChange(gain(findings.table, first), gain(findings.table, last));
    else
        verdict.drift = captureDrift(findings);

    // The return's noise, once: the silence before marker A.
    verdict.noiseRms = leadInNoiseRms(layout, recording.y, recording.probeOffset);
    if (verdict.noiseRms && !(*verdict.noiseRms > 0.0))
        verdict.noiseRms.reset();

    const auto& marker = recording.marker;
    if (marker.found)
    {
        if (marker.echoStrength > VerdictLimits::echo)
            verdict.reasons.push_back({ VerdictReason::Kind::Echo, marker.echoStrength,
                                        marker.echoDelay / probe.sampleRate(), VerdictLimits::echo });
        if (marker.bothFound && std::abs(marker.otherDelay - marker.delay) > markerAgreement)
        {
            VerdictNote note;
            note.kind = VerdictNote::Kind::MarkersDisagree;
            note.delay = marker.delay;
            note.otherDelay = marker.otherDelay;
            verdict.notes.push_back(note);
        }
    }
}
double mean(const std::vector<double>& v, bool squared)
{
    double sum = 0.0;
    for (double s : v)
        sum += squared ? s * s : s;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

// The return's peak at which the noise would explain at most half the limit: `gain` is how
// much louder it must be.
double neededPeakDbfs(double returnedPeak, double gain)
{
    return 20.0 * std::log10(returnedPeak * std::max(1.0, gain));
}

// Each finding beyond its limit is the device's only beyond what the noise explains; within
// that it is a recording limit. Without a measured noise every finding is the device's.
void judgeAgainstNoise(const PreparedCapture& capture, DeviceVerdict& verdict)
{
    const double peak = capture.returnedPeakY;
    const auto noise = verdict.noiseRms;
    const bool known = noise && peak > 0.0 && std::isfinite(peak);
    // Y as returned, in the recording's units: returned() holds it in units of peakY.
    const double meanSquare = mean(capture.returned(), true) * capture.peakY * capture.peakY;
    if (known && meanSquare > 0.0)
        verdict.noiseMarginDb = 10.0 * std::log10(meanSquare / (*noise * *noise));

    if (verdict.hysteresis && *verdict.hysteresis > VerdictLimits::hysteresis)
    {
        const double explained = known ? VerdictLimits::noiseGap * *noise / peak : 0.0;
        if (*verdict.hysteresis > VerdictLimits::hysteresis + explained)
            verdict.reasons.push_back({ VerdictReason::Kind::Hysteresis, *verdict.hysteresis, *verdict.hysteresisAt,
                                        VerdictLimits::hysteresis });
        else
        {
            RecordingLimit limit;
            limit.kind = RecordingLimit::Kind::BranchGap;
            limit.amount = *verdict.hysteresis;
            limit.limit = VerdictLimits::hysteresis;
            limit.explained = explained;
            limit.aboveNoiseDb = 20.0 * std::log10(peak / *noise);
            limit.neededPeakDbfs = neededPeakDbfs(peak, 2.0 * explained / VerdictLimits::hysteresis);
            verdict.recordingLimits.push_back(limit);
        }
    }

    std::optional<double> devicesMisfit;
    for (const auto& check : verdict.levels)
    {
        if (!check.present || !(check.misfit > VerdictLimits::levelDependence))
            continue;
        const double explained =
            known && check.returnRms > 0.0 ? VerdictLimits::noiseMisfit * *noise / check.returnRms : 0.0;
        if (check.misfit > VerdictLimits::levelDependence + explained)
        {
            devicesMisfit = std::max(devicesMisfit.value_or(0.0), check.misfit);
            continue;
        }
        RecordingLimit limit;
        limit.kind = RecordingLimit::Kind::LevelSegment;
        limit.amount = check.misfit;
        limit.limit = VerdictLimits::levelDependence;
        limit.explained = explained;
        limit.levelDb = check.levelDb;
        limit.aboveNoiseDb = 20.0 * std::log10(check.returnRms / *noise);
        limit.neededPeakDbfs = neededPeakDbfs(peak, 2.0 * explained / VerdictLimits::levelDependence);
        verdict.recordingLimits.push_back(limit);
    }
    if (devicesMisfit)
        verdict.reasons.push_back(
            { VerdictReason::Kind::LevelDependence, *verdict.levelDependence, 0.0, VerdictLimits::levelDependence });

    // NaN (a silent Y) never counts as reproducing.
    const double other = verdict.otherMethodErrorDb.value_or(std::numeric_limits<double>::quiet_NaN());
    const double best = other < verdict.reproductionErrorDb ? other : verdict.reproductionErrorDb;
    if (!(best <= VerdictLimits::reproductionDb))
    {
        const double limitPower = std::pow(10.0, VerdictLimits::reproductionDb / 10.0);
        const double explainedPower =
            known && meanSquare > 0.0 ? VerdictLimits::noisePower * *noise * *noise / meanSquare : 0.0;
        if (!(std::pow(10.0, best / 10.0) <= limitPower + explainedPower))
            verdict.reasons.push_back({ VerdictReason::Kind::Reproduction, best, 0.0, VerdictLimits::reproductionDb });
        else
        {
            RecordingLimit limit;
            limit.kind = RecordingLimit::Kind::Reproduction;
            limit.amount = best;
            limit.limit = VerdictLimits::reproductionDb;
            limit.explained = 10.0 * std::log10(explainedPower);
            limit.aboveNoiseDb = *verdict.noiseMarginDb;
            limit.neededPeakDbfs = neededPeakDbfs(peak, std::sqrt(2.0 * explainedPower / limitPower));
            verdict.recordingLimits.push_back(limit);
        }
    }
}
// Coupling filters left in a take turn its output as a device with memory would (a loop between
// rising and falling inputs, a misfit): where the take could not tell them, what they can cause
// is the recording's limit, not the device's.
void blameUntoldFilters(const PreparedCapture& capture, DeviceVerdict& verdict)
{
    const auto finding = capture.filters.takeFinding;
    if (!capture.settings.compensateFilters || !capture.filters.onTake ||
        (finding != TakeFilterFinding::tooShort && finding != TakeFilterFinding::tooLittleLowEnd))
        return;
    const auto filtersCause = [](const VerdictReason& reason)
    { return reason.kind == VerdictReason::Kind::Reproduction || reason.kind == VerdictReason::Kind::Hysteresis; };
    const auto caused = std::remove_if(verdict.reasons.begin(), verdict.reasons.end(), filtersCause);
    if (caused == verdict.reasons.end())
        return;
    verdict.reasons.erase(caused, verdict.reasons.end());
    RecordingLimit limit;
    limit.kind = finding == TakeFilterFinding::tooShort ? RecordingLimit::Kind::ShortTake
                                                        : RecordingLimit::Kind::TakeWithoutLowEnd;
    limit.amount = verdict.reproductionErrorDb;
    limit.limit = shortestTakeSeconds;
    verdict.recordingLimits.push_back(limit);
}
} // namespace

DeviceVerdict assessDevice(const PreparedCapture& capture, const MethodComparison& fits,
                           const ProbeAlignment* recording, const CloneValidation* validation)
{
    const auto filters = capture.appliedFilters();
    const auto table = fits.fit.inPairUnits();
    const MeasurementFindings findings { capture.x, capture.y, capture.peakX, capture.peakY, table, &filters };
    DeviceVerdict verdict;
    const auto gap = largestBranchGap(findings.x, findings.y);
    if (gap.measured)
    {
        verdict.hysteresis = gap.gap;
        verdict.hysteresisAt = gap.atInput;
    }
    else
        verdict.notes.push_back({ VerdictNote::Kind::HysteresisNotMeasured });

    verdict.reproductionErrorDb = fits.reproductionErrorDb;
    verdict.otherMethodErrorDb = fits.otherErrorDb;
    if (verdict.otherMethodErrorDb &&
        *verdict.otherMethodErrorDb < verdict.reproductionErrorDb - VerdictLimits::betterMethodDb)
        verdict.betterMethod = otherMethod(fits.fit.method);

    if (recording != nullptr && recording->probe)
        checkProbe(findings, *recording, *recording->probe, verdict);
    else
    {
        // A level drifts only where one level is played: a steady tone.
        if (filters.tone.found)
            verdict.drift = captureDrift(findings);
        else
            verdict.notes.push_back({ VerdictNote::Kind::NoSteadyTone });
        verdict.notes.push_back({ VerdictNote::Kind::NotTheProbe });
    }

    if (!verdict.noiseRms && recording != nullptr && !recording->probe)
        verdict.noiseRms = quietStretchNoiseRms(recording->x, recording->y);
    if (verdict.noiseRms && !(*verdict.noiseRms > 0.0 && std::isfinite(*verdict.noiseRms)))
        verdict.noiseRms.reset();
    judgeAgainstNoise(capture, verdict);
    blameUntoldFilters(capture, verdict);
    if (verdict.drift && *verdict.drift > VerdictLimits::drift)
        verdict.reasons.push_back({ VerdictReason::Kind::Drift, *verdict.drift, 0.0, VerdictLimits::drift });
    if (validation != nullptr)
    {
        verdict.validation = *validation;
        // Only a device every other check calls static (and a recording that lets them judge):
        // its clone would not sound like it.
        if (verdict.reasons.empty() && verdict.recordingLimits.empty() && validation->measured() &&
            validation->esr > VerdictLimits::validationEsr)
            verdict.reasons.push_back({ VerdictReason::Kind::CloneUnlike, validation->esr, validation->seconds,
                                        VerdictLimits::validationEsr });
    }
    verdict.isStatic = verdict.reasons.empty() && verdict.recordingLimits.empty();
    return verdict;
}
} // namespace analysis
