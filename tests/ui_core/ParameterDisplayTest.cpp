/*
 * Tests the small displays that show parameter values, using a host that owns real parameters.
 * Values arrive once at construction and later through parameterChanged, called either directly or
 * by the parameter's own notification. A display picks out its values by parameter id and ignores
 * other ids. Highlighting is driven separately, by calling updateHighlight or the mouse handlers,
 * and shows up in callbacks, state flags and rendered pixels.
 */
#include "ParameterHost.h"
#include "PixelProbe.h"

#include "ui_core/ScaleDisplay.h"
#include "ui_core/SmoothingDisplay.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ui_core_test;

namespace
{
// Two scales and a smoothing amount, as the displays read them.
juce::AudioProcessorValueTreeState::ParameterLayout displayLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(
        std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { "scaleX", 1 }, "Scale X",
                                                    juce::NormalisableRange<float>(-24.0f, 24.0f), 0.0f),
        std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { "scaleY", 1 }, "Scale Y",
                                                    juce::NormalisableRange<float>(-24.0f, 24.0f), -6.5f),
        std::make_unique<juce::AudioParameterInt>(juce::ParameterID { "smoothing", 1 }, "Smoothing", 0, 100, 50));
    return layout;
}

TEST(ScaleDisplay, ReadsInitialValuesAndFormatsDecibels)
{
    ParameterHost host(displayLayout());
    ui_core::ScaleDisplay display(host.state, "scaleX", "scaleY");
    // No notification has been sent yet, so these values must have been read by the constructor.
    EXPECT_EQ(display.getValueX(), 0.0f);
    EXPECT_EQ(display.getValueY(), -6.5f);
    EXPECT_EQ(display.getWidth(), 120);

    EXPECT_EQ(ui_core::ScaleDisplay::formatDecibels(-0.0f), "0.0 dB");
    // Small negative values round to zero and show no minus sign either.
    for (const float nearZero : { -0.04f, -0.049f, -0.001f, -1.0e-30f, 0.04f })
        EXPECT_EQ(ui_core::ScaleDisplay::formatDecibels(nearZero), "0.0 dB") << nearZero;
    // -0.06 rounds to -0.1, so the minus sign disappears only when the rounded result is zero, not
    // for small values in general.
    EXPECT_EQ(ui_core::ScaleDisplay::formatDecibels(-0.06f), "-0.1 dB");
    EXPECT_EQ(ui_core::ScaleDisplay::formatDecibels(-6.5f), "-6.5 dB");
    EXPECT_EQ(ui_core::ScaleDisplay::formatDecibels(12.0f), "12.0 dB");
    // 3.25 lies exactly halfway between two shown values, so either rounding direction is
    // accepted.
    const auto threeQuarter = ui_core::ScaleDisplay::formatDecibels(3.25f);
    EXPECT_TRUE(threeQuarter == "3.2 dB" || threeQuarter == "3.3 dB") << threeQuarter;
}

TEST(ScaleDisplay, NotificationsStoreTheMatchingValueFromAnyThread)
{
    ParameterHost host(displayLayout());
    ui_core::ScaleDisplay display(host.state, "scaleX", "scaleY");
    // A second thread stands in for the audio thread, from which parameter notifications can come.
    // The id latencyX belongs to neither value, so its 9 must leave both unchanged.
    std::thread audio(
        [&]
        {
            display.parameterChanged("scaleX", 3.25f);
            display.parameterChanged("scaleY", -1.0f);
            display.parameterChanged("latencyX", 9.0f);
        });
    // Joining first guarantees that the thread's calls have finished before the values are
    // compared.
    audio.join();
    EXPECT_EQ(display.getValueX(), 3.25f);
    EXPECT_EQ(display.getValueY(), -1.0f);

    // The argument is normalised: 0.75 of the range from -24 to 24 is -24 + 0.75 * 48 = 12.
    host.state.getParameter("scaleX")->setValueNotifyingHost(0.75f);
    EXPECT_FLOAT_EQ(display.getValueX(), 12.0f) << "registered as listener";
}

TEST(SmoothingDisplay, TruncatesTowardsZero)
{
    ParameterHost host(displayLayout());
    ui_core::SmoothingDisplay display(host.state, "smoothing");
    EXPECT_EQ(display.getValue(), 50);
    // Rounding to the nearest number would show 13 here.
    display.parameterChanged("smoothing", 12.9f);
    EXPECT_EQ(display.getValue(), 12);
    display.parameterChanged("scaleX", 3.0f);
    EXPECT_EQ(display.getValue(), 12);
    EXPECT_EQ(display.getWidth(), 72);
}

