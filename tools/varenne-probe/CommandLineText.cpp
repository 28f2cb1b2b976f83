// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLineText.h"

#include "CliError.h"

#include <cstdint>
#include <cstring>

namespace varenne_cli
{
// Checks text from the command line before the rest of the program uses it. argumentsAsText
// validates the raw bytes of each argument with isValidUtf8 and converts them only if they pass;
// requirePrintable then works on the converted text and refuses control characters found by
// findControlCharacter. Unusable text ends in a usage error.
bool isValidUtf8(const char* bytes, std::size_t size)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes);
    std::size_t i = 0;
    while (i < size)
    {
        const std::uint8_t lead = s[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // The lead byte sets how many bytes follow, its own payload bits and the smallest code
        // point that needs this length. A stray continuation byte (0x80 .. 0xBF) or a lead from
        // 0xF8 up matches no pattern.
        int extra = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t smallest = 0;
        if ((lead & 0xe0) == 0xc0)
            extra = 1, codePoint = lead & 0x1fu, smallest = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, codePoint = lead & 0x0fu, smallest = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, codePoint = lead & 0x07u, smallest = 0x10000;
        else
            return false;
        // The remaining size includes the lead byte, so it must exceed extra: E2 82 at the end has
        // 2 bytes left but needs 3. This keeps the loop below inside the buffer.
        if (size - i <= static_cast<std::size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const std::uint8_t next = s[i + static_cast<std::size_t>(k)];
            if ((next & 0xc0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }
        // The lower bound refuses overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and
        // fits in one byte.
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

juce::StringArray argumentsAsText(int argc, const char* const* argv)
{
    juce::StringArray args;
    // Starts at 1 to skip the program name, so the number in the error message is the argument's
    // position as typed.
    for (int i = 1; i < argc; ++i)
    {
        const auto size = std::strlen(argv[i]);
        if (!isValidUtf8(argv[i], size))
        {
            juce::String bytes;
            // Shows at most 24 bytes to keep the message short. The cast to unsigned char prevents
            // sign extension: where char is signed, E9 would otherwise print as ffffffe9.
            for (std::size_t k = 0; k < juce::jmin<std::size_t>(size, 24); ++k)
                bytes << (k > 0 ? " " : "")
                      << juce::String::toHexString(static_cast<int>(static_cast<unsigned char>(argv[i][k])))
                             .paddedLeft('0', 2);
            failUsage("argument " + juce::String(i) + " is not UTF-8 text (bytes " + bytes + (size > 24 ? " ..." : "") +
                      "); type it in a UTF-8 terminal or locale");
        }
        args.add(juce::String::fromUTF8(argv[i], static_cast<int>(size)));
    }
    return args;
}

std::optional<juce::juce_wchar> findControlCharacter(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (const auto c = *p; c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return c;
    return std::nullopt;
}

void requirePrintable(const juce::String& text, const juce::String& what)
{
    // The code is padded to four digits, so a tab is reported as U+0009.
    if (const auto c = findControlCharacter(text))
        failUsage(what + " holds the control character U+" +
                  juce::String::toHexString(static_cast<int>(*c)).toUpperCase().paddedLeft('0', 4) +
                  "; use printable text");
}
} // namespace varenne_cli
