// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorTestSupport.h"
#include "ParameterHost.h"

#include "editor/EditorStyles.h"
#include "ui_core/Theme.h"

using namespace editor_test;

namespace
{
// Builds a layout with one choice parameter, "choice", so a test can decide how many choices there
// are. defaultIndex counts from 0, while the combo's item ids count from 1.
juce::AudioProcessorValueTreeState::ParameterLayout choiceLayout(juce::StringArray choices, int defaultIndex)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID { "choice", 1 }, "Choice", choices,
                                                            defaultIndex));
    return layout;
}
} // namespace

TEST(InlineComboBoxAttachment, PickingAnItemSetsTheChoiceAndAutomationSelectsTheItemSilently)
{
    PluginAudioProcessor processor;
    ui_core::InlineComboBox combo("Size");
    for (auto [text, id] : { std::pair { "16k", 1 }, { "32k", 2 }, { "64k", 3 }, { "128k", 4 } })
        combo.addItem(text, id);
    ui_core::InlineComboBox algo("Algo");
    algo.addItem("ODR", 1);
    algo.addItem("Mean", 2);

    // Constructing an attachment already selects the item for the current value, so the checks
    // below need no message pumping. An id is the choice index plus one: 64k is index 2 and shows
    // as id 3.
    ui_panels::InlineComboBoxAttachment sizeAttachment(processor.valueTreeState, ParameterIds::captureLength, combo);
    ui_panels::InlineComboBoxAttachment algoAttachment(processor.valueTreeState, ParameterIds::captureAlgorithm, algo);
    EXPECT_EQ(combo.getSelectedId(), 3) << "the default 64k is shown at once";
    EXPECT_EQ(algo.getSelectedId(), 2);

    // Calling onChange directly acts as a pick by the user: id 1 becomes index 0, and the
    // parameter has changed by the time the call returns.
    algo.onChange(1);
    EXPECT_EQ(parameterValue(processor, ParameterIds::captureAlgorithm), 0.0f);
    algo.onChange(2);
    EXPECT_EQ(parameterValue(processor, ParameterIds::captureAlgorithm), 1.0f);

    // Automation arrives through the attachment's async update; it must not echo back as a pick.
    int picks = 0;
    // The attachment's own handler sits in onChange, so the counting wrapper has to pass the id on
    // or picks would stop reaching the parameter.
    const auto installed = combo.onChange;
    combo.onChange = [&](int id)
    {
        ++picks;
        installed(id);
    };
    setParameter(processor, ParameterIds::captureLength, 3.0f);
    pumpMessagesFor(20);
    EXPECT_EQ(combo.getSelectedId(), 4);
    EXPECT_EQ(picks, 0);
    // The wrapper refers to picks and installed, which are destroyed before the combo, so the
    // original handler goes back first.
    combo.onChange = installed;
}

TEST(InlineComboBoxAttachment, ASingleChoiceParameterAlwaysMapsToTheFirstItem)
{
    ParameterHost host(choiceLayout({ "only" }, 0));
    ui_core::InlineComboBox combo("One");
    combo.addItem("only", 1);
    ui_panels::InlineComboBoxAttachment attachment(host.state, "choice", combo);
    EXPECT_EQ(combo.getSelectedId(), 1);
    // Id 3 would mean index 2, which a single choice does not have; the value has to stay at 0.
    combo.onChange(3);
    EXPECT_EQ(host.state.getRawParameterValue("choice")->load(), 0.0f);
    EXPECT_EQ(combo.getSelectedId(), 1);
}

TEST(InlineComboBoxAttachment, DestructionDetachesTheCombo)
{
    ParameterHost host(choiceLayout({ "a", "b", "c" }, 0));
    ui_core::InlineComboBox combo("Three");
    {
        ui_panels::InlineComboBoxAttachment attachment(host.state, "choice", combo);
        ASSERT_TRUE(static_cast<bool>(combo.onChange));
    }
    EXPECT_FALSE(static_cast<bool>(combo.onChange));
    // Normalised 1.0 is index 2 of three choices, so an attachment still listening would move the
    // combo from id 1 to id 3.
    host.state.getParameter("choice")->setValueNotifyingHost(1.0f);
    pumpMessagesFor(20);
    EXPECT_EQ(combo.getSelectedId(), 1);
}

TEST(ControlPanels, ScalePanelWithTheEditorStyleFitsTwo51PixelKnobs)
{
    ui_panels::ScaleControlsPanel panel;
    auto style = editor_styles::panelStyleForEditor();
    style.padding = 6;
    style.spacing = 8;
    style.labelGap = 2;
    panel.setStyle(style);
    // The width fits exactly: 122 - 2 x 6 = 110 = 51 + 8 + 51.
    panel.setSize(122, 100);

    const int labelH = panel.scaleXLabel->getPreferredHeight();
    // 88 - 51 - 2 leaves 35 for the label; a taller one would make the numerator below negative.
    ASSERT_LE(labelH, 35);
    // Label, gap and knob are centred as one block in the 88 pixels inside the padding. With a
    // label of 19 this gives 16 / 2 + 6 = 14, and the knob starts at 35.
    const int top = (88 - 51 - 2 - labelH) / 2 + 6;
    EXPECT_EQ(panel.scaleXKnob->getBounds(), juce::Rectangle<int>(6, top + 2 + labelH, 51, 51));
    EXPECT_EQ(panel.scaleYKnob->getBounds(), juce::Rectangle<int>(65, top + 2 + labelH, 51, 51));
    // A label is 4 pixels wider than its knob, so it starts 2 pixels further left to share the
    // knob's centre.
    EXPECT_EQ(panel.scaleXLabel->getBounds(), juce::Rectangle<int>(4, top, 55, labelH));
    EXPECT_EQ(panel.scaleYLabel->getBounds(), juce::Rectangle<int>(63, top, 55, labelH));
    EXPECT_EQ(labelH, 19) << "Nunito SemiBold line height 18 x 1.07, rounded";
}

