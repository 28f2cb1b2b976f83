#pragma once

#include <vector>

// Turns a grid table with NaN gaps into a finished table: interior gaps are bridged linearly,
// the ends are extended along the slope of their two outermost values. A table without any
// finite value becomes all zeros; a table with one becomes constant. Non-finite entries
// (NaN or infinite) count as gaps.
std::vector<double> completeTable(const std::vector<double>& table);

// Linear interpolation by index across every run of gaps between two valued entries.
void fillInteriorGaps(std::vector<double>& table);

// Linear, unbounded extension of the entries before the first and after the last valued entry.
// Expects at least two valued entries and no interior gaps.
void extendEdges(std::vector<double>& table);
