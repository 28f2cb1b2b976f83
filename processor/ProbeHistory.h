// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/BandFilters.h"
#include "analysis/Probe.h"
#include "analysis/ProbeSearch.h"
#include "processor/PairHistory.h"

#include <cstddef>
#include <mutex>
#include <optional>

// The plug-in keeps seconds of X and Y besides the capture ring, so that a freeze at the end of
// the probe signal finds the probe's band section in them and the filters around the curve are
// identified over the whole band, as the command-line tool does on a recording of the probe.

// Pairs the history holds at a sample rate: the newest probe whole, a return that lags it by the
// longest latency, and a second to spare for the freeze. Above 192 kHz it holds as many as at
// 192 kHz, too few for the probe: memory stays bounded and such rates keep the tone's model.
// 0 for a rate that is not positive and finite.
std::size_t probeHistoryLength(double sampleRate);

// What the history held at a freeze. The probe (its newest edition) is looked for in it once, by
// the first refit that asks, on that refit's thread; only the band section of its newest play
// held whole is kept after that.
class FrozenHistory
{
public:
    FrozenHistory(PairHistory::Pairs held, double sampleRate);

    // The band section aligned as the measured pairs are: X delayed by latencyX and Y by
    // latencyY, as the capture's alignment takes them. Nothing when the freeze held none.
    std::optional<analysis::BandSection> bandSection(double latencyX, double latencyY) const;

private:
    void search() const;

    double rate = 0.0;
    mutable std::once_flag searched;
    mutable PairHistory::Pairs pairs; // released by the search
    mutable std::optional<analysis::Probe> probe;
    mutable std::optional<analysis::HeldBandSection> section;
};
