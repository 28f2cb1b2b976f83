// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Arguments.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace varenne_cli
{
// The level the probe is played at, its tone's peak in dBFS, from `--level DBFS`; the probe's
// own -1 dBFS without it. A level that is not finite, above 0 dBFS or below the lowest the
// probe can be measured at is a usage error.
double probeLevelOption(const Arguments& arguments);

// The levels of `--levels A,B,C`, each checked as --level's, at least two and none twice.
std::vector<double> probeLevelsOption(const Arguments& arguments);

// "-12 dBFS", "-4.5 dBFS".
juce::String levelText(double levelDbfs);

// A target for one of several levels: CURVE.tfunc at -12 dBFS is CURVE-at-12dBFS.tfunc.
juce::File fileAtLevel(const juce::File& file, double levelDbfs);
} // namespace varenne_cli
