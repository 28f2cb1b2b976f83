// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FrozenCurveVerdict.h"

FrozenCurveVerdict judgeFrozenCurve(const FrozenCurve& curve)
{
    FrozenCurveVerdict result;
    result.generation = curve.generation;
    if (curve.measurement == nullptr || curve.measurement->capture == nullptr)
        return result;

    const auto& measurement = *curve.measurement;
    const auto& capture = *measurement.capture;
    result.sampleRate = measurement.sampleRate;
    result.filters = capture.filters;
    result.filtersCompensated = capture.compensated;
    result.device = analysis::assessDevice(capture, analysis::compareMethods(capture, measurement.fit, false));
    result.covered = analysis::coveredInputRange(capture.x);
    result.judged = true;
    return result;
}

FrozenVerdictKeeper::FrozenVerdictKeeper() : worker(&judgeFrozenCurve) {}

void FrozenVerdictKeeper::judge(FrozenCurve curve)
{
    curve.generation = ++generation;
    verdict.reset();
    worker.post(std::move(curve));
}

void FrozenVerdictKeeper::forget()
{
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
