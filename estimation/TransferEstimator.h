#pragma once

#include "estimation/EstimationMethod.h"
#include "estimation/TransferGrid.h"

#include <vector>

struct TransferEstimate
{
    std::vector<double> table;         // completed estimate before smoothing; empty unless valid
    std::vector<double> smoothedTable; // smoothTransferTable(table, smoothing); empty unless valid
    // What smoothedTable was scaled from to reach its peak of 1: times this, it is in units of
    // Y's peak as the pairs are (more than 1 where the curve reaches beyond Y's peak between or
    // beyond the measured inputs, e.g. an asymmetric curve driven further one way than the other).
    double smoothedPeak = 1.0;
    bool valid = false;
};

// Estimates the static curve y = f(x) from simultaneous samples on the transfer grid. X and Y are
// each normalised to their own peak, so the tables describe the curve's shape in units of each
// channel's peak. Pairs in which either sample is NaN or infinite are dropped first. Invalid
// when X and Y differ in length or when no pair with non-zero X and Y peaks remains.
// Deterministic and free of shared state: callable from any thread.
TransferEstimate estimateTransferFunction(const std::vector<double>& x, const std::vector<double>& y, int smoothing,
                                          EstimationMethod method);

// v divided by its largest magnitude; empty when that magnitude is 0 (or v is empty).
std::vector<double> normaliseToPeak(const std::vector<double>& v);
