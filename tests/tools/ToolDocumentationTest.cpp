// SPDX-License-Identifier: GPL-3.0-or-later
// The manual page describes exactly the commands and options the --help texts print.
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef VARENNE_MANUAL_PAGE
#error "VARENNE_MANUAL_PAGE must name the manual page's source"
#endif

using namespace tool_test;

namespace
{
using Names = std::set<std::string>;

// An option as help texts and the manual page write it: - or -- and a letter, at the start of
// a line or after a space, a bracket, a bar, a comma or a quote (so "demo-recording" or "-1" are
// not options).
Names optionsIn(const std::string& text)
{
    static const std::regex option(R"((?:^|[\s\[(|,'"])(--?[A-Za-z][A-Za-z0-9-]*))");
    Names found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The lines after the line `heading` up to the next blank line.
std::string blockAfter(const std::string& text, const std::string& heading)
{
    std::string block;
    bool inside = false;
    for (const auto& line : linesOf(text))
    {
        if (inside && line.find_first_not_of(' ') == std::string::npos)
            break;
        if (inside)
            block += line + "\n";
        inside = inside || line == heading;
    }
    return block;
}

std::string helpText(const juce::StringArray& args)
{
    const auto run = runInProcess(args);
    EXPECT_EQ(run.exitCode, 0) << args.joinIntoString(" ").toStdString() << ": " << run.err;
    EXPECT_FALSE(run.out.empty()) << args.joinIntoString(" ").toStdString();
    return run.out;
}

// The top-level help lists one command per line under "commands:", its name first.
Names commandsInHelp(const std::string& help)
{
    Names commands;
    for (const auto& line : linesOf(blockAfter(help, "commands:")))
        commands.insert(line.substr(2, line.find(' ', 2) - 2));
    return commands;
}

// The manual page as plain text, whole and cut into its sections and command subsections.
struct ManualPage
{
    std::string text;
    std::map<std::string, std::string> sections;
    std::map<std::string, std::string> commands;
};

// One roff source line as the words it shows: the macro name, font changes, quotes and
// escapes removed.
std::string plainLine(const std::string& line)
{
    std::string plain = line;
    if (!plain.empty() && plain[0] == '.')
    {
        const auto space = plain.find(' ');
        plain = space == std::string::npos ? "" : plain.substr(space + 1);
    }
    static const std::regex fontChange(R"(\\f[BIRP])");
    static const std::regex specialCharacter(R"(\\\(..)");
    plain = std::regex_replace(plain, fontChange, "");
    plain = std::regex_replace(plain, specialCharacter, " ");
    static const std::vector<std::pair<std::string, std::string>> escapes {
        { "\\-", "-" }, { "\\~", " " }, { "\\&", "" }, { "\"", " " }
    };
    for (const auto& [from, to] : escapes)
        for (auto at = plain.find(from); at != std::string::npos; at = plain.find(from, at + to.size()))
            plain.replace(at, from.size(), to);
    return plain;
}

ManualPage readManualPage()
{
    const juce::File file(VARENNE_MANUAL_PAGE);
    EXPECT_TRUE(file.existsAsFile()) << VARENNE_MANUAL_PAGE;
    ManualPage page;
    std::string section;
    std::string command;
    for (const auto& line : linesOf(file.loadFileAsString().toStdString()))
    {
        if (line.rfind(".\\\"", 0) == 0)
            continue;
        const auto plain = plainLine(line);
        if (line.rfind(".SH ", 0) == 0)
        {
            section = juce::String(plain).trim().toStdString();
            command.clear();
            continue;
        }
        if (line.rfind(".SS ", 0) == 0 && section == "COMMANDS")
        {
            command = juce::String(plain).trim().toStdString();
            page.commands[command];
            continue;
        }
        page.text += plain + "\n";
        page.sections[section] += plain + "\n";
        if (!command.empty())
            page.commands[command] += plain + "\n";
    }
    return page;
}

Names keysOf(const std::map<std::string, std::string>& map)
{
    Names keys;
    for (const auto& [key, value] : map)
        keys.insert(key);
    return keys;
}
} // namespace

TEST(ManualPage, HasASubsectionForEachCommandTheHelpLists)
{
    const auto commands = commandsInHelp(helpText({ "--help" }));
    ASSERT_FALSE(commands.empty()) << "no commands found under \"commands:\" in varenne-probe --help";
    EXPECT_EQ(keysOf(readManualPage().commands), commands);
}

TEST(ManualPage, DescribesEachCommandsOptionsInItsSubsection)
{
    const auto page = readManualPage();
    for (const auto& command : commandsInHelp(helpText({ "--help" })))
    {
        const auto subsection = page.commands.find(command);
        const auto pageOptions = subsection == page.commands.end() ? Names {} : optionsIn(subsection->second);
        EXPECT_EQ(pageOptions, optionsIn(helpText({ command, "--help" }))) << "command " << command;
    }
}

TEST(ManualPage, DescribesTheGeneralOptions)
{
    const auto helpOptions = optionsIn(blockAfter(helpText({ "--help" }), "options:"));
    ASSERT_FALSE(helpOptions.empty()) << "no options found under \"options:\" in varenne-probe --help";
    EXPECT_EQ(optionsIn(readManualPage().sections["OPTIONS"]), helpOptions);
}

TEST(ManualPage, MentionsExactlyTheOptionsTheHelpTextsPrint)
{
    const auto topLevel = helpText({ "--help" });
    auto helpOptions = optionsIn(topLevel);
    for (const auto& command : commandsInHelp(topLevel))
        for (const auto& option : optionsIn(helpText({ command, "--help" })))
            helpOptions.insert(option);
    EXPECT_EQ(optionsIn(readManualPage().text), helpOptions);
}
