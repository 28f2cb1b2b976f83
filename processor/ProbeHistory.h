// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/BandFilters.h"

#include <cstddef>
#include <optional>
#include <vector>

// The plug-in keeps seconds of X and Y besides the capture ring, so that a freeze at the end of
// the probe signal finds the probe's band section in them and the filters around the curve are
// identified over the whole band, as the command-line tool does on a recording of the probe.

// Pairs the history holds at a sample rate: the newest probe whole, a return that lags it by the
// longest latency, and a second to spare for the freeze. Above 192 kHz it holds as many as at
// 192 kHz, too few for the probe: memory stays bounded and such rates keep the tone's model.
// 0 for a rate that is not positive and finite.
std::size_t probeHistoryLength(double sampleRate);

// What the history held at a freeze, oldest first.
struct HistorySnapshot
{
    std::vector<float> x;
    std::vector<float> y;
    double sampleRate = 0.0;
};

// The band section of the newest play of the probe (its newest edition) that the snapshot holds
// whole, aligned as the measured pairs are: X delayed by latencyX and Y by latencyY, as the
// capture's alignment takes them. Nothing when the snapshot holds none.
std::optional<analysis::BandSection> probeBandSection(const HistorySnapshot& history, double latencyX, double latencyY);
