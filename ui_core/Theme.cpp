/*
 * Supplies the colours, numeric tables, embedded typefaces and resolved text styles that the rest
 * of the interface draws with. Colours come from one shared hue with varying saturation and
 * brightness, and the token groups are assembled from them. Font requests pass through two steps:
 * a family and weight are mapped to a face, then the face is looked up among typefaces loaded on
 * demand. Tables and typefaces sit in function-local statics, so returned references stay valid
 * until the program shuts down.
 */
#include "ui_core/Theme.h"

#include "ui_core/FontFactory.h"

#include <BinaryData.h>

namespace ui_core::theme
{
namespace
{
constexpr float toneHue = 0.0167f;

// Fixes hue and full opacity, so callers vary only saturation and brightness. Changing toneHue
// shifts neutrals and accents together.
juce::Colour tone(float saturation, float brightness)
{
    return juce::Colour(toneHue, saturation, brightness, static_cast<juce::uint8>(255));
}

// Lists the embedded font files, not family and weight pairs: several pairs can map to one face.
enum class Face
{
    InterRegular,
    InterMedium,
    MonoRegular,
    MonoMedium,
    MonoBold,
    NunitoRegular,
    NunitoMedium,
    NunitoSemiBold,
    NunitoBold
};

// The embedded size is an int while the framework expects size_t, hence the cast.
juce::Typeface::Ptr loadFace(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

// Each face has its own function-local static, so it is parsed once, on its first request.
juce::Typeface::Ptr embeddedFace(Face face)
{
    switch (face)
    {
    case Face::InterMedium:
    {
        // The static keeps one reference for the life of the program, so the typeface survives
        // even when no font is using it.
        static const auto typeface = loadFace(BinaryData::InterMedium_ttf, BinaryData::InterMedium_ttfSize);
        return typeface;
    }
    case Face::MonoRegular:
    {
        static const auto typeface =
            loadFace(BinaryData::JetBrainsMonoRegular_ttf, BinaryData::JetBrainsMonoRegular_ttfSize);
        return typeface;
    }
    case Face::MonoMedium:
    {
        static const auto typeface =
            loadFace(BinaryData::JetBrainsMonoMedium_ttf, BinaryData::JetBrainsMonoMedium_ttfSize);
        return typeface;
    }
    case Face::MonoBold:
    {
        static const auto typeface = loadFace(BinaryData::JetBrainsMonoBold_ttf, BinaryData::JetBrainsMonoBold_ttfSize);
        return typeface;
    }
    case Face::NunitoRegular:
    {
        static const auto typeface = loadFace(BinaryData::NunitoRegular_ttf, BinaryData::NunitoRegular_ttfSize);
        return typeface;
    }
    case Face::NunitoMedium:
    {
        static const auto typeface = loadFace(BinaryData::NunitoMedium_ttf, BinaryData::NunitoMedium_ttfSize);
        return typeface;
    }
    case Face::NunitoSemiBold:
    {
        static const auto typeface = loadFace(BinaryData::NunitoSemiBold_ttf, BinaryData::NunitoSemiBold_ttfSize);
        return typeface;
    }
    case Face::NunitoBold:
    {
        static const auto typeface = loadFace(BinaryData::NunitoBold_ttf, BinaryData::NunitoBold_ttfSize);
        return typeface;
    }
    // Leaves the switch instead of returning, so this face and any value outside the enum share
    // the load below.
    case Face::InterRegular:
        break;
    }

    static const auto fallback = loadFace(BinaryData::InterRegular_ttf, BinaryData::InterRegular_ttfSize);
    return fallback;
}

// Chooses a face in two stages, family first and then weight. For example, JetBrainsMono with
// SemiBold gives MonoMedium, while Nunito with SemiBold gives its own NunitoSemiBold.
Face faceFor(FontFamily family, FontWeight weight)
{
    // Comparing raw codes lets values that match no enumerator reach the default branches and
    // still yield a face.
    const auto familyCode = static_cast<std::uint8_t>(family);
    const auto weightCode = static_cast<std::uint8_t>(weight);

    if (familyCode == static_cast<std::uint8_t>(FontFamily::JetBrainsMono))
    {
        switch (weightCode)
        {
        case static_cast<std::uint8_t>(FontWeight::Bold):
            return Face::MonoBold;
        case static_cast<std::uint8_t>(FontWeight::SemiBold): // no semi-bold cut: the nearest is Medium
        case static_cast<std::uint8_t>(FontWeight::Medium):
            return Face::MonoMedium;
        case static_cast<std::uint8_t>(FontWeight::Regular):
            return Face::MonoRegular;
        default:
            // An unknown weight leaves the requested family altogether: the result is Inter, not a
            // monospaced face.
            return Face::InterRegular;
        }
    }

    if (familyCode == static_cast<std::uint8_t>(FontFamily::Nunito))
    {
        switch (weightCode)
        {
        case static_cast<std::uint8_t>(FontWeight::Bold):
            return Face::NunitoBold;
        case static_cast<std::uint8_t>(FontWeight::SemiBold):
            return Face::NunitoSemiBold;
        case static_cast<std::uint8_t>(FontWeight::Regular):
            return Face::NunitoRegular;
        case static_cast<std::uint8_t>(FontWeight::Medium):
            return Face::NunitoMedium;
        default:
            return Face::InterRegular;
        }
    }

    // Reached for Inter and for unknown family codes; the weight plays no part, so Inter with Bold
    // also gives the regular face.
    return Face::InterRegular;
}
} // namespace

// In this and the following tones the number in the name is the brightness in percent: here 0.08,
// with a saturation of 0.02.
juce::Colour neutral08()
{
    return tone(0.02f, 0.08f);
}
juce::Colour neutral14()
{
    return tone(0.02f, 0.14f);
}
juce::Colour neutral20()
{
    return tone(0.03f, 0.20f);
}
juce::Colour neutral26()
{
    return tone(0.03f, 0.26f);
}
juce::Colour neutral32()
{
    return tone(0.04f, 0.32f);
}
juce::Colour neutral42()
{
    return tone(0.04f, 0.42f);
}
juce::Colour neutral54()
{
    return tone(0.03f, 0.54f);
}
juce::Colour neutral66()
{
    return tone(0.03f, 0.66f);
}
juce::Colour neutral70()
{
    return tone(0.02f, 0.70f);
}
juce::Colour neutral86()
{
    return tone(0.02f, 0.86f);
}
juce::Colour accent78()
{
    return tone(0.50f, 0.78f);
}
juce::Colour accent88()
{
    return tone(0.48f, 0.88f);
}
juce::Colour accent90()
{
    return tone(0.46f, 0.90f);
}
juce::Colour accentLight98()
{
    return tone(0.37f, 0.98f);
}
juce::Colour accentLight99()
{
    return tone(0.35f, 0.99f);
}
// Has the same brightness as accentLight99 but more saturation, 0.47 against 0.35.
juce::Colour accent99()
{
    return tone(0.47f, 0.99f);
}
juce::Colour accent100()
{
    return tone(0.47f, 1.00f);
}

const std::array<float, 8>& spacingSteps()
{
    // The value 8 stands at both index 4 and index 5. Dropping one would move 10 and 12 to lower
    // positions.
    static const std::array<float, 8> steps { 0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 8.0f, 10.0f, 12.0f };
    return steps;
}

const std::array<int, 8>& metricSteps()
{
    // Not sorted, unlike the spacing table: position carries the meaning, so the values must not
    // be reordered.
    static const std::array<int, 8> steps { 6, 16, 8, 0, 2, 4, 8, 12 };
    return steps;
}

const std::array<float, 5>& strokeWidths()
{
    static const std::array<float, 5> widths { 4.0f, 1.0f, 1.5f, 2.0f, 2.5f };
    return widths;
}

const std::array<float, 28>& opacitySteps()
{
    // Entries 6 to 11 repeat the six opacities of the neutral button set below, and 12 to 17 those
    // of the accent set. They are separate literals, so a change in one place does not reach the
    // other.
    static const std::array<float, 28> steps { 0.4f, 0.6f, 0.8f, 0.4f, 0.6f, 0.8f, 0.4f, 0.6f,  0.6f, 0.4f,
                                               0.6f, 0.6f, 0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.25f, 0.0f, 0.0f,
                                               0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.8f, 0.6f, 0.4f };
    return steps;
}

const ControlTones& controlTones()
{
    // Filled by position: six colours, four metrics, then the single value. The first and last
    // colours are both accent90.
    static const ControlTones tones { { accent90(), neutral70(), accent99(), neutral32(), neutral14(), accent90() },
                                      { 14, 24, 26, 6 },
                                      8.0f };
    return tones;
}

const std::array<juce::Colour, 7>& textTones()
{
    static const std::array<juce::Colour, 7> tones { neutral08(), neutral86(), neutral54(), neutral26(),
                                                     accent88(),  accent100(), neutral08() };
    return tones;
}

const ButtonTokens& buttonTokens()
{
    // Each inner list follows the field order of ButtonTokenSet, accent first and neutral second.
    // In the accent set 0.1, 0.2, 0.3 are the normal, hover and pressed opacities and 0.1, 0.2,
    // 0.25 the toggled ones. Inserting or moving a field there would silently shift values of the
    // same type.
    static const ButtonTokens tokens { { accent90(), accent99(), accent88(), neutral08(), neutral08(), neutral08(),
                                         0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.25f, 8.0f, 16, 8, 32, 72 },
                                       { neutral32(), neutral32(), neutral32(), neutral70(), neutral70(), neutral14(),
                                         0.4f, 0.6f, 0.6f, 0.4f, 0.6f, 0.6f, 8.0f, 16, 8, 32, 72 } };
    return tokens;
}

juce::Typeface::Ptr typefaceFor(FontFamily family, FontWeight weight)
{
    return embeddedFace(faceFor(family, weight));
}

// Asks for the face directly, because the family and weight mapping never yields InterMedium.
juce::Font interMediumFont(float height)
{
    return makeFont(embeddedFace(Face::InterMedium), height);
}

juce::Font monoMediumFont(float height)
{
    return makeFont(embeddedFace(Face::MonoMedium), height);
}

// Size and line height are scaled by the same factor, tracking is not. headingStyle, 16 on 24,
// becomes 17.12 on 25.68, while inputStyle stays at 13 on 18.
ResolvedTextStyle resolveTextStyle(const TextStyleSpec& textStyle)
{
    // Nunito is drawn 7 % larger than its nominal size to match the other families' x-height.
    const float sizeFactor = textStyle.family == FontFamily::Nunito ? 1.07f : 1.0f;
    return { makeFont(typefaceFor(textStyle.family, textStyle.weight), sizeFactor * textStyle.size, textStyle.tracking),
             sizeFactor * textStyle.lineHeight, textStyle.tracking, textStyle.uppercase };
}

} // namespace ui_core::theme
