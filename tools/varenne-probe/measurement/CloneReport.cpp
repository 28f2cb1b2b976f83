// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/CloneReport.h"

#include "CliError.h"

#include <cmath>

namespace varenne_cli
{
namespace
{
// Far beyond any filter a measurement finds, short of what would exhaust memory.
constexpr int longestImpulseResponse = 1 << 20;
// The same kind of limit for a filter's second-order sections; list() applies it before the first
// section is copied.
constexpr int mostSections = 1024;

juce::var filterJson(const analysis::LinearFilter& filter)
{
    // root takes a reference at once, so the object lives as long as a var holds it and needs no
    // delete.
    auto* object = new juce::DynamicObject();
    const juce::var root(object);
    object->setProperty("gain", filter.gain);
    juce::Array<juce::var> sections;
    // The five coefficients carry no names in the report: the reader takes them by position, so
    // this order and the one in ReportReader::filter() have to stay the same.
    for (const auto& s : filter.sections)
        sections.add(juce::Array<juce::var> { s.b0, s.b1, s.b2, s.a1, s.a2 });
    object->setProperty("sections", sections);
    juce::Array<juce::var> taps;
    taps.ensureStorageAllocated(static_cast<int>(filter.fir.size()));
    for (double tap : filter.fir)
        taps.add(tap);
    object->setProperty("fir", taps);
    object->setProperty("firStart", filter.firStart);
    return root;
}

// Turns parsed JSON into checked values. A failed check ends in refuse(), which does not return,
// so the code after a check can rely on what it tested.
class ReportReader
{
public:
    explicit ReportReader(const juce::File& f) : file(f) {}

    // list() dereferences its pointer right after the null check, which holds only because this
    // does not come back.
    [[noreturn]] void refuse(const juce::String& what) const
    {
        fail(file.getFullPathName() + ": " + what + "; measure the device again with --report");
    }

    // Strings, booleans and missing properties are refused rather than converted to 0. Integers
    // pass, since the parser reads 1 as an int and 1.0 as a double.
    double finite(const juce::var& v, const juce::String& name) const
    {
        if (!(v.isDouble() || v.isInt() || v.isInt64()) || !std::isfinite(static_cast<double>(v)))
            refuse(name + " is not a finite number");
        return static_cast<double>(v);
    }

    // Exactly `longest` entries still pass. The reference points into v's own array, so it is
    // valid only while v is.
    const juce::Array<juce::var>& list(const juce::var& v, const juce::String& name, int longest) const
    {
        const auto* array = v.getArray();
        if (array == nullptr)
            refuse(name + " is missing or not a list");
        if (array->size() > longest)
            refuse(name + " holds " + juce::String(array->size()) + " entries, more than " + juce::String(longest));
        return *array;
    }

    // A missing property reads as a void var, which finite() and list() refuse by name, so a
    // filter is returned complete or not at all.
    analysis::LinearFilter filter(const juce::var& v, const juce::String& name) const
    {
        if (!v.isObject())
            refuse("the filter " + name + " is missing");
        analysis::LinearFilter filter;
        filter.gain = finite(v["gain"], "the gain of the filter " + name);
        for (const auto& section : list(v["sections"], "the sections of the filter " + name, mostSections))
        {
            // The limit of 5 refuses longer lists here; the test after it is left to catch the
            // shorter ones.
            const auto& c = list(section, "a section of the filter " + name, 5);
            if (c.size() != 5)
                refuse("a section of the filter " + name + " does not hold 5 coefficients");
            const juce::String what = "a coefficient of the filter " + name;
            filter.sections.push_back({ finite(c[0], what), finite(c[1], what), finite(c[2], what),
                                        finite(c[3], what), finite(c[4], what) });
        }
        for (const auto& tap : list(v["fir"], "the impulse response of the filter " + name, longestImpulseResponse))
            filter.fir.push_back(finite(tap, "a tap of the filter " + name));
        // Checked as a double before the cast: -8 passes, 3.5 is refused, and a value beyond int's
        // range does not reach static_cast, where the conversion would be undefined.
        const double start = finite(v["firStart"], "the first tap's delay of the filter " + name);
        if (start != std::floor(start) || std::abs(start) > longestImpulseResponse)
            refuse("the first tap's delay of the filter " + name + " is not a whole number of samples in range");
        filter.firStart = static_cast<int>(start);
        return filter;
    }

private:
    juce::File file;
};
} // namespace

// readCloneReport() looks these property names up under the report's "clone", so a name changed
// here has to change there too.
juce::var cloneJson(const analysis::DeviceClone& clone)
{
    auto* object = new juce::DynamicObject();
    const juce::var root(object);
    object->setProperty("sampleRate", clone.sampleRate);
    object->setProperty("inputPeak", clone.inputPeak);
    object->setProperty("outputScale", clone.outputScale);
    object->setProperty("before", filterJson(clone.before));
    object->setProperty("after", filterJson(clone.after));
    return root;
}

analysis::DeviceClone readCloneReport(const juce::File& report)
{
    // Made before the first check, so that each refusal names the file.
    const ReportReader reader(report);
    if (!report.existsAsFile())
        reader.refuse("no such report");
    juce::String text;
    {
        juce::FileInputStream stream(report);
        // A file that exists can still refuse to open, for want of read permission for example.
        if (!stream.openedOk())
            reader.refuse("cannot be read");
        // A report is a few hundred kilobytes at most; a larger file is something else.
        if (stream.getTotalLength() > (juce::int64 { 64 } << 20))
            reader.refuse("too large to be a measure report");
        text = stream.readEntireStreamAsString();
    }
    juce::var root;
    // Valid JSON is not enough: a list at the top level parses but has no properties to look up.
    if (juce::JSON::parse(text, root).failed() || !root.isObject())
        reader.refuse("not a JSON report");
    const auto& described = root["clone"];
    if (!described.isObject())
        reader.refuse("no device description (\"clone\"), not a report of this version's measure");

    analysis::DeviceClone clone;
    clone.sampleRate = reader.finite(described["sampleRate"], "the sample rate");
    clone.inputPeak = reader.finite(described["inputPeak"], "X's peak");
    clone.outputScale = reader.finite(described["outputScale"], "the output scale");
    // finite() lets zero and negative numbers through, so the rate and the peak each need a test
    // of their own.
    if (!(clone.sampleRate > 0.0))
        reader.refuse("the sample rate is not positive");
    if (!(clone.inputPeak > 0.0))
        reader.refuse("X's peak is not positive");
    clone.before = reader.filter(described["before"], "before the curve");
    clone.after = reader.filter(described["after"], "after the curve");
    return clone;
}
} // namespace varenne_cli
