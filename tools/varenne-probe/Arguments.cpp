// SPDX-License-Identifier: GPL-3.0-or-later
#include "Arguments.h"

#include "CliError.h"

#include <cmath>
#include <cstdlib>

namespace varenne_cli
{
// Turns a subcommand's words into positionals and an option map, then hands out option values as
// text, numbers, integers or list indexes. The constructor settles the syntax, while ranges and
// types are checked only when a getter is called. An absent option gives nullopt, so callers
// choose the default; a present but unusable one throws a usage error.
std::optional<double> parseNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::string s = trimmed.toStdString();
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end pointer must reach the end of
    // the text: "12abc" stops after 12 and is refused. The finite test refuses "nan", "inf" and
    // overflow such as "1e999".
    if (end != s.c_str() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

Arguments::Arguments(const juce::StringArray& words, const std::vector<OptionSpec>& options)
{
    const auto findOption = [&options](const juce::String& name) -> const OptionSpec*
    {
        for (const auto& option : options)
            if (option.name == name)
                return &option;
        return nullptr;
    };

    bool optionsEnded = false;
    for (int i = 0; i < words.size(); ++i)
    {
        const auto& word = words[i];
        // A lone "-" counts as a positional, and so does every word after "--". Before that, a
        // word such as "-3" is looked up as an option.
        if (optionsEnded || !word.startsWith("-") || word == "-")
        {
            positionalWords.add(word);
            continue;
        }
        if (word == "--")
        {
            optionsEnded = true;
            continue;
        }

        auto name = word;
        std::optional<juce::String> inlineValue;
        // Only words with two dashes are split at the first "=": "--a=b=c" gives the name "--a"
        // and the value "b=c", while "-o=x" is looked up whole. "--name=" sets an empty value,
        // which still counts as given.
        if (word.startsWith("--") && word.containsChar('='))
        {
            name = word.upToFirstOccurrenceOf("=", false, false);
            inlineValue = word.fromFirstOccurrenceOf("=", false, false);
        }

        const auto* option = findOption(name);
        if (option == nullptr)
            failUsage("unknown option " + name);
        if (values.count(name) != 0)
            failUsage("option " + name + " given twice");

        if (!option->takesValue)
        {
            if (inlineValue)
                failUsage("option " + name + " takes no value");
            // A flag is stored with an empty string, so has() finds it and value() returns empty
            // text instead of nullopt.
            values[name] = {};
            continue;
        }
        if (inlineValue)
        {
            values[name] = *inlineValue;
            continue;
        }
        if (i + 1 >= words.size())
            failUsage("option " + name + " needs a value");
        // The next word is taken as it is, even with a leading dash, so "--name -3" works.
        // Advancing i keeps the loop from parsing it again.
        values[name] = words[++i];
    }
}

std::optional<juce::String> Arguments::value(const juce::String& name) const
{
    const auto it = values.find(name);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

std::optional<double> Arguments::number(const juce::String& name, double minimum, double maximum) const
{
    const auto text = value(name);
    if (!text)
        return std::nullopt;
    const auto v = parseNumber(*text);
    if (!v)
        failUsage(name + ": '" + *text + "' is not a number");
    if (*v < minimum || *v > maximum)
        failUsage(name + ": " + *text + " is outside " + juce::String(minimum) + " .. " + juce::String(maximum));
    return v;
}

std::optional<int> Arguments::integer(const juce::String& name, int minimum, int maximum) const
{
    const auto text = value(name);
    if (!text)
        return std::nullopt;
    const auto v = parseNumber(*text);
    // Whole values in other notations pass: "2.0" gives 2 and "1e3" gives 1000, but "2.5" is
    // refused.
    if (!v || *v != std::floor(*v))
        failUsage(name + ": '" + *text + "' is not a whole number");
    if (*v < minimum || *v > maximum)
        failUsage(name + ": " + *text + " is outside " + juce::String(minimum) + " .. " + juce::String(maximum));
    // The range check above has to come first, because converting a double outside int's range is
    // undefined behaviour.
    return static_cast<int>(*v);
}

std::optional<int> Arguments::choice(const juce::String& name, const juce::StringArray& choices) const
{
    const auto text = value(name);
    if (!text)
        return std::nullopt;
    // Returns the position in choices, not the word, so callers depend on the order of that list.
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].equalsIgnoreCase(text->trim()))
            return i;
    failUsage(name + ": '" + *text + "' is not one of " + choices.joinIntoString(", "));
}

juce::File fileFromArgument(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}
} // namespace varenne_cli
