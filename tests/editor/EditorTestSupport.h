// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MessagePump.h"
#include "editor/PluginProcessorEditor.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Reaches the editor's private parts so tests can drive the timer and inspect the widgets.
struct PluginProcessorEditorTestAccess
{
    using Editor = PluginProcessorEditor;

    // Runs one timer step on the calling thread, so a test that stopped the timer decides exactly
    // when the editor looks at its inputs.
    static void tick(Editor& e) { e.timerCallback(); }
    static void stopTimer(Editor& e) { e.stopTimer(); }
    // The callable replaces the editor's time source, so rest and hold times follow a number the
    // test sets instead of real time.
    static void setClock(Editor& e, std::function<juce::uint32()> clock) { e.millisecondCounter = std::move(clock); }
    static bool isFrozen(const Editor& e) { return e.isFrozen.load(); }
    static bool captureRequested(const Editor& e) { return e.captureRequested; }
    static void showArtistNameDialog(Editor& e, bool saveAfter) { e.showArtistNameDialog(saveAfter); }

    // These accessors dereference the editor's pointers unchecked, so the widget must already be
    // built. The editor keeps ownership.
    static ui_core::WaveformVisualizer& visualizer(Editor& e) { return *e.visualizer; }
    static ui_core::WarningOverlayPanel& warning(Editor& e) { return *e.warningOverlay; }
    static ui_core::TooltipDisplayPanel& tooltip(Editor& e) { return *e.tooltipPanel; }
    static ui_panels::HorizontalStrip& topPanel(Editor& e) { return *e.topPanel; }
    static ui_core::MultiLayerLogoButton& logo(Editor& e) { return *e.logoButton; }
    static ui_core::IconButton& play(Editor& e) { return *e.playButton; }
    static ui_core::IconButton& freeze(Editor& e) { return *e.freezeButton; }
    static ui_core::IconButton& save(Editor& e) { return *e.saveButton; }
    static ui_core::ScaleDisplay& scaleDisplay(Editor& e) { return *e.scaleDisplay; }
    static ui_panels::ScaleControlsPanel& scalePanel(Editor& e) { return *e.scaleControlsPanel; }
    static ui_core::NumberBox& xLag(Editor& e) { return *e.xLagBox; }
    static ui_core::NumberBox& yLag(Editor& e) { return *e.yLagBox; }
    static ui_core::SmoothingDisplay& smoothingDisplay(Editor& e) { return *e.smoothingDisplay; }
    static ui_panels::SmoothingControlsPanel& smoothingPanel(Editor& e) { return *e.smoothingControlsPanel; }
    static ui_core::InlineComboBox& algorithm(Editor& e) { return *e.algorithmCombo; }
    static ui_core::InlineComboBox& size(Editor& e) { return *e.sizeCombo; }
    // Hands back a pointer, unlike the accessors above, because there may be no overlay; a test
    // compares it with null.
    static ArtistNameDialogOverlay* artistOverlay(Editor& e) { return e.artistNameOverlay.get(); }

    // The card on screen, or nothing while it is hidden.
    static std::optional<WarningCardText> card(const Editor& e)
    {
        return e.warningOverlay->isVisible() ? e.shownCard : std::nullopt;
    }
    static const LiveAlignmentWatch& alignmentWatch(const Editor& e) { return e.alignmentWatch; }
    static const FrozenVerdictKeeper& verdicts(const Editor& e) { return e.verdictKeeper; }
    static void showLogoMenu(Editor& e) { e.showLogoMenu(); }
    static bool offersFilterCompensation(const Editor& e) { return e.frozenCaptureHasFilters; }
    static void toggleFilterCompensation(Editor& e) { e.toggleFilterCompensation(); }
};

