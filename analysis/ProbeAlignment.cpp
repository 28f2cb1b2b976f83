// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ProbeAlignment.h"

#include <algorithm>
#include <cmath>

namespace analysis
{
namespace
{
void cutToCommonLength(ProbeAlignment& alignment)
{
    auto& x = alignment.x;
    auto& y = alignment.y;
    if (x.size() == y.size())
        return;
    const auto common = std::min(x.size(), y.size());
    AlignmentWarning warning;
    warning.kind = AlignmentWarning::Kind::LengthsDiffer;
    warning.lengthX = x.size();
    warning.lengthY = y.size();
    warning.kept = common;
    alignment.warnings.push_back(warning);
    x.resize(common);
    y.resize(common);
}
} // namespace

ProbeAlignment alignRecording(std::vector<double> x, std::vector<double> y, std::optional<Probe> probe,
                              LatencyRequest request, std::optional<KnownDelay> known)
{
    ProbeAlignment alignment;
    alignment.probe = std::move(probe);
    if (alignment.probe)
    {
        alignment.marker = locateProbeMarkers(*alignment.probe, y);
        if (!alignment.marker.found)
        {
            alignment.error = AlignmentError::MarkersNotFound;
            return alignment;
        }
        known = KnownDelay { alignment.marker.delay, LatencySource::Marker };
    }

    if (!known)
    {
        alignment.source = request == LatencyRequest::Automatic ? LatencySource::Correlation : LatencySource::Options;
        alignment.x = std::move(x);
        alignment.y = std::move(y);
        cutToCommonLength(alignment);
        return alignment;
    }

    // Y lags X by delay = shift + fraction: Y'[n] = Y[n + shift] lags X by the fraction only. A
    // fraction that the latencies' 0.01 steps would hold as a whole sample moves Y one sample
    // more instead, leaving at most 0.005 sample the other way (an aligned return then reads
    // latency 0.00, not 1.00).
    const double delay = known->delay;
    alignment.shift = static_cast<std::ptrdiff_t>(std::floor(delay + 0.005));
    alignment.residualDelay = delay - static_cast<double>(alignment.shift);
    const auto lengthX =
        static_cast<std::ptrdiff_t>(alignment.probe ? std::min(x.size(), alignment.probe->length()) : x.size());
    const auto lengthY = static_cast<std::ptrdiff_t>(y.size());
    const std::ptrdiff_t begin = std::max<std::ptrdiff_t>(0, -alignment.shift);
    const std::ptrdiff_t end = std::min(lengthX, lengthY - alignment.shift);
    if (end <= begin)
    {
        alignment.error = AlignmentError::ReturnEndsBeforeProbe;
        return alignment;
    }

    alignment.x.assign(x.begin() + begin, x.begin() + end);
    alignment.y.assign(y.begin() + begin + alignment.shift, y.begin() + end + alignment.shift);
    // A take is read with room around its measured window: only the probe must be held whole.
    if (end < lengthX && alignment.probe)
    {
        AlignmentWarning warning;
        warning.kind = AlignmentWarning::Kind::ReturnEndsEarly;
        warning.missing = static_cast<size_t>(lengthX - end);
        alignment.warnings.push_back(warning);
    }
    alignment.probeOffset = static_cast<size_t>(begin);
    alignment.source = known->source;
    if (alignment.probe)
        alignment.levelDbfs = playedLevelDbfs(alignment.probe->layout(), alignment.x, alignment.probeOffset);
    return alignment;
}
} // namespace analysis
