// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui_panels/InlineComboBoxAttachment.h"

namespace ui_panels
{

// Links a combo box to a choice parameter through a juce::ParameterAttachment. Parameter changes
// arrive in parameterChanged() and select an item; user picks arrive in comboChanged() and are
// written back as one gesture. A flag shared by the two keeps the first from setting off the
// second. The combo box must outlive this object, whose destructor still writes to it.
InlineComboBoxAttachment::InlineComboBoxAttachment(juce::AudioProcessorValueTreeState& state,
                                                   const juce::String& parameterID, ui_core::InlineComboBox& comboBox)
    : combo(comboBox), parameter(state.getParameter(parameterID))
{
    jassert(parameter != nullptr);
    if (parameter == nullptr)
        return;

    attachment = std::make_unique<juce::ParameterAttachment>(
        *parameter, [this](float value) { parameterChanged(value); }, state.undoManager);
    combo.onChange = [this](int id) { comboChanged(id); };
    attachment->sendInitialUpdate();
}

InlineComboBoxAttachment::~InlineComboBoxAttachment()
{
    combo.onChange = nullptr;
    attachment.reset();
}

void InlineComboBoxAttachment::parameterChanged(float newValue)
{
    const auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter);
    if (choice == nullptr)
        return;

    const int n = choice->choices.size();
    const auto& range = choice->getNormalisableRange();
    const float t = range.convertTo0to1(range.snapToLegalValue(newValue));
    // With 4 choices, index 2 has t = 2/3, and 3 * 2/3 rounds to 2, which selects item ID 3.
    const int index = n < 2 ? 0 : juce::roundToInt(static_cast<float>(n - 1) * t);

    ignoreCallbacks = true;
    combo.setSelectedId(index + 1);
    ignoreCallbacks = false;
}

void InlineComboBoxAttachment::comboChanged(int id)
{
    if (ignoreCallbacks || attachment == nullptr)
        return;

    const auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter);
    if (choice == nullptr)
        return;

    const int n = choice->choices.size();
    // The inverse mapping: ID 3 of 4 gives (3 - 1) / 3. The n < 2 case avoids dividing by zero for
    // a single choice.
    const float t = n < 2 ? 0.0f : static_cast<float>(id - 1) / static_cast<float>(n - 1);
    attachment->setValueAsCompleteGesture(parameter->convertFrom0to1(t));
}

} // namespace ui_panels
