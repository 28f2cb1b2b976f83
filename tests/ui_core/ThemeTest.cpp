/*
 * Pins down the theme's visible results: tones as hex values, opacity arithmetic, the typeface
 * chosen for a family and weight, and the sizes of resolved text styles. Most tests walk a table
 * of inputs and expected results, so a new tone or weight needs only a new row. The dialog presets
 * come last and are compared with the tone functions rather than with hex values, so they follow a
 * tone when it changes.
 */
#include "ui_core/Theme.h"
#include "ui_core/ColourRules.h"
#include "ui_core/DialogPresets.h"

#include <gtest/gtest.h>

#include <functional>

namespace theme = ui_core::theme;

namespace
{
// Holds the tone as a callable, so the colour is computed inside the test loop, and a name that
// tells which row failed.
struct ToneCase
{
    const char* name;
    std::function<juce::Colour()> tone;
    juce::uint32 argb;
};

TEST(Theme, TonesComeOutAsTheListedHexValues)
{
    // The comparison is exact in every channel, alpha included, so a tone that is off by one level
    // fails.
    const ToneCase cases[] = {
        { "neutral08", theme::neutral08, 0xFF141414 },         { "neutral14", theme::neutral14, 0xFF242323 },
        { "neutral20", theme::neutral20, 0xFF333231 },         { "neutral26", theme::neutral26, 0xFF424140 },
        { "neutral32", theme::neutral32, 0xFF524F4E },         { "neutral42", theme::neutral42, 0xFF6B6767 },
        { "neutral54", theme::neutral54, 0xFF8A8686 },         { "neutral66", theme::neutral66, 0xFFA8A4A3 },
        { "neutral70", theme::neutral70, 0xFFB2AFAF },         { "neutral86", theme::neutral86, 0xFFDBD7D7 },
        { "accent78", theme::accent78, 0xFFC76D63 },           { "accent88", theme::accent88, 0xFFE07F75 },
        { "accent90", theme::accent90, 0xFFE6877C },           { "accentLight98", theme::accentLight98, 0xFFFAA79D },
        { "accentLight99", theme::accentLight99, 0xFFFCADA4 }, { "accent99", theme::accent99, 0xFFFC9286 },
        { "accent100", theme::accent100, 0xFFFF9387 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.tone().getARGB(), c.argb) << c.name << " is " << c.tone().toDisplayString(true);
}

TEST(Theme, OpacityRoundsToTheNearestAlphaByteAndClamps)
{
    // Several rows tell rounding from truncation: 0.05 x 255 = 12.75 gives 13, 0.3 x 255 = 76.5
    // gives 77 and 0.002 x 255 = 0.51 gives 1. Opacities outside 0 to 1 end at 0 or 255.
    const std::pair<float, int> cases[] = { { -0.5f, 0 },  { 0.0f, 0 },     { 0.002f, 1 }, { 0.05f, 13 }, { 0.3f, 77 },
                                            { 0.5f, 128 }, { 0.999f, 255 }, { 1.0f, 255 }, { 3.0f, 255 } };
    for (const auto& [opacity, alpha] : cases)
        EXPECT_EQ(ui_core::withOpacity(juce::Colours::red, opacity).getAlpha(), alpha) << opacity;
}

TEST(Theme, DisabledTextAlphaIsFortyPercent)
{
    EXPECT_EQ(ui_core::withAlphaScaled(juce::Colour(0xFFFFFFFF), ui_core::textOpacityFactor(false)).getAlpha(), 102);
    // The factor scales the alpha already there instead of replacing it: 128 x 0.4 = 51.2 gives
    // 51, where replacing would give 102.
    EXPECT_EQ(ui_core::withAlphaScaled(juce::Colour(0x80FFFFFF), ui_core::textOpacityFactor(false)).getAlpha(), 51);
    EXPECT_EQ(ui_core::withAlphaScaled(juce::Colour(0xFFFFFFFF), ui_core::textOpacityFactor(true)).getAlpha(), 255);
}

TEST(Theme, TypefacesFollowTheFamilyAndWeightTable)
{
    using F = theme::FontFamily;
    using W = theme::FontWeight;
    struct Case
    {
        F family;
        W weight;
        const char* name;
        const char* style;
    };
    // Not every pair has a face of its own. JetBrains Mono answers SemiBold with Medium, and Inter
    // answers Bold with Regular. The rows with cast numbers such as 200 and 255 show that an
    // unknown family or weight ends at Inter Regular instead of a null typeface.
    const Case cases[] = {
        { F::JetBrainsMono, W::Bold, "JetBrains Mono", "Bold" },
        { F::JetBrainsMono, W::SemiBold, "JetBrains Mono", "Medium" },
        { F::JetBrainsMono, W::Regular, "JetBrains Mono", "Regular" },
        { F::JetBrainsMono, W::Medium, "JetBrains Mono", "Medium" },
        { F::Nunito, W::Bold, "Nunito", "Bold" },
        { F::Nunito, W::SemiBold, "Nunito", "SemiBold" },
        { F::Nunito, W::Regular, "Nunito", "Regular" },
        { F::Nunito, W::Medium, "Nunito", "Medium" },
        { F::Inter, W::Bold, "Inter", "Regular" },
        { static_cast<F>(2), W::Medium, "Inter", "Regular" },
        { static_cast<F>(200), W::Regular, "Inter", "Regular" },
        { F::JetBrainsMono, static_cast<W>(4), "Inter", "Regular" },
        { F::Nunito, static_cast<W>(255), "Inter", "Regular" },
    };
    for (const auto& c : cases)
    {
        const auto typeface = theme::typefaceFor(c.family, c.weight);
        // Stops the test on null, because the next lines dereference the pointer.
        ASSERT_NE(typeface, nullptr);
        EXPECT_EQ(typeface->getName(), c.name) << int(c.family) << "/" << int(c.weight);
        EXPECT_EQ(typeface->getStyle(), c.style) << int(c.family) << "/" << int(c.weight);
    }
}

// Compares addresses, not names: repeated requests must return one shared object. Two weights that
// resolve to the same face share it as well, as JetBrains Mono SemiBold and Medium do.
TEST(Theme, SameFaceIsTheSameTypefaceObject)
{
    EXPECT_EQ(theme::typefaceFor(theme::FontFamily::Nunito, theme::FontWeight::Bold).get(),
              theme::typefaceFor(theme::FontFamily::Nunito, theme::FontWeight::Bold).get());
    EXPECT_EQ(theme::typefaceFor(theme::FontFamily::JetBrainsMono, theme::FontWeight::SemiBold).get(),
              theme::typefaceFor(theme::FontFamily::JetBrainsMono, theme::FontWeight::Medium).get());
}

TEST(Theme, ResolvedStylesScaleNunitoBySevenPercent)
{
    // The monospaced style keeps its plain sizes, which makes it the counterpart to the scaled
    // Nunito styles below.
    const auto mono = theme::resolveTextStyle(theme::inputStyle);
    EXPECT_FLOAT_EQ(mono.font.getHeight(), 13.0f);
    EXPECT_FLOAT_EQ(mono.lineHeight, 18.0f);
    EXPECT_EQ(mono.font.getTypefaceName(), "JetBrains Mono");

    const auto heading = theme::resolveTextStyle(theme::headingStyle);
    // Font height and line height grow by the same factor: 16 x 1.07 = 17.12 and 24 x 1.07 =
    // 25.68. The small tolerance absorbs float rounding.
    EXPECT_NEAR(heading.font.getHeight(), 17.12f, 1e-4f);
    EXPECT_NEAR(heading.lineHeight, 25.68f, 1e-4f);

    const auto panel = theme::resolveTextStyle(theme::panelLabelStyle);
    EXPECT_NEAR(panel.font.getHeight(), 13.91f, 1e-4f);
    EXPECT_NEAR(panel.lineHeight, 19.26f, 1e-4f);
    // Tracking is a proportion of the font height, so it stays at 0.05 while the sizes are scaled.
    EXPECT_FLOAT_EQ(panel.font.getExtraKerningFactor(), 0.05f);
    EXPECT_FLOAT_EQ(panel.tracking, 0.05f);
    EXPECT_EQ(panel.font.getTypefaceName(), "Nunito");
    EXPECT_EQ(panel.font.getTypefaceStyle(), "SemiBold");
}

TEST(Theme, EmbeddedFontsRenderGlyphs)
{
    // The image starts out fully transparent, so any alpha found later comes from the drawn text.
    juce::Image image(juce::Image::ARGB, 120, 30, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    g.setFont(theme::monoMediumFont(20.0f));
    g.drawText("Probe", image.getBounds(), juce::Justification::centred);
    int inked = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            inked += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
    // Only pixels more than half covered were counted. The low bar asks for visible glyphs without
    // tying the test to exact shapes.
    EXPECT_GT(inked, 50);
    // This function gives Inter in Medium, a face that typefaceFor does not return for any Inter
    // row in the table above.
    EXPECT_EQ(theme::interMediumFont(12.0f).getTypefaceStyle(), "Medium");
}

TEST(Theme, DialogPresetsUseTheNeutralTokens)
{
    const auto& button = theme::dialogButtonStyle();
    EXPECT_EQ(button.labelColour, theme::neutral70());
    EXPECT_EQ(button.labelPressedColour, theme::accentLight98());
    EXPECT_EQ(button.borderToggledColour, theme::accent88());
    EXPECT_FLOAT_EQ(button.fillAlpha, 0.4f);
    EXPECT_FLOAT_EQ(button.fillToggledPressedAlpha, 0.6f);
    EXPECT_EQ(button.paddingX, 16);
    EXPECT_EQ(button.paddingY, 8);
    // The same height as the resolved heading style, 16 x 1.07, while the editor font below has
    // the unscaled 13 of the input style.
    EXPECT_NEAR(button.font.getHeight(), 17.12f, 1e-4f);

    const auto& editor = theme::dialogEditorStyle();
    EXPECT_EQ(editor.textColour, theme::neutral86());
    EXPECT_FLOAT_EQ(editor.backgroundAlpha, 0.4f);
    EXPECT_FLOAT_EQ(editor.focusedOutlineAlpha, 0.9f);
    EXPECT_FLOAT_EQ(editor.font.getHeight(), 13.0f);
}
} // namespace
