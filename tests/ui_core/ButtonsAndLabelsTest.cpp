/*
 * Renders buttons and labels off screen and checks single pixels or counts of pixels of a given
 * colour. The style helpers give each state its own strong colour, so the colour found tells which
 * state the widget painted. Tests set style, content and size first, then the toggle, enablement
 * or button state, and render last. Layout results such as the text area and the preferred height
 * are compared directly, without rendering.
 */
#include "PixelProbe.h"

#include "ui_core/IconButton.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextLabel.h"
#include "ui_core/Theme.h"

#include <gtest/gtest.h>

using namespace ui_core_test;

namespace
{
// The square fills its whole view box, so any pixel inside the icon area shows the icon colour.
// Its black is replaced by the colour of the style.
const char* const squareIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<rect x="0" y="0" width="24" height="24" fill="#000000"/></svg>)";

ui_core::IconButton::Style iconStyle()
{
    ui_core::IconButton::Style style;
    style.iconColour = juce::Colour(0xFFFF0000);
    style.iconHoverColour = juce::Colour(0xFF00FF00);
    style.iconPressedColour = juce::Colour(0xFF0000FF);
    style.iconDisabledColour = juce::Colour(0xFF808080);
    style.iconToggledColour = juce::Colour(0xFFFFFF00);
    style.fillColour = juce::Colour(0xFF101010);
    // The hover and pressed fills have alpha 0 here and get their opacity from the separate alpha
    // values: 0x0000FFFF with hoverFillAlpha 1.0 is expected as 0xFF00FFFF.
    style.fillHoverColour = juce::Colour(0x0000FFFF);
    style.hoverFillAlpha = 1.0f;
    style.fillPressedColour = juce::Colour(0x00FF00FF);
    style.pressedFillAlpha = 1.0f;
    style.toggledOutlineColour = juce::Colour(0xFFFFFFFF);
    return style;
}

//  36 x 36 button, 24 px icon centred: the icon covers (6..30, 6..30); (2, 18) is fill only.
TEST(IconButton, StateSelectsIconCopyAndFill)
{
    // icon is the colour expected at the centre and fill the one expected beside the icon; fill 0
    // means nothing is painted there.
    struct Case
    {
        const char* name;
        juce::Button::ButtonState state;
        bool enabled;
        bool toggled;
        juce::uint32 icon;
        juce::uint32 fill;
    };
    // Toggled wins over hovered for the icon, yet the fill still follows the hover. Disabled wins
    // over both and drops the fill, but a toggled button keeps its outline, so the last case still
    // expects a visible pixel at the top edge.
    const Case cases[] = {
        { "normal", juce::Button::buttonNormal, true, false, 0xFFFF0000, 0xFF101010 },
        { "hovered", juce::Button::buttonOver, true, false, 0xFF00FF00, 0xFF00FFFF },
        { "pressed", juce::Button::buttonDown, true, false, 0xFF0000FF, 0xFFFF00FF },
        { "toggled", juce::Button::buttonOver, true, true, 0xFFFFFF00, 0xFF00FFFF },
        { "disabled", juce::Button::buttonNormal, false, false, 0xFF808080, 0x00000000 },
        { "disabled and toggled", juce::Button::buttonDown, false, true, 0xFF808080, 0x00000000 },
    };
    for (const auto& c : cases)
    {
        ui_core::IconButton button("icon");
        button.setStyle(iconStyle());
        button.setIconSvg(squareIcon);
        button.setSize(36, 36);
        button.setToggleState(c.toggled, juce::dontSendNotification);
        button.setEnabled(c.enabled);
        // The state is forced after setEnabled, because JUCE works the state out again from the
        // mouse when enablement changes.
        button.setState(c.state);
        const auto image = render(button);
        EXPECT_EQ(image.getPixelAt(18, 18).getARGB(), c.icon) << c.name;
        EXPECT_EQ(image.getPixelAt(2, 18).getARGB(), juce::Colour(c.fill).getARGB()) << c.name;
        // The toggled outline runs along the edges.
        EXPECT_EQ(image.getPixelAt(18, 0).getAlpha() > 0, c.toggled || c.fill != 0) << c.name;
    }
}

// All 576 pixels of the area an icon would cover must show the plain fill, so a missing icon
// leaves no trace.
TEST(IconButton, WithoutIconPaintsOnlyFillAndOutline)
{
    ui_core::IconButton button("icon");
    button.setStyle(iconStyle());
    button.setSize(36, 36);
    const auto image = render(button);
    EXPECT_EQ(countPixels(image, { 6, 6, 24, 24 }, juce::Colour(0xFF101010)), 24 * 24);
}

ui_core::TextButton::Style textButtonStyle()
{
    ui_core::TextButton::Style style;
    style.font = ui_core::theme::interMediumFont(24.0f);
    style.labelColour = juce::Colour(0xFFFF0000);
    style.labelHoverColour = juce::Colour(0xFF00FF00);
    style.labelPressedColour = juce::Colour(0xFF0000FF);
    return style;
}

// Glyph edges are blended with what lies behind them, so callers ask for more than 20 matching
// pixels and not for an exact number.
int pixelsOfLabel(const juce::Image& image, juce::Colour colour)
{
    return countPixels(image, image.getBounds(), colour, 8);
}

