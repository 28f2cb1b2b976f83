#pragma once

#include <vector>

// Turns a completed transfer table into the published one: Savitzky-Golay smoothing with a
// window chosen by the Smoothing value, a Catmull-Rom resampling half a grid step back and a
// scaling to peak magnitude 1. Works for tables of any length; the input must be finite.
// `scaledFrom` receives the peak magnitude it was scaled from (1 when there was nothing to scale),
// in the input's units.
std::vector<double> smoothTransferTable(const std::vector<double>& table, int smoothing, double* scaledFrom = nullptr);

// Least-squares polynomial smoothing over an odd window (raised to at least 3, shrunk to the
// table length), mirroring the table about its first and last entries.
std::vector<double> savitzkyGolaySmooth(const std::vector<double>& table, int window);

// Smoothing coefficients of a window of odd length `window` for a polynomial of order `order`;
// empty when the window or order is out of range or the normal equations are singular.
std::vector<double> savitzkyGolayKernel(int window, int order);

// Every interior entry becomes the Catmull-Rom value half a step before it; the two outermost
// entries at each end are kept.
std::vector<double> resampleHalfStep(const std::vector<double>& table);
