// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace varenne_cli
{
// Strict UTF-8 (no overlong forms, surrogates or code points beyond U+10FFFF).
bool isValidUtf8(const char* bytes, std::size_t size);

// The program's arguments (without its name) as text. Fails with a usage error naming the
// first argument that is not valid UTF-8 and showing its bytes: a name typed in another
// encoding would otherwise reach a file garbled.
juce::StringArray argumentsAsText(int argc, const char* const* argv);

// The first control character (U+0000 .. U+001F, U+007F .. U+009F) in the text, if any.
std::optional<juce::juce_wchar> findControlCharacter(const juce::String& text);

// Fails with a usage error when the text holds a control character (U+0000 .. U+001F,
// U+007F .. U+009F), naming what the text is for; such characters must never reach a file.
void requirePrintable(const juce::String& text, const juce::String& what);
} // namespace varenne_cli