TEST(TextButton, ToggledLabelFallsBackToLabelColourWhenTransparent)
{
    struct Case
    {
        juce::Colour toggledColour;
        juce::Colour expected;
    };
    // The first toggled colour has alpha 0 and counts as unset, so the label is drawn in the
    // normal red. The second is opaque yellow and is used as it is.
    const Case cases[] = { { juce::Colour(0x0000FF00), juce::Colour(0xFFFF0000) },
                           { juce::Colour(0xFFFFFF00), juce::Colour(0xFFFFFF00) } };
    for (const auto& c : cases)
    {
        auto style = textButtonStyle();
        style.labelToggledColour = c.toggledColour;
        ui_core::TextButton button("save");
        button.setStyle(style);
        button.setText("MMM");
        button.setSize(120, 40);
        button.setToggleState(true, juce::dontSendNotification);
        // Hovering as well as toggled: no green pixel may appear, even when the toggled colour
        // falls back.
        button.setState(juce::Button::buttonOver);
        const auto image = render(button);
        EXPECT_GT(pixelsOfLabel(image, c.expected), 20);
        EXPECT_EQ(pixelsOfLabel(image, juce::Colour(0xFF00FF00)), 0) << "toggled beats hovered";
    }
}

TEST(TextButton, NarrowerThanItsPaddingGetsAZeroWidthTextArea)
{
    ui_core::TextButton button("narrow");
    button.setStyle(textButtonStyle());
    button.setText("MMM");
    button.setSize(15, 40);
    // The padding is 10 at each side and 6 above and below. A width of 15 - 20 would be -5 and is
    // held at 0; the height is 40 - 12 = 28.
    EXPECT_EQ(button.getTextArea(), juce::Rectangle<int>(10, 6, 0, 28));
    EXPECT_EQ(countOpaque(render(button), { 0, 0, 15, 40 }), 0);
}

TEST(TextButton, FillFollowsTheToggledAlphas)
{
    auto style = textButtonStyle();
    style.fillToggledColour = juce::Colour(0xFFFFFFFF);
    style.fillToggledAlpha = 0.2f;
    style.fillToggledHoverAlpha = 0.4f;
    style.fillToggledPressedAlpha = 0.6f;
    // Expected alphas are the style's factors times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives
    // 153.
    const std::pair<juce::Button::ButtonState, int> cases[] = { { juce::Button::buttonNormal, 51 },
                                                                { juce::Button::buttonOver, 102 },
                                                                { juce::Button::buttonDown, 153 } };
    for (const auto& [state, alpha] : cases)
    {
        ui_core::TextButton button("fill");
        button.setStyle(style);
        button.setSize(60, 30);
        button.setToggleState(true, juce::dontSendNotification);
        button.setState(state);
        // The image starts transparent, so the pixel's alpha is that of the fill alone. No text is
        // set that could cover it.
        EXPECT_EQ(render(button).getPixelAt(30, 3).getAlpha(), alpha);
    }
}

TEST(TextLabel, TransparentBackgroundFillsNothingAndDisabledUsesItsColour)
{
    ui_core::TextLabel label("MMM");
    auto style = label.getStyle();
    style.font = ui_core::theme::interMediumFont(24.0f);
    // An orange with alpha 0: painting it as opaque would show up at pixel (2, 2), which lies
    // clear of the text.
    style.backgroundColour = juce::Colour(0x00FF8040);
    style.textColour = juce::Colour(0xFFFF0000);
    style.disabledTextColour = juce::Colour(0xFF0000FF);
    label.setStyle(style);
    label.setSize(120, 40);

    auto image = render(label);
    EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), 0);
    EXPECT_GT(countPixels(image, image.getBounds(), juce::Colour(0xFFFF0000), 8), 20);

    // The style is not set again; the enabled state alone has to switch the text from red to blue.
    label.setEnabled(false);
    image = render(label);
    EXPECT_EQ(countPixels(image, image.getBounds(), juce::Colour(0xFFFF0000), 8), 0);
    EXPECT_GT(countPixels(image, image.getBounds(), juce::Colour(0xFF0000FF), 8), 20);
}

TEST(TextLabel, PreferredHeightIsPaddedFontHeightOrMinimum)
{
    ui_core::TextLabel label("x");
    auto style = label.getStyle();
    style.font = ui_core::theme::interMediumFont(13.5f);
    style.paddingY = 3;
    label.setStyle(style);
    // 13.5 for the font plus 3 above and 3 below is 19.5, rounded up to 20. With minHeight 32 the
    // minimum is larger and wins.
    EXPECT_EQ(label.getPreferredHeight(), 20);
    style.minHeight = 32;
    label.setStyle(style);
    EXPECT_EQ(label.getPreferredHeight(), 32);
    // Both flags start as true, so a false can come only from the label, which lets clicks through
    // to what lies behind it.
    bool clicksOnLabel = true, clicksOnChildren = true;
    label.getInterceptsMouseClicks(clicksOnLabel, clicksOnChildren);
    EXPECT_FALSE(clicksOnLabel);
}
} // namespace
