// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <vector>

// The published transfer curve: entryCount output values over inputs evenly spaced from
// xMin to xMax. Entries are atomics so the editor can draw while a new curve is written.
class TransferFunctionTable
{
public:
    TransferFunctionTable(int size, double minInput, double maxInput);

    int getSize() const noexcept { return entryCount; }

    // Input of entry i, or 0.0 outside the table.
    double getInputValue(int i) const noexcept;

    // Output of entry i, or 0.0 outside the table.
    double getValue(int i) const noexcept;

    // Ignored outside the table.
    void setValue(int i, double value) noexcept;

private:
    bool contains(int i) const noexcept { return i >= 0 && i < entryCount; }

    const int entryCount;
    const double xMin;
    const double xMax;
    std::vector<std::atomic<double>> entryValues;
};