TEST(ControlPanels, SmoothingPanelCentresItsKnob)
{
    ui_panels::SmoothingControlsPanel panel;
    auto style = editor_styles::panelStyleForEditor();
    style.padding = 6;
    style.spacing = 2;
    panel.setStyle(style);
    panel.setSize(72, 100);
    // The inside is 60 x 88, so the width limits the knob to 60 and it starts at 6 + (88 - 60) / 2
    // = 20.
    EXPECT_EQ(panel.knob->getBounds(), juce::Rectangle<int>(6, 20, 60, 60));

    panel.setSize(30, 30); // never smaller than 40
    // Only 18 pixels remain inside the padding, so the 40 pixel knob starts at 6 - 11 = -5 and
    // overhangs the panel by 5 on every side.
    EXPECT_EQ(panel.knob->getBounds(), juce::Rectangle<int>(6 + (18 - 40) / 2, 6 + (18 - 40) / 2, 40, 40));
}

TEST(ControlPanels, PanelsPaintASquareBottomAndRoundedTopCorners)
{
    ui_panels::SmoothingControlsPanel panel;
    auto style = editor_styles::panelStyleForEditor();
    // Without shadow and border, and with an opaque background, the sampled pixels show the
    // background shape alone.
    style.shadowAlpha = 0.0f;
    style.backgroundAlpha = 1.0f;
    style.borderAlpha = 0.0f;
    panel.setStyle(style);
    panel.setSize(72, 100);
    juce::Image image(juce::Image::ARGB, 72, 100, true);
    {
        // The graphics context ends with this scope, so drawing is finished before the pixels are
        // read.
        juce::Graphics g(image);
        panel.paint(g);
    }
    //  top-left corner is cut away, bottom-left corner is filled:
    //   . # # #        # # # #
    //   # # # #  ...   # # # #
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(71, 0).getAlpha(), 0);
    EXPECT_TRUE(closeColour(image.getPixelAt(0, 99), ui_core::theme::neutral20()));
    EXPECT_TRUE(closeColour(image.getPixelAt(71, 99), ui_core::theme::neutral20()));
    EXPECT_TRUE(closeColour(image.getPixelAt(36, 50), ui_core::theme::neutral20()));
}

TEST(HorizontalStrip, LaysOutNothingWithoutItemsAndCentresAZeroWidthItemAt100)
{
    ui_panels::HorizontalStrip strip;
    strip.setSize(400, 40);
    juce::Component item;
    strip.addAndMakeVisible(item);
    item.setBounds(1, 2, 0, 3);
    strip.resized();
    EXPECT_EQ(item.getBounds(), juce::Rectangle<int>(1, 2, 0, 3)) << "not an item yet";

    strip.items.push_back({ &item, false });
    strip.resized(); // default padding 12 x 0
    // 400 - 2 x 12 = 376 is available, and the fallback width of 100 is centred in it: 12 + 276 /
    // 2 = 150.
    EXPECT_EQ(item.getBounds(), juce::Rectangle<int>(150, 0, 100, 40));
}

TEST(HorizontalStrip, FlexibleItemsShareTheSpaceLeftByFixedOnes)
{
    ui_panels::HorizontalStrip strip;
    auto style = editor_styles::topBarStyle(); // padding 6 x 4, spacing 4
    strip.setStyle(style);
    juce::Component fixed, flexA, flexB, hidden;
    fixed.setSize(50, 10);
    for (auto* c : { &fixed, &flexA, &flexB })
        strip.addAndMakeVisible(*c);
    // Added without being made visible, so the strip must give it neither width nor a gap,
    // although it is listed in items.
    strip.addChildComponent(hidden);
    strip.items = { { &flexA, true }, { &hidden, false }, { &fixed, false }, { &flexB, true } };
    strip.setSize(300, 40);
    // 288 available - 50 fixed - 2 gaps of 4 = 230, two flexible items of 115.
    EXPECT_EQ(flexA.getBounds(), juce::Rectangle<int>(6, 4, 115, 32));
    EXPECT_EQ(fixed.getBounds(), juce::Rectangle<int>(125, 4, 50, 32));
    EXPECT_EQ(flexB.getBounds(), juce::Rectangle<int>(179, 4, 115, 32));
}

TEST(HorizontalStrip, AnEqualStyleChangesNothingAndADifferentOneRelaysOut)
{
    ui_panels::HorizontalStrip strip;
    juce::Component item;
    strip.addAndMakeVisible(item);
    strip.items.push_back({ &item, false });
    strip.setSize(200, 40);
    item.setSize(20, 40);

    auto style = strip.getStyle();
    strip.setStyle(style);
    EXPECT_EQ(item.getWidth(), 20) << "an equal record does not re-run the layout";
    style.paddingY = 5;
    strip.setStyle(style);
    // The item keeps its width of 20: x is 12 + (176 - 20) / 2 = 90, and the height is 40 - 2 x 5
    // = 30.
    EXPECT_EQ(item.getBounds(), juce::Rectangle<int>(90, 5, 20, 30));
}
