// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "estimation/EstimationMethod.h"

// How the curve the processor publishes was measured: what a judgement of that curve must
// look at to speak about the same curve.
struct FitRecord
{
    int length = 0; // pairs of the snapshot, as the capture length chose them
    double latencyX = 0.0;
    double latencyY = 0.0;
    EstimationMethod method = EstimationMethod::Mean;
    int smoothing = 0;
    bool filtersCompensated = false; // measured between the filters found around the curve
    bool placedAtZero = false;       // moved to f(0) = 0: the return held no DC
};
