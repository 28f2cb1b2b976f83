#pragma once

#include "estimation/ScaledSamples.h"

#include <cstdint>
#include <vector>

// One monotone run of the input signal. Consecutive sweeps share their turning sample.
struct Sweep
{
    std::uint64_t first = 0; // sample index where the run starts
    std::uint64_t last = 0;  // inclusive; always at least first + 1
    bool rising = false;
    double minX = 0.0;
    double maxX = 0.0;
};

// Splits x into monotone runs. Steps of at most 1e-4 in magnitude have no direction: they never
// end a run, and leading or trailing flat samples belong to the adjacent run.
std::vector<Sweep> findSweeps(const std::vector<double>& x);
// The same on samples normalised on access, so a long capture needs no normalised copy.
std::vector<Sweep> findSweeps(const ScaledSamples& x);

// The curve one sweep traces on the grid: each grid point in [minX, maxX] takes the linear
// interpolation on the first segment of the sweep, in sample order, that contains it. Other
// grid points are NaN.
std::vector<double> sampleSweepOnGrid(const Sweep& sweep, const std::vector<double>& x, const std::vector<double>& y);

// Per grid point, the midpoint between the mean of the rising curves and the mean of the
// falling curves (or whichever branch exists); NaN where no curve has a value.
std::vector<double> combineSweeps(const std::vector<Sweep>& sweeps, const std::vector<std::vector<double>>& curves);

// combineSweeps(sweeps, sampleSweepOnGrid(...) for every sweep) without materialising a curve per
// sweep: each segment adds a linear piece over the grid range it newly covers, accumulated with
// difference arrays in double-double precision, so the cost grows with samples plus grid points.
std::vector<double> averageSweepsOnGrid(const std::vector<Sweep>& sweeps, const std::vector<double>& x,
                                        const std::vector<double>& y);
// The same on samples normalised on access.
std::vector<double> averageSweepsOnGrid(const std::vector<Sweep>& sweeps, const ScaledSamples& x,
                                        const ScaledSamples& y);
