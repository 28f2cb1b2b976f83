// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/BandFilters.h"

#include <cstddef>
#include <optional>
#include <vector>

// The coupling filters around a static curve, found on a take's own material (music, any
// broadband signal; no steady tone, no probe): the curve between a first-order high-pass before
// it and up to two after it is fitted to the take in the time domain, the curve anew for each
// pair of filters tried, and the filters that leave the least of Y unexplained are kept.
namespace analysis
{
enum class TakeFilterFinding
{
    found,          // filters the take tells, kept
    none,           // the take would show coupling filters, and shows none
    unexplained,    // no curve between coupling filters explains the take: a device with memory
    tooShort,       // less material than the filters' slowest response needs
    tooLittleLowEnd // filters of gear's corners would change nothing the take holds
};

// Material shorter than this (the window with what precedes it) cannot tell the corners.
constexpr double shortestTakeSeconds = 1.0;

struct TakeFilters
{
    TakeFilterFinding finding = TakeFilterFinding::found;
    // The filters found, when found: the one before scaled so that X through it peaks where X does.
    std::optional<BandFilters> filters;
    // The window's pairs as the curve saw them: X through the filter before, Y with what the
    // filter after did to the fitted curve's output taken back out. Only with filters.
    std::vector<double> x;
    std::vector<double> y;
    // Of Y's energy over the window, what the curve between the filters leaves, and what the
    // curve alone leaves.
    double misfit = 0.0;
    double misfitWithout = 0.0;
};

// x and y: an aligned recording whose newest `windowLength` pairs are the measured window; the
// pairs before it let the filters settle. Pairs where either sample is not a number are left out
// of the fit (and stay so in the pairs).
TakeFilters identifyTakeFilters(const std::vector<double>& x, const std::vector<double>& y, std::size_t windowLength,
                                double sampleRate);
} // namespace analysis
