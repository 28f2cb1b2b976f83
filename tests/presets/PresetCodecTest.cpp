// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A straight ramp from -1 to 1. Index 0 gives exactly -1.0, and the last index, 16383, gives -1 +
// 2 * 16383 / 16383, exactly 1.0, so the ends can be compared without a tolerance.
std::vector<double> identityTable()
{
    std::vector<double> table(kPresetTableSize);
    for (int i = 0; i < kPresetTableSize; ++i)
        table[static_cast<std::size_t>(i)] = -1.0 + 2.0 * i / (kPresetTableSize - 1);
    return table;
}

// Values that survive only an exact bit copy: signed zero, subnormals, infinities, NaN.
std::vector<double> awkwardTable()
{
    auto table = identityTable();
    table[0] = -0.0;
    table[1] = std::numeric_limits<double>::denorm_min();
    table[2] = std::numeric_limits<double>::infinity();
    table[3] = -std::numeric_limits<double>::max();
    table[4] = std::numeric_limits<double>::quiet_NaN();
    // Every seventh entry from index 5 gets a small sine value with irregular low bits, which
    // rounding through text or float would change. The remaining entries keep the ramp.
    for (std::size_t i = 5; i < table.size(); i += 7)
        table[i] = std::sin(static_cast<double>(i)) * 1.0e-3;
    return table;
}

// Compares memory because == would call -0.0 and 0.0 equal and would call a NaN different from
// itself. The size test comes first, so memcmp never reads past the shorter table.
bool bitwiseEqual(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

std::vector<std::uint8_t> toBytes(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The two pointers form an iterator range, so this copies size bytes.
    return { p, p + size };
}

std::vector<std::uint8_t> toBytes(const juce::MemoryBlock& block)
{
    return toBytes(block.getData(), block.getSize());
}

// Adds the closing zero byte that follows each piece of text in the file. The overload below adds
// its bytes as they are.
void append(std::vector<std::uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

std::vector<std::uint8_t> littleEndianBytes(const std::vector<double>& values)
{
    std::vector<std::uint8_t> bytes;
    for (const auto value : values)
    {
        std::uint64_t bits = 0;
        // Copies the bit pattern instead of converting the value, so signed zeros and NaNs keep
        // their exact bits.
        std::memcpy(&bits, &value, sizeof(bits));
        // Shifting puts the lowest byte first whatever the machine's own byte order. The value
        // 1.0, 0x3FF0000000000000, becomes six zero bytes, then F0 and 3F.
        for (int b = 0; b < 8; ++b)
            bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
    }
    return bytes;
}

juce::MemoryBlock zlibCompress(const void* data, std::size_t size)
{
    juce::MemoryOutputStream out;
    {
        // The inner scope is needed: the compressor writes its last bytes when it is destroyed, so
        // reading out any earlier would give a truncated stream.
        juce::GZIPCompressorOutputStream deflater(out, 9);
        deflater.write(data, size);
    }
    return out.getMemoryBlock();
}

juce::ValueTree readTree(const juce::MemoryBlock& fileData)
{
    return juce::ValueTree::readFromData(fileData.getData(), fileData.getSize());
}

// Encodes and parses anew on each call, so a test may damage the tree it gets without affecting
// the next one.
juce::ValueTree validTree()
{
    return readTree(encodePreset(identityTable(), "Ann").fileData);
}

// A ValueTree is a handle to shared data, so setting a property on the returned node changes the
// tree passed in.
juce::ValueTree baseLayerOf(juce::ValueTree& tree)
{
    return tree.getChildWithName("transferFunction").getChildWithName("baseLayer");
}
} // namespace

TEST(PresetCodec, IdentityTableIsWrittenInTheDocumentedByteLayout)
{
    const auto table = identityTable();
    const auto result = encodePreset(table, "Ann");
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.errorMessage.isEmpty());

    // The expected start of the file is spelled out by hand rather than produced by ValueTree, so
    // a change in the names, their order or the fixed values fails here. It stops at the name
    // "data", because the length of the compressed value after it is not fixed.
    std::vector<std::uint8_t> header;
    append(header, "Preset");
    append(header, { 0x01, 0x01 });
    append(header, "formatVersion");
    append(header, { 0x01, 0x05, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02 });
    append(header, "metadata");
    append(header, { 0x01, 0x04 });
    append(header, "name");
    append(header, { 0x01, 0x02, 0x05, 0x00 });
    append(header, "author");
    append(header, { 0x01, 0x09, 0x05 });
    append(header, "Solvane");
    append(header, "artist");
    append(header, { 0x01, 0x05, 0x05 });
    append(header, "Ann");
    append(header, "tags");
    append(header, { 0x01, 0x02, 0x05, 0x00, 0x00 });
    append(header, "transferFunction");
    append(header, { 0x01, 0x01 });
    append(header, "tableSize");
    append(header, { 0x01, 0x05, 0x01, 0x00, 0x40, 0x00, 0x00, 0x01, 0x01 });
    append(header, "baseLayer");
    append(header, { 0x01, 0x02 });
    append(header, "compression");
    append(header, { 0x01, 0x06, 0x05 });
    append(header, "zlib");
    append(header, "data");

    const auto file = toBytes(result.fileData);
    // Ensures that the prefix comparison and the first reads after it stay inside the file.
    ASSERT_GT(file.size(), header.size() + 3);
    ASSERT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<long>(header.size())), header);

    // Binary value: compressed int (size + 1), marker 8, the zlib stream; then zero children.
    auto p = header.size();
    const auto countBytes = file[p++];
    ASSERT_GE(countBytes, 1);
    ASSERT_LE(countBytes, 4);
    std::size_t valueSize = 0;
    // The length is stored lowest byte first after a byte giving its width. For example, 02 01 10
    // means two bytes with the value 0x1001, or 4097, and so a stream of 4096 bytes once the
    // marker is subtracted.
    for (int b = 0; b < countBytes; ++b)
        valueSize |= static_cast<std::size_t>(file[p++]) << (8 * b);
    ASSERT_EQ(file[p++], 0x08);
    const auto compressedSize = valueSize - 1;
    // By now p points at the stream itself, so the file must end exactly one byte after the
    // stream.
    ASSERT_EQ(file.size(), p + compressedSize + 1);
    EXPECT_EQ(file.back(), 0x00);

    // A zlib header announcing maximum compression (level 9).
    EXPECT_EQ(file[p], 0x78);
    EXPECT_EQ(file[p + 1], 0xDA);

    // The 16 spare bytes let a slightly overlong result inflate and then fail the comparison,
    // instead of ending in a buffer error.
    std::vector<std::uint8_t> inflated(littleEndianBytes(table).size() + 16);
    // On entry this holds the buffer's capacity; uncompress replaces it with the number of bytes
    // produced.
    uLongf inflatedSize = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &inflatedSize, file.data() + p, static_cast<uLong>(compressedSize)), Z_OK);
    inflated.resize(inflatedSize);
    EXPECT_EQ(inflated, littleEndianBytes(table));

    const auto decoded = decodePreset(readTree(result.fileData));
    ASSERT_TRUE(decoded.success);
    EXPECT_EQ(decoded.decodedTable.front(), -1.0);
    EXPECT_EQ(decoded.decodedTable.back(), 1.0);
}

