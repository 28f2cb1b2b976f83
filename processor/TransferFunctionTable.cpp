// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/TransferFunctionTable.h"

#include <algorithm>

// Stores a curve as separately atomic entries and starts it as the identity, each output equal to
// its input, until setValue replaces them. A reader during an update may see old and new entries
// mixed.
TransferFunctionTable::TransferFunctionTable(int size, double minInput, double maxInput)
    : entryCount(std::max(size, 0)), xMin(minInput), xMax(maxInput), entryValues(static_cast<size_t>(entryCount))
{
    for (int i = 0; i < entryCount; ++i)
        setValue(i, getInputValue(i));
}

double TransferFunctionTable::getInputValue(int i) const noexcept
{
    if (!contains(i))
        return 0.0;
    // A single entry would otherwise give 0/0, a NaN.
    if (entryCount == 1)
        return xMin;
    return xMin + (xMax - xMin) * i / (entryCount - 1);
}

double TransferFunctionTable::getValue(int i) const noexcept
{
    return contains(i) ? entryValues[static_cast<size_t>(i)].load() : 0.0;
}

void TransferFunctionTable::setValue(int i, double value) noexcept
{
    if (contains(i))
        entryValues[static_cast<size_t>(i)].store(value);
}
