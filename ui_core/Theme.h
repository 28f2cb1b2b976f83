#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

// The plug-in's look: one warm-neutral colour scale with a coral accent, numeric token groups,
// the embedded typefaces and the named text styles. Every accessor returns an immutable value
// built once on first use; all may be called from any thread.
namespace ui_core::theme
{

// Tones: one hue (0.0167), built with the framework's HSB constructor.
juce::Colour neutral08();
juce::Colour neutral14();
juce::Colour neutral20();
juce::Colour neutral26();
juce::Colour neutral32();
juce::Colour neutral42();
juce::Colour neutral54();
juce::Colour neutral66();
juce::Colour neutral70();
juce::Colour neutral86();
juce::Colour accent78();
juce::Colour accent88();
juce::Colour accent90();
juce::Colour accentLight98();
juce::Colour accentLight99();
juce::Colour accent99();
juce::Colour accent100();

struct ControlTones
{
    std::array<juce::Colour, 6> colours;
    std::array<int, 4> metrics;
    float value;
};

struct ButtonTokenSet
{
    juce::Colour fillColour;
    juce::Colour fillHoverColour;
    juce::Colour fillPressedColour;
    juce::Colour labelColour;
    juce::Colour labelHoverColour;
    juce::Colour extraColour;
    float normalOpacity;
    float hoverOpacity;
    float pressedOpacity;
    float toggledOpacity;
    float toggledHoverOpacity;
    float toggledPressedOpacity;
    float cornerRadius;
    int paddingX;
    int paddingY;
    int height;
    int minWidth;
};

struct ButtonTokens
{
    ButtonTokenSet accent;
    ButtonTokenSet neutral;
};

const std::array<float, 8>& spacingSteps();
const std::array<int, 8>& metricSteps();
const std::array<float, 5>& strokeWidths();
const std::array<float, 28>& opacitySteps();
const ControlTones& controlTones();
const std::array<juce::Colour, 7>& textTones();
const ButtonTokens& buttonTokens();

// Codes are 8-bit; any family code other than 0 and 1 means Inter, any weight code other than
// 0 to 3 selects the fallback face.
enum class FontFamily : std::uint8_t
{
    JetBrainsMono = 0,
    Nunito = 1,
    Inter = 2
};

enum class FontWeight : std::uint8_t
{
    Bold = 0,
    SemiBold = 1,
    Regular = 2,
    Medium = 3
};

struct TextStyleSpec
{
    FontFamily family;
    FontWeight weight;
    float size;
    float lineHeight;
    float tracking;
    bool uppercase;
};

struct ResolvedTextStyle
{
    juce::Font font;
    float lineHeight;
    float tracking;
    bool uppercase;
};

inline constexpr TextStyleSpec headingStyle { FontFamily::Nunito, FontWeight::Medium, 16.0f, 24.0f, 0.0f, false };
inline constexpr TextStyleSpec buttonLabelStyle { FontFamily::Nunito, FontWeight::Medium, 16.0f, 24.0f, 0.0f, false };
inline constexpr TextStyleSpec bodyStyle { FontFamily::Nunito, FontWeight::Regular, 15.0f, 22.0f, 0.0f, false };
inline constexpr TextStyleSpec captionStyle { FontFamily::Nunito, FontWeight::Regular, 12.0f, 18.0f, 0.0f, false };
inline constexpr TextStyleSpec panelLabelStyle { FontFamily::Nunito, FontWeight::SemiBold, 13.0f, 18.0f, 0.05f, false };
inline constexpr TextStyleSpec inputStyle { FontFamily::JetBrainsMono, FontWeight::Regular, 13.0f, 18.0f, 0.0f, false };

// The embedded face for a family and weight; the caller gets its own reference.
juce::Typeface::Ptr typefaceFor(FontFamily family, FontWeight weight);

juce::Font interMediumFont(float height);
juce::Font monoMediumFont(float height);

ResolvedTextStyle resolveTextStyle(const TextStyleSpec& textStyle);

} // namespace ui_core::theme
