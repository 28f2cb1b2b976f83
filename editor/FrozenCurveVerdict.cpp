// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FrozenCurveVerdict.h"

#include "analysis/CloneValidation.h"
#include "analysis/DeviceClone.h"

#include <optional>

namespace
{
// The clone on the captured pairs before the measured window, aligned as the measured ones;
// nothing when the capture held none (the longest capture length fills the whole ring).
std::optional<analysis::CloneValidation> validateOnHeldOutPairs(const PublishedMeasurement& measurement)
{
    // Without held-out pairs the caller passes a null validation on to the assessment.
    if (measurement.captured == nullptr)
        return std::nullopt;
    const auto& capture = *measurement.capture;
    const auto& pairs = *measurement.captured;
    // The shorter side sets the count, so no range reaches past the end of x or y. The clamp keeps
    // a negative length from wrapping into a huge unsigned one.
    const auto material = analysis::takeMaterial(std::min(pairs.x.size(), pairs.y.size()),
                                                 static_cast<std::size_t>(std::max(0, capture.settings.length)));
    if (material.ranges.empty())
        return std::nullopt;
    const auto clone = analysis::cloneOf(capture, measurement.fit, measurement.sampleRate);
    auto validation = analysis::validateClone(clone, pairs.x, pairs.y, capture.settings.latencyX,
                                              capture.settings.latencyY, material);
    if (!validation.measured())
        return std::nullopt;
    return validation;
}
} // namespace

FrozenCurveVerdict judgeFrozenCurve(const FrozenCurve& curve)
{
    FrozenCurveVerdict result;
    // Copied before the early return, so that collect() can match a verdict that was never judged
    // as well.
    result.generation = curve.generation;
    if (curve.measurement == nullptr || curve.measurement->capture == nullptr)
        return result;

    const auto& measurement = *curve.measurement;
    const auto& capture = *measurement.capture;
    result.sampleRate = measurement.sampleRate;
    result.filters = capture.filters;
    result.filtersCompensated = capture.compensated;
    result.bandSectionHeld = measurement.bandSectionHeld;
    const auto validation = validateOnHeldOutPairs(measurement);
    // The pointer refers to the local optional, which lives until the call has returned.
    result.device = analysis::assessDevice(capture, analysis::compareMethods(capture, measurement.fit, false), nullptr,
                                           validation ? &*validation : nullptr);
    result.covered = analysis::coveredInputRange(capture.x);
    result.judged = true;
    return result;
}

// The worker runs a free function on a curve that shares ownership of its measurement, so a
// judgement in progress touches no member here.
FrozenVerdictKeeper::FrozenVerdictKeeper() : worker(&judgeFrozenCurve) {}

void FrozenVerdictKeeper::judge(FrozenCurve curve)
{
    // Each request gets a number of its own, and collect() drops a result that carries an older
    // one.
    curve.generation = ++generation;
    verdict.reset();
    worker.post(std::move(curve));
}

void FrozenVerdictKeeper::forget()
{
    // Nothing is posted under the new number, so a judgement still running can no longer match.
    ++generation;
    verdict.reset();
}

bool FrozenVerdictKeeper::collect()
{
    auto finished = worker.takeResult();
    if (!finished || finished->generation != generation)
        return false;
    verdict = std::move(finished);
    return true;
}
