// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetCodec.h"

#include "presets/ValueTreeStreamGuard.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// These names are part of the file format: encoder and decoder share them, and changing one makes
// existing presets unreadable.
const juce::Identifier presetType { "Preset" };
const juce::Identifier formatVersionId { "formatVersion" };
const juce::Identifier metadataType { "metadata" };
const juce::Identifier nameId { "name" };
const juce::Identifier authorId { "author" };
const juce::Identifier artistId { "artist" };
const juce::Identifier tagsId { "tags" };
const juce::Identifier transferFunctionType { "transferFunction" };
const juce::Identifier tableSizeId { "tableSize" };
const juce::Identifier baseLayerType { "baseLayer" };
const juce::Identifier compressionId { "compression" };
const juce::Identifier dataId { "data" };

constexpr std::size_t kBytesPerValue = sizeof(std::uint64_t);
constexpr std::size_t kPayloadBytes = static_cast<std::size_t>(kPresetTableSize) * kBytesPerValue;

// Any payload of up to this many bytes still holds exactly kPresetTableSize whole values.
constexpr std::size_t kLargestValidPayload = kPayloadBytes + kBytesPerValue - 1;

// Sets only how many reads the inflation takes, not its result.
constexpr int kInflateChunkBytes = 8192;

// Sets nothing but the message, so the table of a failed decode stays empty.
PresetDecodeResult decodeFailure(const juce::String& message)
{
    PresetDecodeResult result;
    result.errorMessage = message;
    return result;
}

// Inflates a zlib stream, keeping at most limit bytes: the read stops at the end of the
// stream, on an error, or once the limit is reached.
juce::MemoryBlock inflateZlib(const juce::MemoryBlock& compressed, std::size_t limit)
{
    // The source refers to the compressed block without copying it, and the inflater holds a plain
    // pointer to the source. Both must outlive the inflater, which the order of declaration
    // ensures.
    juce::MemoryInputStream source(compressed, false);
    juce::GZIPDecompressorInputStream inflater(&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

    juce::MemoryOutputStream payload;
    char chunk[kInflateChunkBytes];

    while (payload.getDataSize() < limit && !inflater.isExhausted())
    {
        // The last read is cut to the room that is left. With 16384 values the limit passed in is
        // 131080, so after 16 full chunks of 8192 bytes only 8 more are requested.
        const auto wanted = static_cast<int>(juce::jmin<std::size_t>(sizeof(chunk), limit - payload.getDataSize()));
        const auto got = inflater.read(chunk, wanted);

        // A damaged or truncated stream ends here. What was inflated so far is still returned, and
        // the caller's value count rejects it if it is too short.
        if (got < 1)
            break;

        payload.write(chunk, static_cast<std::size_t>(got));
    }

    return payload.getMemoryBlock();
}

int clampToInt(juce::int64 value)
{
    return static_cast<int>(
        juce::jlimit<juce::int64>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value));
}

// Leading integer of a text as juce::String::getIntValue reads it, saturating instead of wrapping.
int parseLeadingInt(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    // Only one sign is accepted and parsing stops at the first non-digit: "-12abc" gives -12, and
    // text without leading digits gives 0.
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 magnitude = 0;
    // Capping at 2^32 on every step keeps the multiplication within 64 bits however long the text
    // is, while staying beyond the int range. "99999999999" therefore ends at the cap and is
    // clamped to 2147483647.
    for (; p.isDigit(); ++p)
        magnitude = juce::jmin<juce::int64>(magnitude * 10 + (*p - '0'), juce::int64(1) << 32);

    return clampToInt(negative ? -magnitude : magnitude);
}

// The property comes from file data and can hold any var type, so each one is converted without
// overflow. Types not handled here, such as binary data, give 0.
int toIntSafely(const juce::var& value)
{
    if (value.isInt() || value.isBool())
        return static_cast<int>(value);
    if (value.isInt64())
        return clampToInt(static_cast<juce::int64>(value));
    if (value.isDouble())
    {
        const double d = value;
        // Converting a double outside the int range is undefined behaviour. The open bounds lie
        // one beyond each limit, so 2147483647.5 still truncates to 2147483647 while 2147483648.0
        // gives 0. NaN fails both comparisons and gives 0 too.
        const bool inRange = d > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
                             d < static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
        return inRange ? static_cast<int>(d) : 0;
    }
    if (value.isString())
        return parseLeadingInt(value.toString());
    return 0;
}

// Copies the bits instead of converting a number, so NaN and -0.0 come through unchanged, and
// bytes needs no particular alignment.
double readLittleEndianDouble(const char* bytes)
{
    const auto bits = juce::ByteOrder::littleEndianInt64(bytes);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
} // namespace

// A tree without the property reads as version 0.
int readPresetFormatVersion(const juce::ValueTree& tree)
{
    return toIntSafely(tree.getProperty(formatVersionId, 0));
}

