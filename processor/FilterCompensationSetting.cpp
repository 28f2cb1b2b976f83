// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/FilterCompensationSetting.h"

namespace filter_compensation
{
const juce::Identifier property { "compensateFilters" };

bool isOn(const juce::ValueTree& state)
{
    return static_cast<bool>(state.getProperty(property, false));
}

void set(juce::ValueTree& state, bool on)
{
    // Not undoable: the host's undo covers parameters, and this is a measurement setting.
    state.setProperty(property, on, nullptr);
}
} // namespace filter_compensation