TEST(PresetCodec, EncodedFileRoundTripsToIdenticalDoubles)
{
    const auto table = awkwardTable();
    const auto encoded = encodePreset(table, juce::String::fromUTF8("Åsa Lind"));
    ASSERT_TRUE(encoded.success);

    const auto tree = readTree(encoded.fileData);
    EXPECT_EQ(tree.getChildWithName("metadata").getProperty("artist").toString(), juce::String::fromUTF8("Åsa Lind"));

    const auto decoded = decodePreset(tree);
    ASSERT_TRUE(decoded.success) << decoded.errorMessage;
    EXPECT_TRUE(decoded.errorMessage.isEmpty());
    EXPECT_TRUE(bitwiseEqual(decoded.decodedTable, table));

    // Goes through the second entry point, which parses the bytes itself, and must give the same
    // table.
    const auto fromBytes = decodePresetData(encoded.fileData.getData(), encoded.fileData.getSize());
    ASSERT_TRUE(fromBytes.success);
    EXPECT_TRUE(bitwiseEqual(fromBytes.decodedTable, table));
}

TEST(PresetCodec, TablesOfTheWrongSizeAreNotEncoded)
{
    // Covers an empty table and the sizes just below and just above the required 16384.
    for (const std::size_t size : { std::size_t(0), std::size_t(16383), std::size_t(16385) })
    {
        const auto result = encodePreset(std::vector<double>(size, 0.5), "Ann");
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.fileData.isEmpty());
        EXPECT_EQ(result.errorMessage,
                  "Base layer size mismatch: expected 16384, got " + juce::String(static_cast<int>(size)));
    }
}

