/*
 * Gives the tests a way to paint a component into memory, count or measure the resulting pixels,
 * build mouse events by hand and save images as PNG files. The usual path is to render a component
 * and pass the image, with an area in image coordinates, to one of the measuring functions. These
 * share no state and clip the area to the image, so an area wholly outside gives 0 rather than an
 * error.
 */
#include "PixelProbe.h"

#include <cstdlib>

namespace ui_core_test
{

// Paints the component and its children onto a cleared, transparent image, so alpha shows what was
// really drawn. The size is at least 1 x 1 because a component without a size would give an
// invalid image.
juce::Image render(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, component.getWidth()), juce::jmax(1, component.getHeight()),
                      true, juce::SoftwareImageType());
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}

// Starts from a filled background instead, so translucent parts can be checked by their blended
// colour.
juce::Image renderOver(juce::Component& component, juce::Colour background)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, component.getWidth()), juce::jmax(1, component.getHeight()),
                      true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(background);
    component.paintEntireComponent(g, false);
    return image;
}

// The component is both target and origin of the event, so positions are in its own coordinates.
juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> pos, juce::Point<float> downPos,
                         juce::ModifierKeys mods, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                            now, downPos, now, 1, dragged);
}

namespace
{
bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    // Each channel must be within the tolerance, limits included: with 100, a channel of 155 still
    // matches 255.
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace

int countPixels(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    const auto clipped = area.getIntersection(image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (near(image.getPixelAt(x, y), colour, tolerance))
                ++count;
    return count;
}

int countOpaque(const juce::Image& image, juce::Rectangle<int> area, int alphaThreshold)
{
    int count = 0;
    const auto clipped = area.getIntersection(image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > alphaThreshold)
                ++count;
    return count;
}

int maxAlpha(const juce::Image& image, juce::Rectangle<int> area)
{
    int result = 0;
    const auto clipped = area.getIntersection(image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            result = juce::jmax(result, static_cast<int>(image.getPixelAt(x, y).getAlpha()));
    return result;
}

void saveToGallery(const juce::Image& image, const juce::String& name)
{
    const juce::File folder(VARENNE_GALLERY_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name + ".png");
    // A FileOutputStream appends to an existing file, so an earlier image has to be removed first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

} // namespace ui_core_test
