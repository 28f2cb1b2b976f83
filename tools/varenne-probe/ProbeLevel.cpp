// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProbeLevel.h"

#include "CliError.h"
#include "analysis/Probe.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
// Reads the probe's playing levels from the command line and turns a level back into text and file
// names. Both option readers pass their text through one check, so a level in a --levels list
// obeys the same limits as a single --level. The order of the list is kept, and levelText supplies
// the number that fileAtLevel puts into a name.
double parseLevel(const juce::String& option, const juce::String& text)
{
    const auto level = parseNumber(text);
    if (!level)
        failUsage(option + ": '" + text + "' is not a level in dBFS (a finite number such as -12)");
    if (*level > 0.0)
        failUsage(option + ": " + text + " dBFS is above full scale; the probe's tone peak can be at most 0 dBFS");
    if (*level < analysis::lowestProbeLevelDbfs)
        failUsage(option + ": " + text + " dBFS is too low to measure; the probe's tone peak can be as low as " +
                  juce::String(analysis::lowestProbeLevelDbfs, 0) +
                  " dBFS (its quietest segment 18 dB under it)");
    return *level;
}
} // namespace

double probeLevelOption(const Arguments& arguments)
{
    const auto text = arguments.value("--level");
    return text ? parseLevel("--level", *text) : analysis::probeLevelDbfs;
}

std::vector<double> probeLevelsOption(const Arguments& arguments)
{
    const auto text = arguments.value("--levels");
    // An empty list tells the caller that --levels was not given. A list that was given cannot
    // come back empty, as fewer than two levels is a usage error.
    if (!text)
        return {};
    juce::StringArray words;
    words.addTokens(*text, ",", "");
    std::vector<double> levels;
    for (const auto& word : words)
    {
        const double level = parseLevel("--levels", word.trim());
        // Levels are compared as numbers, not as text, so -6 and -6.0 count as the same level.
        if (std::find(levels.begin(), levels.end(), level) != levels.end())
            failUsage("--levels: " + levelText(level) + " is given twice");
        levels.push_back(level);
    }
    if (levels.size() < 2)
        failUsage("--levels needs two levels or more, such as -18,-6,-1 (for one level, give --level)");
    return levels;
}

juce::String levelText(double levelDbfs)
{
    // A level is given to a tenth of a dB at most, so that its file names stay readable.
    const double tenths = std::round(levelDbfs * 10.0) / 10.0 + 0.0; // no "-0"
    return juce::String(tenths, tenths == std::round(tenths) ? 0 : 1) + " dBFS";
}

juce::File fileAtLevel(const juce::File& file, double levelDbfs)
{
    // The name carries the level without its minus sign: -4.5 becomes levelText(4.5), cut at the
    // space to 4.5, so c.tfunc gives c-at-4.5dBFS.tfunc.
    const auto level = levelText(std::abs(levelDbfs)).upToFirstOccurrenceOf(" ", false, false);
    return file.getSiblingFile(file.getFileNameWithoutExtension() + "-at-" + level + "dBFS" +
                               file.getFileExtension());
}
} // namespace varenne_cli
