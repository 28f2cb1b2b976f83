/*
 * Hides the font API differences between JUCE major versions, choosing a branch at compile time.
 * From version 8 on, fonts are built from FontOptions and text is measured by GlyphArrangement;
 * below that, the Font setters and the font's own measuring do the work.
 */
#include "ui_core/FontFactory.h"

namespace ui_core
{

juce::Font makeFont(const juce::Typeface::Ptr& typeface, float height, float kerningFactor)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font(juce::FontOptions(typeface)
                          .withName(typeface->getName())
                          .withStyle(typeface->getStyle())
                          .withHeight(height)
                          .withKerningFactor(kerningFactor)
                          .withHorizontalScale(1.0f)
                          .withFallbackEnabled(true));
#else
    // A font made from a typeface alone has a default height, so the requested one is set
    // afterwards.
    juce::Font font(typeface);
    font.setHeight(height);
    font.setExtraKerningFactor(kerningFactor);
    font.setHorizontalScale(1.0f);
    font.setUnderline(false);
    return font;
#endif
}

juce::Font defaultFont(float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font(juce::FontOptions(height));
#else
    return juce::Font(height);
#endif
}

float stringWidth(const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth(font, text);
#else
    return font.getStringWidthFloat(text);
#endif
}

} // namespace ui_core
