// SPDX-License-Identifier: GPL-3.0-or-later
// Every user edit through a control of the window reaches its parameter as exactly one change
// gesture: begin, the value changes, end. Hosts that record automation rely on it.
#include "EditorTestSupport.h"

using namespace editor_test;

namespace
{
// Records what the parameter reports, in order: "begin", "value", "end".
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    // Listening lasts exactly as long as the recorder, so the parameter has to outlive it.
    explicit GestureRecorder(juce::AudioProcessorParameter& p) : parameter(p) { parameter.addListener(this); }
    ~GestureRecorder() override { parameter.removeListener(this); }

    // A run of value changes is stored as one "value", because a drag may report many. A second
    // gesture would still show, since its "begin" and "end" break the run.
    void parameterValueChanged(int, float) override
    {
        if (events.empty() || events.back() != "value")
            events.push_back("value");
    }
    void parameterGestureChanged(int, bool starting) override { events.push_back(starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    std::vector<std::string> events;
};

// Drags the box upwards by `pixels` in steps of four, the way the mouse reports a drag.
void dragUp(ui_core::NumberBox& box, int pixels)
{
    const juce::Point<float> start { box.getWidth() / 2.0f, box.getHeight() / 2.0f };
    box.mouseDown(mouseEventAt(box, start));
    // Up is negative y. The expected values in the test amount to a quarter of a unit per pixel:
    // 40 pixels give 10 and 20 give 5.
    for (int d = 4; d <= pixels; d += 4)
        box.mouseDrag(mouseEventAt(box, start.translated(0.0f, static_cast<float>(-d))));
    box.mouseUp(mouseEventAt(box, start.translated(0.0f, static_cast<float>(-pixels))));
}

// Opens the box's inline editor, types the text and presses `key` (Return commits).
void typeIntoBox(ui_core::NumberBox& box, const juce::String& text)
{
    // A failed assertion here leaves only this helper; the test then goes on and fails on the
    // recorded events.
    box.startTextEditing();
    ASSERT_TRUE(box.isEditing());
    juce::TextEditor* editor = nullptr;
    // The box exposes no accessor used here, so the inline editor is found by type among its
    // children.
    for (auto* child : box.getChildren())
        if (auto* found = dynamic_cast<juce::TextEditor*>(child))
            editor = found;
    ASSERT_NE(editor, nullptr);
    // The text is set without a change notification, which leaves the Return key as the step that
    // commits it.
    editor->setText(text, false);
    editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
}

// Drags from the centre 30 pixels upwards in steps of 5. The resulting value depends on the
// slider's drag sensitivity, so the cases using this expect just a change.
void dragKnob(juce::Slider& knob)
{
    const juce::Point<float> centre { knob.getWidth() / 2.0f, knob.getHeight() / 2.0f };
    knob.mouseDown(mouseEventAt(knob, centre));
    for (int d = 5; d <= 30; d += 5)
        knob.mouseDrag(mouseEventAt(knob, centre.translated(0.0f, static_cast<float>(-d))));
    knob.mouseUp(mouseEventAt(knob, centre.translated(0.0f, -30.0f)));
}
} // namespace

TEST(ParameterGestures, EveryEditIsOneGestureAroundItsValueChanges)
{
    EditorFixture f;
    auto& e = *f.editor;
    struct Case
    {
        const char* name;
        const char* parameterId;
        std::function<void()> edit;
        // NAN stands for "any value other than the one before the edit".
        float expectedValue;
    };
    // The cases share one editor and run in this order, so each starts from what the earlier ones
    // left: typing 12.5 into X Lag follows the drag to 10. An edit that set the current value
    // again might report no "value" event.
    const Case cases[] = {
        { "X Lag drag", ParameterIds::latencyX, [&] { dragUp(Access::xLag(e), 40); }, 10.0f },
        { "Y Lag drag", ParameterIds::latencyY, [&] { dragUp(Access::yLag(e), 20); }, 5.0f },
        { "X Lag typed", ParameterIds::latencyX, [&] { typeIntoBox(Access::xLag(e), "12.5"); }, 12.5f },
        { "Y Lag typed", ParameterIds::latencyY, [&] { typeIntoBox(Access::yLag(e), "300"); }, 300.0f },
        { "Scale X knob drag", ParameterIds::scaleX, [&] { dragKnob(*Access::scalePanel(e).scaleXKnob); }, NAN },
        { "Scale Y knob double-click", ParameterIds::scaleY,
          [&]
          {
              auto& knob = *Access::scalePanel(e).scaleYKnob;
              knob.mouseDoubleClick(mouseEventAt(knob, { 5.0f, 5.0f }));
          },
          0.0f },
        { "Smoothing knob drag", ParameterIds::smoothing, [&] { dragKnob(*Access::smoothingPanel(e).knob); }, NAN },
        { "Algo choice", ParameterIds::captureAlgorithm, [&] { Access::algorithm(e).onChange(1); }, 0.0f },
        { "Size choice", ParameterIds::captureLength, [&] { Access::size(e).onChange(4); }, 3.0f },
    };

    // Start the double-click case away from its return value.
    setParameter(f.processor, ParameterIds::scaleY, 6.0f);
    // Lets the knob take over the 6 before it is double-clicked.
    pumpMessagesFor(20);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* parameter = f.processor.valueTreeState.getParameter(c.parameterId);
        ASSERT_NE(parameter, nullptr);
        const float before = parameterValue(f.processor, c.parameterId);
        // Created after the setup and destroyed with the iteration, so it hears this case's edit
        // alone.
        GestureRecorder recorder(*parameter);

        c.edit();
        // Handles pending messages while the recorder still listens, so a late echo or a second
        // gesture would be caught.
        pumpMessagesFor(20);

        const std::vector<std::string> oneGesture { "begin", "value", "end" };
        EXPECT_EQ(recorder.events, oneGesture);
        const float after = parameterValue(f.processor, c.parameterId);
        if (std::isnan(c.expectedValue))
            EXPECT_NE(after, before);
        else
            EXPECT_FLOAT_EQ(after, c.expectedValue);
    }
}
