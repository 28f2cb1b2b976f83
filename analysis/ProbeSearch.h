// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/BandFilters.h"
#include "analysis/Probe.h"

#include <cstddef>
#include <optional>
#include <vector>

// The probe found anywhere in a longer recording of what was played into the device, as a
// plug-in's history of its input holds it: not necessarily from the recording's first sample, and
// perhaps played more than once.
namespace analysis
{
// Where plays of the probe start in `x`: the index of x that holds the probe's first sample,
// negative when the play began before x did. A play is found by either of its markers (a
// normalised correlation of at least minimumMarkerStrength, either polarity, at any overall
// gain); newest first, each play once. Samples that are not finite are read as silence.
std::vector<std::ptrdiff_t> probeStartsIn(const Probe& probe, const std::vector<double>& x);

// The samples of a play's band section as a recording holds them: what bandSectionOf reads of
// it, with probe sample `probeOffset` at their start.
struct HeldBandSection
{
    std::vector<double> x;
    std::vector<double> y;
    std::size_t probeOffset = 0;
};

// Those of the newest play of the probe in `x` whose band section x and y (what came back) hold
// whole and finite. Nothing when the probe has no band section or no play of it is held so.
std::optional<HeldBandSection> newestHeldBandSection(const Probe& probe, const std::vector<double>& x,
                                                     const std::vector<double>& y);

// The band section (bandSectionOf) of that play, X delayed by latencyX and Y by latencyY as the
// pairs measured from the same recording are.
std::optional<BandSection> newestBandSection(const Probe& probe, const std::vector<double>& x,
                                             const std::vector<double>& y, double latencyX, double latencyY);
} // namespace analysis
