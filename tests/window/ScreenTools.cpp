// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenTools.h"

#ifndef VARENNE_SCREENSHOT_DIR
#error "VARENNE_SCREENSHOT_DIR must name the output folder"
#endif

namespace screen_tools
{
namespace
{
// Pointer input, window lookup and screen grabs are done by running xdotool and ImageMagick's
// import as child processes and judging them by exit code. Commands whose text matters go through
// a second helper that returns what they print, which is then split into KEY=value pairs. Failures
// come back as false, an empty optional or an invalid image, so callers can poll or assert. A
// command run here for its effect alone is killed after 20 s.
bool run(const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdErr))
        return false;
    if (!process.waitForProcessToFinish(20000))
    {
        process.kill();
        return false;
    }
    return process.getExitCode() == 0;
}

// What the command prints, when it succeeds.
std::optional<juce::String> output(const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut))
        return std::nullopt;
    // Reading until the output ends comes before waiting, so a command with much to print cannot
    // stall on a full pipe.
    auto text = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(20000) || process.getExitCode() != 0)
        return std::nullopt;
    return text;
}

// xdotool's values as KEY=value lines, as its --shell option prints them.
juce::StringPairArray shellValues(const juce::String& text)
{
    // "X=640" is stored as X with value 640. A key that was not printed reads as an empty string,
    // which getIntValue turns into 0.
    juce::StringPairArray values;
    for (const auto& line : juce::StringArray::fromLines(text))
        values.set(line.upToFirstOccurrenceOf("=", false, false), line.fromFirstOccurrenceOf("=", false, false));
    return values;
}

std::optional<juce::Point<int>> pointerPosition()
{
    const auto location = output({ "xdotool", "getmouselocation", "--shell" });
    if (!location)
        return std::nullopt;
    const auto values = shellValues(*location);
    return juce::Point<int>(values["X"].getIntValue(), values["Y"].getIntValue());
}

// Moves the pointer and waits until it has moved. --sync waits about 15 s for a pointer that
// is already there, so that move is left out.
juce::StringArray pointerCommand(juce::Point<int> p)
{
    // An unreadable position is an empty optional, which equals no point, so the move is then
    // made. The bare program name is a prefix that clickAt extends and that moveTo recognises by
    // its size of 1 as nothing to do.
    if (pointerPosition() == p)
        return { "xdotool" };
    return { "xdotool", "mousemove", "--sync", juce::String(p.x), juce::String(p.y) };
}
} // namespace

bool clickAt(juce::Point<int> screenPoint)
{
    auto command = pointerCommand(screenPoint);
    // Move and click are chained in one xdotool call, so the click comes after the synchronised
    // move has finished.
    command.addArray(juce::StringArray { "click", "1" });
    return run(command);
}

bool moveTo(juce::Point<int> screenPoint)
{
    const auto command = pointerCommand(screenPoint);
    return command.size() == 1 || run(command);
}

std::optional<juce::Rectangle<int>> findWindowNamed(const juce::String& name)
{
    // xdotool matches names as regular expressions; the anchors keep "menu" from also finding
    // "main menu". Special characters in the name are not escaped.
    const auto found = output({ "xdotool", "search", "--onlyvisible", "--name", "^" + name + "$" });
    if (!found)
        return std::nullopt;
    // With several matches the first id printed is used. Indexing an empty list gives an empty
    // string, which the check below turns into no result.
    const auto id = juce::StringArray::fromLines(found->trim())[0];
    const auto geometry = output({ "xdotool", "getwindowgeometry", "--shell", id });
    if (id.isEmpty() || !geometry)
        return std::nullopt;
    const auto values = shellValues(*geometry);
    return juce::Rectangle<int>(values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(),
                                values["HEIGHT"].getIntValue());
}

juce::Image grab(juce::Rectangle<int> area)
{
    const auto file = juce::File::createTempFile(".png");
    // For an 800 by 600 area at (60, 60) this gives "800x600+60+60".
    const auto geometry = juce::String(area.getWidth()) + "x" + juce::String(area.getHeight()) + "+" +
                          juce::String(area.getX()) + "+" + juce::String(area.getY());
    juce::Image image;
    // +repage drops the crop's offset, so pixel (0, 0) of the result is the area's top-left
    // corner. The file is decoded before it is deleted below; if import fails, the image stays
    // invalid.
    if (run({ "import", "-window", "root", "-crop", geometry, "+repage", "png:" + file.getFullPathName() }))
        image = juce::ImageFileFormat::loadFrom(file);
    file.deleteFile();
    return image;
}

int countDifferentPixels(const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Images that cannot be compared yield the larger pixel count, and at least 1, so that two
    // invalid images do not pass as equal.
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return juce::jmax(a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight(), 1);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y);
            const auto q = b.getPixelAt(x, y);
            // The tolerance is inclusive and per channel: at 2, a difference of 2 is equal and 3
            // counts. Alpha is not compared.
            if (std::abs(p.getRed() - q.getRed()) > tolerance || std::abs(p.getGreen() - q.getGreen()) > tolerance ||
                std::abs(p.getBlue() - q.getBlue()) > tolerance)
                ++count;
        }
    return count;
}

void writePng(const juce::Image& image, const juce::String& name)
{
    const juce::File folder(VARENNE_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    // A FileOutputStream on an existing file appends to it, so the previous run's picture has to
    // go first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    if (stream.openedOk() && image.isValid())
        png.writeImageToStream(image, stream);
}
} // namespace screen_tools
