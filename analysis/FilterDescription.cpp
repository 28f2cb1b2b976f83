// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/FilterDescription.h"

#include "analysis/Frequency.h"

#include <cmath>
#include <cstdio>

namespace analysis
{
// The finding is tested first, so corners are put into words only for high-passes; each corner is
// optional. With just an after corner of 7 Hz the text is "high-pass ≈ 7.0 Hz after the curve".
std::string FilterDescription::highPassText() const
{
    if (finding != Finding::highPasses)
        return {};
    // describeFilters sets this finding only when a corner exists but leaves both frequencies
    // empty when the sample rate is unusable, so the text does without numbers.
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

namespace
{
// Shelves and corners too small to hear are left out of the words.
constexpr double audibleShelfDb = 0.1;
constexpr double audibleCornerHz = 1.0;

// The sign is always printed, so a boost reads "+3.0 dB". One decimal matches audibleShelfDb: a
// shelf that passes that limit cannot print as 0.0.
std::string decibelText(double db)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dB", db);
    return text;
}

// Where the filter's response first falls 3 dB under its value at 1 kHz, above 1 kHz.
std::optional<double> topOf(const LinearFilter& filter, double sampleRate)
{
    const double reference = std::abs(filter.response(2.0 * pi * 1000.0 / sampleRate));
    // Written as a negation so that a NaN gain is turned away along with zero.
    if (!(reference > 0.0))
        return std::nullopt;
    // Steps of 1 % up to half the sample rate, about 320 at 48 kHz. The answer is the first step
    // past the 3 dB point (gain below 0.707 of the reference), so it can lie up to 1 % high.
    for (double hz = 1000.0; hz < 0.5 * sampleRate; hz *= 1.01)
        if (std::abs(filter.response(2.0 * pi * hz / sampleRate)) < reference * std::sqrt(0.5))
            return hz;
    return std::nullopt;
}
} // namespace

std::string FilterDescription::bandText() const
{
    if ((finding != Finding::overTheBand && finding != Finding::onTheTake) || !bandBefore)
        return {};
    std::string before;
    // Puts the comma between items only, so an untouched list stays empty and can be read as
    // "flat" below.
    const auto add = [](std::string& list, const std::string& item) { list += (list.empty() ? "" : ", ") + item; };
    if (bandBefore->highPassHz >= audibleCornerHz)
        add(before, "high-pass " + hertzText(bandBefore->highPassHz));
    if (std::abs(bandBefore->lowShelfDb) >= audibleShelfDb)
        add(before, "low shelf " + decibelText(bandBefore->lowShelfDb) + " at " + hertzText(bandBefore->lowShelfHz));
    if (std::abs(bandBefore->highShelfDb) >= audibleShelfDb)
        add(before, "high shelf " + decibelText(bandBefore->highShelfDb) + " at " + hertzText(bandBefore->highShelfHz));
    std::string after;
    if (bandAfterCornersHz[0] > 0.0)
        add(after, "high-pass " + hertzText(bandAfterCornersHz[0]) +
                       (bandAfterCornersHz[1] > 0.0 ? " and " + hertzText(bandAfterCornersHz[1]) : std::string()));
    if (bandAfterTopHz)
        add(after, "3 dB down at " + hertzText(*bandAfterTopHz));
    return "before the curve: " + (before.empty() ? std::string("flat") : before) +
           "; after it: " + (after.empty() ? std::string("flat") : after);
}

std::string FilterDescription::takeText() const
{
    switch (finding)
    {
    case Finding::onTheTake:
        return "on the take, " + bandText();
    case Finding::takeShowsNone:
        return "none found around the curve on the take";
    case Finding::takeUnexplained:
        return "not compensated: no curve between coupling filters explains the take";
    case Finding::takeTooShort:
        return "not identified: the take is too short to tell the coupling filters (1 s at least)";
    case Finding::takeTooLittleLowEnd:
        return "not identified: the take holds too little low end to tell the coupling filters";
    default:
        return {};
    }
}

// The order of the checks decides the finding: a take's negative verdict first, then a band
// result, then the tone's model. Tone frequency and `compensated` are filled in before any return.
FilterDescription describeFilters(const FilterSeparation& filters, bool compensated, double sampleRate)
{
    using Finding = FilterDescription::Finding;
    FilterDescription description;
    description.compensated = compensated;
    // Rejects zero, negative, NaN and infinite rates; the frequencies then keep their defaults.
    const bool hertz = sampleRate > 0.0 && std::isfinite(sampleRate);
    if (hertz)
        description.toneHz = hertzOf(filters.tone.omega, sampleRate);
    if (filters.onTake)
    {
        switch (filters.takeFinding)
        {
        case TakeFilterFinding::found:
            // Leaves the switch only: the band filters found on the take are described below.
            break;
        case TakeFilterFinding::none:
            description.finding = Finding::takeShowsNone;
            return description;
        case TakeFilterFinding::unexplained:
            description.finding = Finding::takeUnexplained;
            return description;
        case TakeFilterFinding::tooShort:
            description.finding = Finding::takeTooShort;
            return description;
        case TakeFilterFinding::tooLittleLowEnd:
            description.finding = Finding::takeTooLittleLowEnd;
            return description;
        }
    }
    // The finding is still its default, notEstimated.
    if (!filters.estimated)
        return description;
    // A band result outranks the tone's model, so `explained` and `compensate` are not consulted
    // for it.
    if (filters.band)
    {
        description.finding = filters.onTake ? Finding::onTheTake : Finding::overTheBand;
        description.bandBefore = filters.band->shape;
        description.bandAfterCornersHz = filters.band->afterCornersHz;
        // A take's filter after is measured only where the take holds something: its top is
        // not told.
        if (hertz && !filters.onTake)
            description.bandAfterTopHz = topOf(filters.band->after, sampleRate);
        return description;
    }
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
    // Reached when the phase was large enough to compensate but beforeCorner() will not call it a
    // filter: the delay basis is not the markers, or the phase is negative.
    if (!before && !after)
    {
        description.finding = Finding::delayOnly;
        return description;
    }
    description.finding = Finding::highPasses;
    // The corner comes from the phase at the tone: a lead of 0.01 rad at 1 kHz gives tan(0.01)
    // times 1 kHz, about 10 Hz.
    if (hertz && before)
        description.beforeHz = hertzOf(*before, sampleRate);
    // afterCorner() returns the sum of the section's corners, so high-passes at 5 and 7 Hz are
    // told as one of 12 Hz.
    if (hertz && after)
        description.afterHz = hertzOf(*after, sampleRate);
    return description;
}
} // namespace analysis
