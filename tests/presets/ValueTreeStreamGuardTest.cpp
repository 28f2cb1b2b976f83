// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/ValueTreeStreamGuard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Byte streams of juce::ValueTree are put through a check that must accept what JUCE itself writes
// and refuse damaged input. The good streams come from streamOf, which uses the JUCE writer; the
// bad ones are prefixes of such a stream, byte lists written by hand, or trees just beyond a
// limit. Most tests ask isWellFormedValueTreeStream for the verdict, and several also call
// readValueTreeSafely, which has to return an equivalent tree for a good stream and an invalid one
// for a refused stream.
juce::MemoryBlock streamOf(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}

// A tree using every kind of value the stream format knows.
juce::ValueTree richTree()
{
    juce::ValueTree root("PARAMETERS");
    root.setProperty("int", -123456, nullptr);
    // This is -1099511627776, which does not fit into 32 bits, so the value has to travel as a
    // 64-bit integer.
    root.setProperty("int64", -(juce::int64(1) << 40), nullptr);
    root.setProperty("double", 0.125, nullptr);
    root.setProperty("yes", true, nullptr);
    root.setProperty("no", false, nullptr);
    root.setProperty("text", juce::String::fromUTF8("Ünïcode text"), nullptr);
    root.setProperty("empty", juce::String(), nullptr);
    root.setProperty("void", juce::var(), nullptr);
    // At 300 zeroed bytes the block is longer than 255, so its length does not fit into a single
    // byte.
    root.setProperty("blob", juce::MemoryBlock(300, true), nullptr);

    juce::Array<juce::var> inner { 1, "two" };
    // Covers an array inside an array, mixed element types and an array without elements.
    juce::Array<juce::var> outer { juce::var(inner), 3.5, juce::var(juce::Array<juce::var>()) };
    root.setProperty("array", outer, nullptr);

    for (int i = 0; i < 7; ++i)
    {
        juce::ValueTree param("PARAM");
        param.setProperty("id", "p" + juce::String(i), nullptr);
        param.setProperty("value", i * 0.5, nullptr);
        // Gives the tree a third level, so the reader has to return from a nested child and go on
        // with the next PARAM.
        param.appendChild(juce::ValueTree("leaf"), nullptr);
        root.appendChild(param, nullptr);
    }
    return root;
}

// Takes ints so that a list can mix characters and hex numbers without a cast for each; the
// conversion keeps the low eight bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (const auto v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Joins depth copies of one level and then a leaf, so nested(2) has 5 + 5 + 4 = 14 bytes. The leaf
// is not counted in depth, which matters when comparing with kMaxValueTreeDepth.
std::vector<std::uint8_t> nested(int depth)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < depth; ++i)
    {
        const auto level = bytes({ 'N', 0, 0x00, 0x01, 0x01 });
        out.insert(out.end(), level.begin(), level.end());
    }
    const auto leaf = bytes({ 'N', 0, 0x00, 0x00 });
    out.insert(out.end(), leaf.begin(), leaf.end());
    return out;
}
} // namespace

TEST(ValueTreeStreamGuard, WellFormedStreamsReadBackEquivalent)
{
    // The characters of this name take one to four bytes in UTF-8: r takes one, Ä two, € three and
    // the clef four. The name check must accept each length.
    juce::ValueTree multiByte(juce::String::fromUTF8("Ärger€𝄞"));
    multiByte.setProperty(juce::String::fromUTF8("ключ"), 1, nullptr);
    const std::vector<juce::ValueTree> trees { richTree(), juce::ValueTree("A"), multiByte };

    for (const auto& tree : trees)
    {
        auto stream = streamOf(tree);
        EXPECT_TRUE(isWellFormedValueTreeStream(stream.getData(), stream.getSize()));
        EXPECT_TRUE(readValueTreeSafely(stream.getData(), stream.getSize()).isEquivalentTo(tree));

        // Bytes after the tree are ignored, as juce::ValueTree::readFromData ignores them.
        stream.append("\x01\x02\x03", 3);
        EXPECT_TRUE(readValueTreeSafely(stream.getData(), stream.getSize()).isEquivalentTo(tree));
    }
}

TEST(ValueTreeStreamGuard, EveryTruncationIsRefused)
{
    const auto stream = streamOf(richTree());

    // Runs through each proper prefix, from no bytes at all to one byte short. The full size is
    // left out because that stream is valid.
    for (std::size_t size = 0; size < stream.getSize(); ++size)
    {
        EXPECT_FALSE(isWellFormedValueTreeStream(stream.getData(), size)) << size;
        EXPECT_FALSE(readValueTreeSafely(stream.getData(), size).isValid()) << size;
    }
}

