// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui_core/InlineComboBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui_panels
{

// Keeps an inline combo box and a choice parameter in step, both ways. Item IDs are the choice
// index + 1.
class InlineComboBoxAttachment
{
public:
    // parameterID must name an existing parameter of state.
    InlineComboBoxAttachment(juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                             ui_core::InlineComboBox& combo);
    ~InlineComboBoxAttachment();

private:
    void parameterChanged(float newValue);
    void comboChanged(int id);

    ui_core::InlineComboBox& combo;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InlineComboBoxAttachment)
};

} // namespace ui_panels
