// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace varenne_cli
{
struct OptionSpec
{
    juce::String name; // as typed: "--method", "-o"
    bool takesValue = true;
};

// One subcommand's command line after parsing: positional words, options with their values
// and flags. "--name=value" and "--name value" are both accepted; "--" ends the options.
class Arguments
{
public:
    // Fails (usage error) on an unknown option, a missing value or a repeated option.
    Arguments(const juce::StringArray& words, const std::vector<OptionSpec>& options);

    const juce::StringArray& positionals() const noexcept { return positionalWords; }
    bool has(const juce::String& name) const { return values.count(name) != 0; }
    std::optional<juce::String> value(const juce::String& name) const;

    // The option's value as a number; fails with a usage error naming the option when the text
    // is not a finite number or lies outside [minimum, maximum].
    std::optional<double> number(const juce::String& name, double minimum, double maximum) const;
    std::optional<int> integer(const juce::String& name, int minimum, int maximum) const;

    // One of the given words, compared without regard to case.
    std::optional<int> choice(const juce::String& name, const juce::StringArray& choices) const;

private:
    juce::StringArray positionalWords;
    std::map<juce::String, juce::String> values;
};

// Strict number parsing: the whole text must be a finite decimal number.
std::optional<double> parseNumber(const juce::String& text);

// Resolves a path typed on the command line against the current directory.
juce::File fileFromArgument(const juce::String& path);
} // namespace varenne_cli