TEST(ParameterDisplay, HighlightStartsAndEndsOnce)
{
    ParameterHost host(displayLayout());
    ui_core::SmoothingDisplay display(host.state, "smoothing");
    int starts = 0, ends = 0;
    bool knobActive = false;
    display.onHoverStart = [&] { ++starts; };
    display.onHoverEnd = [&] { ++ends; };
    // Lets another control keep the display highlighted. Its answer is asked for during
    // updateHighlight, so a change of knobActive takes effect at the next call.
    display.linkedHoverB = [&] { return knobActive; };

    display.updateHighlight(true);
    display.updateHighlight(true);
    EXPECT_EQ(starts, 1);
    display.updateHighlight(false);
    EXPECT_EQ(ends, 1);

    knobActive = true;
    // The display's own hover is off, yet the linked control turns the highlight on, which counts
    // as the second start. It ends once both are off, and the repeated call must not report a
    // second end.
    display.updateHighlight(false);
    EXPECT_TRUE(display.isHighlighted());
    knobActive = false;
    display.updateHighlight(false);
    display.updateHighlight(false);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(ends, 2);
}

TEST(ParameterDisplay, DisabledDisplayIgnoresMouseEnterButFollowsParameters)
{
    ParameterHost host(displayLayout());
    ui_core::SmoothingDisplay display(host.state, "smoothing");
    display.setEnabled(false);
    display.mouseEnter(mouseAt(display, { 5.0f, 5.0f }));
    EXPECT_FALSE(display.isHovered());
    EXPECT_FALSE(display.isPolling());
    // Being disabled blocks the mouse but not the parameter, so the number shown stays current.
    display.parameterChanged("smoothing", 7.0f);
    EXPECT_EQ(display.getValue(), 7);

    display.setEnabled(true);
    display.mouseEnter(mouseAt(display, { 5.0f, 5.0f }));
    EXPECT_TRUE(display.isHovered());
    EXPECT_TRUE(display.isPolling());
}

TEST(ParameterDisplay, TextRowsSplitTheInnerHeight)
{
    ParameterHost host(displayLayout());
    ui_core::SmoothingDisplay display(host.state, "smoothing");
    // At a height of 18 both rows keep at least one pixel, and the value row at 11 still ends
    // inside the display.
    display.setSize(72, 18);
    const auto rows = display.computeTextRows();
    EXPECT_EQ(rows.captionHeight, 3);
    EXPECT_EQ(rows.valueHeight, 1);
    EXPECT_EQ(rows.valueTop, 11);

    display.setSize(72, 40);
    const auto tall = display.computeTextRows();
    EXPECT_EQ(tall.innerWidth, 52);
    EXPECT_EQ(tall.captionHeight, 14);
    EXPECT_EQ(tall.valueHeight, 12);
}

// Square top corners, rounded bottom corners: (0, 0) is filled, (0, 39) is not.
TEST(ParameterDisplay, StateSelectsFillAndOutline)
{
    ParameterHost host(displayLayout());
    ui_core::SmoothingDisplay display(host.state, "smoothing");
    auto style = display.getStyle();
    // Full alpha for the fills makes a rendered pixel equal the fill colour exactly, with no
    // blending to account for. The replaced fillColour is easy to tell from the greys expected for
    // hover and press.
    style.fillColour = juce::Colour(0xFF102030);
    style.fillAlpha = 1.0f;
    style.hoverFillAlpha = 1.0f;
    style.pressedFillAlpha = 1.0f;
    style.outlineAlpha = 1.0f;
    display.setStyle(style);

    auto image = render(display);
    EXPECT_EQ(image.getPixelAt(0, 0).getARGB(), 0xFF102030u);
    EXPECT_EQ(image.getPixelAt(0, 39).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(36, 20).getARGB(), 0xFF102030u);

    display.updateHighlight(true);
    image = render(display);
    EXPECT_EQ(image.getPixelAt(36, 20).getARGB(), 0xFF555555u);
    // Column 71 is the last one of the 72, where the outline lies over the darker hover fill.
    EXPECT_GT(image.getPixelAt(71, 20).getRed(), 0x80) << "outline";

    display.mouseDown(mouseAt(display, { 5.0f, 5.0f }));
    EXPECT_EQ(render(display).getPixelAt(36, 20).getARGB(), 0xFF808080u);
    display.mouseUp(mouseAt(display, { 5.0f, 5.0f }));

    // No updateHighlight(false) comes before this. The plain fill is expected to return through
    // disabling alone.
    display.setEnabled(false);
    EXPECT_EQ(render(display).getPixelAt(36, 20).getARGB(), 0xFF102030u);
}
} // namespace