TEST(ValueTreeStreamGuard, HostileStreamsAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> stream;
    };

    // Sizes and counts in these streams are mere claims. The value said to be 2 GiB sits in a
    // stream of 15 bytes, so a claim has to be compared with the bytes that are left before
    // anything is allocated or looped over.
    const std::vector<Case> cases {
        { "no terminating zero", bytes({ 'A', 'B' }) },
        { "empty type name", bytes({ 0, 0, 0 }) },
        { "child count beyond the bytes", bytes({ 'A', 0, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0x7F }) },
        { "property count beyond the bytes", bytes({ 'A', 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 0x00 }) },
        { "negative child count", bytes({ 'A', 0, 0x00, 0x81, 0x01, 'B', 0, 0, 0 }) },
        { "count of five bytes", bytes({ 'A', 0, 0x05, 1, 0, 0, 0, 0, 0x00 }) },
        { "count whose negation overflows", bytes({ 'A', 0, 0x00, 0x84, 0x00, 0x00, 0x00, 0x80 }) },
        { "binary value of 2 GiB",
          bytes({ 'A', 0, 0x01, 0x01, 'p', 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 0x08, 1, 2, 0x00 }) },
        { "string longer than the bytes", bytes({ 'A', 0, 0x01, 0x01, 'p', 0, 0x01, 0x10, 0x05, 'x', 0, 0x00 }) },
        { "int with a short body", bytes({ 'A', 0, 0x01, 0x01, 'p', 0, 0x01, 0x03, 0x01, 0x07, 0x00, 0x00 }) },
        { "bool with a body", bytes({ 'A', 0, 0x01, 0x01, 'p', 0, 0x01, 0x02, 0x02, 0x00, 0x00 }) },
        { "empty property name", bytes({ 'A', 0, 0x01, 0x01, 0, 0x00, 0x00 }) },
        { "overlong encoding of a zero in a name", bytes({ 'A', 0, 0x01, 0x01, 0xC0, 0x80, 0, 0x00, 0x00 }) },
        { "invalid UTF-8 type name", bytes({ 0xFF, 0, 0x00, 0x00 }) },
        { "array elements overrunning its size",
          bytes({ 'A', 0, 0x01, 0x01, 'p', 0, 0x01, 0x03, 0x07, 0x01, 0x01, 0x00, 0x00 }) },
        { "array elements short of its size",
          bytes({ 'A', 0, 0x01, 0x01, 'p', 0, 0x01, 0x04, 0x07, 0x00, 0x00, 0x00, 0x00 }) },
        { "surrogate in a name", bytes({ 'A', 0, 0x01, 0x01, 0xED, 0xA0, 0x80, 0, 0x00, 0x00 }) },
        { "truncated multi-byte character in a name", bytes({ 0xE2, 0x82, 0, 0x00, 0x00 }) },
        { "nesting deeper than the limit", nested(kMaxValueTreeDepth + 1) },
        { "empty binary block", bytes({ 'A', 0, 0x01, 0x01, 'p', 0, 0x01, 0x01, 0x08, 0x00 }) },
        // JUCE compares the second value with the first: memcmp on two null blocks.
        { "empty binary block set twice",
          bytes({ 'A', 0, 0x01, 0x02, 'p', 0, 0x01, 0x01, 0x08, 'p', 0, 0x01, 0x01, 0x08, 0x00 }) },
    };

    for (const auto& c : cases)
    {
        // Both functions get the same bytes, so that the reader cannot accept what the check
        // refuses.
        EXPECT_FALSE(isWellFormedValueTreeStream(c.stream.data(), c.stream.size())) << c.name;
        EXPECT_FALSE(readValueTreeSafely(c.stream.data(), c.stream.size()).isValid()) << c.name;
    }
}

TEST(ValueTreeStreamGuard, LimitsAdmitTheirBoundary)
{
    // The deepest accepted chain. One more level is among the refused cases above, and the two
    // together pin the limit exactly.
    const auto deepest = nested(kMaxValueTreeDepth);
    EXPECT_TRUE(isWellFormedValueTreeStream(deepest.data(), deepest.size()));

    juce::ValueTree wide("A");
    // Each name is new, so each call adds a property and none overwrites an earlier one.
    for (int i = 0; i < kMaxValueTreePropertiesPerNode; ++i)
        wide.setProperty("p" + juce::String(i), i, nullptr);
    auto stream = streamOf(wide);
    EXPECT_TRUE(readValueTreeSafely(stream.getData(), stream.getSize()).isEquivalentTo(wide));

    // Another new name takes the node to one property above the limit.
    wide.setProperty("one too many", 0, nullptr);
    stream = streamOf(wide);
    EXPECT_FALSE(isWellFormedValueTreeStream(stream.getData(), stream.getSize()));

    // Every node, property and array element counts as an item; the root is the first.
    juce::ValueTree many("A");
    // Starts at 1 because the root already uses one item: kMaxValueTreeItems - 1 children and the
    // root make exactly the limit. The children have no properties and sit one level deep, so the
    // item count is what the next child pushes over.
    for (int i = 1; i < kMaxValueTreeItems; ++i)
        many.appendChild(juce::ValueTree("c"), nullptr);
    stream = streamOf(many);
    EXPECT_TRUE(isWellFormedValueTreeStream(stream.getData(), stream.getSize()));

    many.appendChild(juce::ValueTree("c"), nullptr);
    stream = streamOf(many);
    EXPECT_FALSE(isWellFormedValueTreeStream(stream.getData(), stream.getSize()));
}

TEST(ValueTreeStreamGuard, NullDataIsRefused)
{
    EXPECT_FALSE(isWellFormedValueTreeStream(nullptr, 0));
    // Claims 16 bytes behind a null pointer, so a test of the size alone would not catch it.
    EXPECT_FALSE(isWellFormedValueTreeStream(nullptr, 16));
    EXPECT_FALSE(readValueTreeSafely(nullptr, 16).isValid());
}