TEST(PresetCodec, EachDefectIsReportedWithItsMessage)
{
    // These buffers are captured by reference in the cases below, so they have to be declared
    // before the list and outlive it.
    const auto raw = littleEndianBytes(identityTable());
    const auto compressed = zlibCompress(raw.data(), raw.size());
    // Ten MiB would hold 1310720 doubles, yet the expected message says 16385. That corresponds to
    // 131080 bytes, one more than the 131079 that still decode.
    const std::vector<std::uint8_t> zeros(10 * 1024 * 1024, 0);
    const auto zlibBomb = zlibCompress(zeros.data(), zeros.size());

    struct Case
    {
        const char* name;
        // Takes the tree by reference so that a case can replace the whole tree as well as edit
        // parts of it.
        std::function<void(juce::ValueTree&)> damage;
        juce::String expectedMessage;
    };

    const std::vector<Case> cases {
        { "invalid tree", [](juce::ValueTree& t) { t = {}; }, "Invalid ValueTree" },
        { "other root type", [](juce::ValueTree& t) { t = juce::ValueTree("Other"); },
          "ValueTree is not a Preset type" },
        { "version 2", [](juce::ValueTree& t) { t.setProperty("formatVersion", 2, nullptr); },
          "Unsupported format version: 2 (expected 3)" },
        { "version absent", [](juce::ValueTree& t) { t.removeProperty("formatVersion", nullptr); },
          "Unsupported format version: 0 (expected 3)" },
        { "version beyond int", [](juce::ValueTree& t) { t.setProperty("formatVersion", 1.0e300, nullptr); },
          "Unsupported format version: 0 (expected 3)" },
        { "version text beyond int",
          [](juce::ValueTree& t) { t.setProperty("formatVersion", "-99999999999", nullptr); },
          "Unsupported format version: -2147483648 (expected 3)" },
        { "no transferFunction",
          [](juce::ValueTree& t) { t.removeChild(t.getChildWithName("transferFunction"), nullptr); },
          "Missing transferFunction element" },
        { "no baseLayer", [](juce::ValueTree& t) { t.getChildWithName("transferFunction").removeAllChildren(nullptr); },
          "Missing or invalid baseLayer element" },
        { "baseLayer without data", [](juce::ValueTree& t) { baseLayerOf(t).removeProperty("data", nullptr); },
          "Missing or invalid baseLayer element" },
        { "data is text", [](juce::ValueTree& t) { baseLayerOf(t).setProperty("data", "abc", nullptr); },
          "Failed to extract binary data from baseLayer" },
        { "data is text, compression unknown",
          [](juce::ValueTree& t)
          {
              // Two defects at once show the order of the checks: the type of the data is examined
              // before the compression name, so the data message wins.
              baseLayerOf(t).setProperty("data", "abc", nullptr);
              baseLayerOf(t).setProperty("compression", "ZLIB", nullptr);
          },
          "Failed to extract binary data from baseLayer" },
        { "compression in capitals",
          [](juce::ValueTree& t) { baseLayerOf(t).setProperty("compression", "ZLIB", nullptr); },
          "Unsupported compression type: ZLIB" },
        { "16383 raw doubles",
          [&](juce::ValueTree& t)
          {
              // The compression has to be switched to "none", or the raw bytes would be treated as
              // a zlib stream. Eight bytes fewer leave 131064, which is 16383 doubles.
              baseLayerOf(t).setProperty("compression", "none", nullptr);
              baseLayerOf(t).setProperty("data", juce::MemoryBlock(raw.data(), raw.size() - 8), nullptr);
          },
          "Table size mismatch: expected 16384, got 16383" },
        { "7 raw bytes",
          [&](juce::ValueTree& t)
          {
              // Seven bytes do not fill one double, and the count rounds down to 0.
              baseLayerOf(t).setProperty("compression", "none", nullptr);
              baseLayerOf(t).setProperty("data", juce::MemoryBlock(raw.data(), 7), nullptr);
          },
          "Table size mismatch: expected 16384, got 0" },
        { "zlib stream cut after its header",
          [&](juce::ValueTree& t)
          { baseLayerOf(t).setProperty("data", juce::MemoryBlock(compressed.getData(), 2), nullptr); },
          "Table size mismatch: expected 16384, got 0" },
        { "not a zlib stream",
          [&](juce::ValueTree& t)
          { baseLayerOf(t).setProperty("data", juce::MemoryBlock(raw.data(), raw.size()), nullptr); },
          "Table size mismatch: expected 16384, got 0" },
        // Inflation stops one byte past the largest payload that could still decode.
        { "zlib stream inflating to 10 MiB",
          [&](juce::ValueTree& t) { baseLayerOf(t).setProperty("data", zlibBomb, nullptr); },
          "Table size mismatch: expected 16384, got 16385" },
    };

    for (const auto& c : cases)
    {
        // Each case damages a tree of its own, so the defects do not add up.
        auto tree = validTree();
        c.damage(tree);
        const auto result = decodePreset(tree);
        EXPECT_FALSE(result.success) << c.name;
        // A failed decode must not hand back a partial table, even where some of the values were
        // readable.
        EXPECT_TRUE(result.decodedTable.empty()) << c.name;
        EXPECT_EQ(result.errorMessage, c.expectedMessage) << c.name;
    }
}

