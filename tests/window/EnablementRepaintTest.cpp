// SPDX-License-Identifier: GPL-3.0-or-later
// Every widget whose look depends on its enabled state must ask to be repainted when that
// state changes, its own or a parent's. A transparent probe lying over the widget is painted
// whenever the widget's area is, so it counts the repaints the change caused.
#include "MessagePump.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/PluginParameters.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/NumberBox.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/ScaleDisplay.h"
#include "ui_core/SmoothingDisplay.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"
#include "ui_core/TextLabel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
struct RepaintProbe : juce::Component
{
    RepaintProbe() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// A desktop window holding a container, the widget inside it, and the probe over the widget.
struct WidgetOnScreen
{
    explicit WidgetOnScreen(std::unique_ptr<juce::Component> w) : widget(std::move(w))
    {
        window.setSize(260, 120);
        window.setOpaque(true);
        container.setBounds(0, 0, 260, 120);
        window.addAndMakeVisible(container);
        widget->setBounds(20, 20, 140, 50);
        container.addAndMakeVisible(*widget);
        probe.setBounds(widget->getBounds());
        window.addAndMakeVisible(probe);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        firstFrameShown = pumpMessagesUntil([this] { return probe.paints > 0; }, 5000);
    }

    ~WidgetOnScreen() { window.removeFromDesktop(); }

    // Lets pending paints run, then reports whether the change painted the widget's area
    // (a change that asked for no repaint never does).
    bool repaints(const std::function<void()>& change)
    {
        pumpMessagesFor(100);
        probe.paints = 0;
        change();
        return pumpMessagesUntil([this] { return probe.paints > 0; }, 2000);
    }

    juce::Component window;
    juce::Component container;
    std::unique_ptr<juce::Component> widget;
    RepaintProbe probe;
    bool firstFrameShown = false;
};
} // namespace

TEST(EnablementRepaint, EveryWidgetWithAnEnabledLookRepaintsWhenItOrAParentChanges)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    PluginAudioProcessor processor;
    auto& state = processor.valueTreeState;
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::Component>()> make;
    };
    const Case cases[] = {
        { "ScaleDisplay",
          [&] { return std::make_unique<ui_core::ScaleDisplay>(state, ParameterIds::scaleX, ParameterIds::scaleY); } },
        { "SmoothingDisplay",
          [&] { return std::make_unique<ui_core::SmoothingDisplay>(state, ParameterIds::smoothing); } },
        { "InlineComboBox", [] { return std::make_unique<ui_core::InlineComboBox>("Algo"); } },
        { "TextLabel", [] { return std::make_unique<ui_core::TextLabel>("Scale X"); } },
        { "NumberBox", [] { return std::make_unique<ui_core::NumberBox>("X Lag"); } },
        { "Rotary3DKnob", [] { return std::make_unique<ui_core::Rotary3DKnob>(); } },
        { "IconButton", [] { return std::make_unique<ui_core::IconButton>("play"); } },
        { "TextButton", [] { return std::make_unique<ui_core::TextButton>("saveBtn"); } },
        { "TextEditor", [] { return std::make_unique<ui_core::TextEditor>("artistNameEditor"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WidgetOnScreen shown(c.make());
        ASSERT_TRUE(shown.firstFrameShown);
        auto& widget = *shown.widget;
        auto& parent = shown.container;
        EXPECT_TRUE(shown.repaints([&] { widget.setEnabled(false); })) << "disabled itself";
        EXPECT_TRUE(shown.repaints([&] { widget.setEnabled(true); })) << "enabled itself";
        EXPECT_TRUE(shown.repaints([&] { parent.setEnabled(false); })) << "parent disabled";
        EXPECT_TRUE(shown.repaints([&] { parent.setEnabled(true); })) << "parent enabled";
    }
}