// A table of the wrong length is refused before anything is written, so fileData is filled only on
// success. Otherwise the tree is built as a root holding metadata and transferFunction, with the
// compressed values in the baseLayer below the latter.
PresetEncodeResult encodePreset(const std::vector<double>& table, const juce::String& artistName)
{
    PresetEncodeResult result;

    if (table.size() != static_cast<std::size_t>(kPresetTableSize))
    {
        result.errorMessage = "Base layer size mismatch: expected " + juce::String(kPresetTableSize) + ", got " +
                              juce::String(static_cast<juce::int64>(table.size()));
        return result;
    }

    juce::ValueTree root(presetType);
    root.setProperty(formatVersionId, kPresetFormatVersion, nullptr);

    juce::ValueTree metadata(metadataType);
    metadata.setProperty(nameId, juce::String(), nullptr);
    metadata.setProperty(authorId, "Solvane", nullptr);
    metadata.setProperty(artistId, artistName, nullptr);
    metadata.setProperty(tagsId, juce::String(), nullptr);
    root.appendChild(metadata, nullptr);

    juce::ValueTree transferFunction(transferFunctionType);
    transferFunction.setProperty(tableSizeId, kPresetTableSize, nullptr);

    juce::MemoryOutputStream raw(kPayloadBytes);
    for (const auto value : table)
        raw.writeDouble(value); // always little-endian

    juce::MemoryOutputStream compressed;
    {
        // With no window bits given, the compressor writes the zlib format that inflateZlib
        // expects.
        juce::GZIPCompressorOutputStream deflater(compressed, 9);
        deflater.write(raw.getData(), raw.getDataSize());
        // Flushing this kind of stream also finishes it, so everything must be written before this
        // call.
        deflater.flush();
    }

    juce::ValueTree baseLayer(baseLayerType);
    baseLayer.setProperty(compressionId, "zlib", nullptr);
    baseLayer.setProperty(dataId, juce::MemoryBlock(compressed.getData(), compressed.getDataSize()), nullptr);
    transferFunction.appendChild(baseLayer, nullptr);
    root.appendChild(transferFunction, nullptr);

    {
        // The stream trims fileData to the bytes written when it is destroyed, so this scope has
        // to close before the result is returned.
        juce::MemoryOutputStream out(result.fileData, false);
        root.writeToStream(out);
    }

    result.success = true;
    return result;
}

// Checks run from the root inwards, and the first one that fails decides the message. The payload
// is not touched until the type, version and structure have been accepted.
PresetDecodeResult decodePreset(const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return decodeFailure("Invalid ValueTree");

    if (!tree.hasType(presetType))
        return decodeFailure("ValueTree is not a Preset type");

    const int version = readPresetFormatVersion(tree);
    if (version != kPresetFormatVersion)
        return decodeFailure("Unsupported format version: " + juce::String(version) + " (expected " +
                             juce::String(kPresetFormatVersion) + ")");

    const auto transferFunction = tree.getChildWithName(transferFunctionType);
    if (!transferFunction.isValid())
        return decodeFailure("Missing transferFunction element");

    const auto baseLayer = transferFunction.getChildWithName(baseLayerType);
    if (!baseLayer.isValid() || !baseLayer.hasProperty(dataId))
        return decodeFailure("Missing or invalid baseLayer element");

    // A preset without the property is read as uncompressed.
    const auto compression = baseLayer.getProperty(compressionId, "none").toString();

    // The pointer is null when the property holds another type, such as text. Otherwise it points
    // into the tree's own data, so the property must not change while block is in use.
    const auto* block = baseLayer.getProperty(dataId).getBinaryData();
    if (block == nullptr)
        return decodeFailure("Failed to extract binary data from baseLayer");

    if (compression != "zlib" && compression != "none")
        return decodeFailure("Unsupported compression type: " + compression);

    // Built, never copy-assigned: JUCE's copy assignment hands an empty block's null data
    // pointer to memcpy.
    const auto payload = compression == "zlib" ? inflateZlib(*block, kLargestValidPayload + 1)
                                               : juce::MemoryBlock(block->getData(), block->getSize());

    // The division drops a partial last value: with 16384 values expected, 131073 bytes pass. An
    // overlong zlib stream is cut at 131080 bytes, which count as 16385 values and fail, so it
    // need not be inflated to its end.
    const auto valueCount = payload.getSize() / kBytesPerValue;
    if (valueCount != static_cast<std::size_t>(kPresetTableSize))
        return decodeFailure("Table size mismatch: expected " + juce::String(kPresetTableSize) + ", got " +
                             juce::String(static_cast<juce::int64>(valueCount)));

    PresetDecodeResult result;
    result.decodedTable.resize(static_cast<std::size_t>(kPresetTableSize));
    const auto* bytes = static_cast<const char*>(payload.getData());
    for (std::size_t i = 0; i < result.decodedTable.size(); ++i)
        result.decodedTable[i] = readLittleEndianDouble(bytes + i * kBytesPerValue);

    result.success = true;
    return result;
}

PresetDecodeResult decodePresetData(const void* data, std::size_t size)
{
    // If the reader yields an invalid tree, the first check in decodePreset turns it into an
    // ordinary failure.
    return decodePreset(readValueTreeSafely(data, size));
}