namespace editor_test
{
using Access = PluginProcessorEditorTestAccess;

// Takes the value in the parameter's own units: samples, dB or a choice index. The ASSERT leaves
// only this helper, so an unknown id fails the test but the caller runs on.
inline void setParameter(PluginAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    // The host-facing setter wants the normalised 0 to 1 range, hence the conversion. Going
    // through it makes listeners react as they would to a host's change.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

inline float parameterValue(PluginAudioProcessor& processor, const char* id)
{
    return processor.valueTreeState.getRawParameterValue(id)->load();
}

// Pushes `count` pairs of a 0.8-peak sine on X and a soft-clipped copy on Y, continuing the phase.
inline void pushDistortedSine(PluginAudioProcessor& processor, int count)
{
    std::vector<double> x(static_cast<size_t>(count)), y(static_cast<size_t>(count));
    // The running total serves as the sample index of the next pair, so a capture pushed in
    // several pieces has no phase jump at the joins.
    const auto start = processor.captureBuffer.totalWritten.load();
    for (int i = 0; i < count; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * 187.0 * static_cast<double>(start + i) / 48000.0;
        x[static_cast<size_t>(i)] = 0.8 * std::sin(phase);
        // At the peak, x = 0.8 gives tanh(1.6), about 0.92: Y stays inside the plot yet bends
        // clearly away from the identity.
        y[static_cast<size_t>(i)] = std::tanh(2.0 * x[static_cast<size_t>(i)]);
    }
    processor.captureBuffer.push(x.data(), y.data(), count);
}

// An editor on a processor, with its timer stopped so each test drives the ticks itself.
struct EditorFixture
{
    explicit EditorFixture(bool stopTimer = true)
    {
        editor = std::make_unique<PluginProcessorEditor>(processor);
        editor->setVisible(true);
        if (stopTimer)
            Access::stopTimer(*editor);
        // Counts table notifications that reach the editor, then passes them on.
        auto original = processor.onTransferFunctionChanged;
        // Must come after the editor is built, so that a handler it installed is the one wrapped.
        // The old handler is captured by value because this assignment overwrites the member it
        // came from.
        processor.onTransferFunctionChanged = [this, original]
        {
            ++curveNotifications;
            if (original)
                original();
        };
    }

    ~EditorFixture()
    {
        // The editor goes first, then the loop is pumped for 20 ms so that messages still queued
        // are delivered while the processor is alive.
        editor.reset();
        pumpMessagesFor(20);
    }

    void click(juce::Button& button)
    {
        // triggerClick only posts the click, so without the pumping that follows the button's
        // handler would not have run when this returns.
        button.triggerClick();
        pumpMessagesFor(5);
    }

    void tick() { Access::tick(*editor); }

    // The count is the total since the fixture was built, not the number of new arrivals: a test
    // that has seen one refit waits for 2.
    bool waitForNotifications(int count, int timeoutMs = 60000)
    {
        return pumpMessagesUntil([&] { return curveNotifications >= count; }, timeoutMs);
    }

    // Declared before the editor, so it is constructed first and destroyed last; the editor is
    // built on it.
    PluginAudioProcessor processor;
    std::unique_ptr<PluginProcessorEditor> editor;
    int curveNotifications = 0;
};

inline juce::Image render(juce::Component& component)
{
    // At scale 1 and over the local bounds, a pixel's position in the image equals its position in
    // the component.
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

inline bool closeColour(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    // Each channel is compared on its own and alpha is ignored. The 8-bit values promote to int,
    // so 10 - 13 gives -3 and not a wrapped number.
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                                     juce::ModifierKeys modifiers = {})
{
    const auto now = juce::Time::getCurrentTime();
    // Position and mouse-down position are the same, with one click and no drag, so handlers see a
    // plain press at that point.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                            now, position, now, 1, false);
}

template <typename T> int countChildrenOfType(juce::Component& parent)
{
    int count = 0;
    // Looks at direct children only. The cast also accepts classes derived from T.
    for (auto* child : parent.getChildren())
        if (dynamic_cast<T*>(child) != nullptr)
            ++count;
    return count;
}
} // namespace editor_test
