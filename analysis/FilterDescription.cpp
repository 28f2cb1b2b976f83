// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/FilterDescription.h"

#include "analysis/Frequency.h"

#include <cmath>

namespace analysis
{
std::string FilterDescription::highPassText() const
{
    if (finding != Finding::highPasses)
        return {};
    if (!beforeHz && !afterHz)
        return "high-pass filters around the curve";
    const std::string about = "\u2248 ";
    std::string text = "high-pass ";
    if (beforeHz)
        text += about + hertzText(*beforeHz) + " before";
    if (beforeHz && afterHz)
        text += ", ";
    if (afterHz)
        text += about + hertzText(*afterHz) + " after";
    return text + " the curve";
}

FilterDescription describeFilters(const FilterSeparation& filters, bool compensated, double sampleRate)
{
    using Finding = FilterDescription::Finding;
    FilterDescription description;
    description.compensated = compensated;
    const bool hertz = sampleRate > 0.0 && std::isfinite(sampleRate);
    if (hertz)
        description.toneHz = hertzOf(filters.tone.omega, sampleRate);
    if (!filters.estimated)
        return description;
    if (!filters.explained)
    {
        description.finding = Finding::notExplained;
        return description;
    }
    if (!filters.compensate)
    {
        description.finding = Finding::none;
        return description;
    }
    const auto before = filters.beforeCorner();
    const auto after = filters.afterCorner();
    if (!before && !after)
    {
        description.finding = Finding::delayOnly;
        return description;
    }
    description.finding = Finding::highPasses;
    if (hertz && before)
        description.beforeHz = hertzOf(*before, sampleRate);
    if (hertz && after)
        description.afterHz = hertzOf(*after, sampleRate);
    return description;
}
} // namespace analysis
