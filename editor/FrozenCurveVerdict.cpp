// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FrozenCurveVerdict.h"

#include "estimation/ScaledSamples.h"
#include "estimation/TableSmoothing.h"
#include "estimation/TransferEstimator.h"
#include "processor/CaptureAlignment.h"

#include <algorithm>
#include <cmath>

FrozenCurveVerdict judgeFrozenCurve(const FrozenCurve& curve)
{
    FrozenCurveVerdict result;
    result.generation = curve.generation;
    result.sampleRate = curve.sampleRate;

    const auto& fit = curve.fit;
    const auto aligned = alignCapture(curve.snapshotX, curve.snapshotY, fit.length, fit.latencyX, fit.latencyY);
    if (!aligned || curve.fittedBins.empty())
        return result;

    // The refit measured between the filters exactly when it found them worth taking out; the
    // same capture gives the same filters here.
    result.filters = analysis::separateFilters(aligned->x, aligned->y, analysis::DelayBasis::given);
    result.filtersCompensated = fit.filtersCompensated && result.filters.compensate;

    // What the verdict goes by: the tone the filters were found on always, the filters only when
    // the curve was measured between them.
    auto filtersUsed = result.filters;
    filtersUsed.compensate = result.filtersCompensated;

    analysis::MeasurementFindings findings;
    findings.filters = &filtersUsed;
    std::vector<double> returnedY;
    findings.peakX = peakMagnitude(aligned->x);
    if (result.filtersCompensated)
    {
        const auto curveSaw = analysis::compensateFilters(aligned->x, aligned->y, result.filters);
        findings.peakY = peakMagnitude(curveSaw.y);
        if (!(findings.peakX > 0.0) || !(findings.peakY > 0.0))
            return result;
        findings.x = ScaledSamples(curveSaw.x, findings.peakX).toVector();
        findings.y = ScaledSamples(curveSaw.y, findings.peakY).toVector();
        returnedY = ScaledSamples(aligned->y, findings.peakY).toVector();
    }
    else
    {
        findings.peakY = peakMagnitude(aligned->y);
        findings.x = normaliseToPeak(aligned->x);
        findings.y = normaliseToPeak(aligned->y);
        if (findings.x.empty() || findings.y.empty())
            return result;
        returnedY = findings.y;
    }

    findings.table = smoothTransferTable(curve.fittedBins, fit.smoothing);
    findings.method = fit.method;
    findings.reproductionErrorDb =
        analysis::reproductionWithFiltersDb(findings.table, findings.x, returnedY, filtersUsed);
    findings.otherMethodErrorDb = analysis::reproductionErrorOfMethod(findings.x, findings.y, returnedY, filtersUsed,
                                                                      otherMethod(fit.method), fit.smoothing);

    result.device = analysis::assessDevice(findings);
    result.covered = analysis::coveredInputRange(findings.x);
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