TEST(PresetCodec, PayloadsHoldingExactly16384WholeDoublesDecode)
{
    const auto table = awkwardTable();
    auto payload = littleEndianBytes(table);

    struct Case
    {
        const char* name;
        const char* compression; // nullptr: property absent
        std::size_t trailingBytes;
        bool compress;
    };

    // The count is the payload size divided by 8, rounded down. The table takes 131072 bytes, so
    // up to 7 more still give 16384 and are ignored; an eighth would make 16385.
    const Case cases[] {
        { "absent compression means none", nullptr, 0, false }, { "none", "none", 0, false },
        { "none, 131073 payload bytes", "none", 1, false },     { "zlib", "zlib", 0, true },
        { "zlib, 131079 payload bytes", "zlib", 7, true },
    };

    for (const auto& c : cases)
    {
        auto bytes = payload;
        // The filler is not zero, so it would show if it reached the decoded table.
        bytes.insert(bytes.end(), c.trailingBytes, 0xAB);
        const auto data =
            c.compress ? zlibCompress(bytes.data(), bytes.size()) : juce::MemoryBlock(bytes.data(), bytes.size());

        auto tree = validTree();
        auto base = baseLayerOf(tree);
        // Removed in every case, so that a null compression really leaves the property absent
        // instead of keeping the "zlib" written by the encoder.
        base.removeProperty("compression", nullptr);
        if (c.compression != nullptr)
            base.setProperty("compression", c.compression, nullptr);
        base.setProperty("data", data, nullptr);

        const auto result = decodePreset(tree);
        ASSERT_TRUE(result.success) << c.name << ": " << result.errorMessage;
        EXPECT_TRUE(bitwiseEqual(result.decodedTable, table)) << c.name;
    }
}

TEST(PresetCodec, FormatVersionReadsLikeAnIntWithoutOverflow)
{
    struct Case
    {
        juce::var value;
        int expected;
    };

    // Numbers and text differ at the extremes. Integers and digits in text are clamped to the int
    // range, so 1 << 40 gives the maximum, whereas a double out of range, or NaN, gives 0. Doubles
    // in range lose their fraction, so 3.9 reads as 3, and text is read up to the first character
    // that is no digit, so " -12abc" gives -12.
    const Case cases[] {
        { juce::var(), 0 },
        { 3, 3 },
        { juce::int64(3), 3 },
        { juce::int64(1) << 40, std::numeric_limits<int>::max() },
        { 3.9, 3 },
        { -1.0e300, 0 },
        { std::nan(""), 0 },
        { "3", 3 },
        { " -12abc", -12 },
        { "99999999999", std::numeric_limits<int>::max() },
        { true, 1 },
        { juce::MemoryBlock(4, true), 0 },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree("Preset");
        // A void value stands for an absent property, so nothing is set in that case.
        if (!c.value.isVoid())
            tree.setProperty("formatVersion", c.value, nullptr);
        EXPECT_EQ(readPresetFormatVersion(tree), c.expected) << c.value.toString();
    }
}

TEST(PresetCodec, RawBytesThatAreNoValueTreeFailAsAnInvalidTree)
{
    const auto encoded = encodePreset(identityTable(), "Ann").fileData;

    // The same block is passed with shorter lengths to imitate truncated files. Seven bytes hold
    // just the root name "Preset" with its closing zero, and the last length drops only the final
    // byte, so even a nearly complete file must be refused.
    for (const std::size_t size : { std::size_t(0), std::size_t(1), std::size_t(7), encoded.getSize() - 1 })
    {
        const auto result = decodePresetData(encoded.getData(), size);
        EXPECT_FALSE(result.success) << size;
        EXPECT_EQ(result.errorMessage, "Invalid ValueTree") << size;
    }
}
