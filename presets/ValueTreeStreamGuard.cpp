// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/ValueTreeStreamGuard.h"

#include <cstdint>
#include <cstring>

namespace
{
// The type markers juce::var writes in front of a value.
enum VarMarker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

// Smallest encodings, used to reject counts that the remaining bytes cannot hold.
constexpr std::size_t kMinNodeBytes = 4;     // one-character name, its 0, two zero counts
constexpr std::size_t kMinPropertyBytes = 3; // one-character name, its 0, an empty value
constexpr std::size_t kMinValueBytes = 1;    // a zero size

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::uint8_t* p, const std::uint8_t* end)
{
    while (p < end)
    {
        const auto lead = *p++;
        if (lead < 0x80)
            continue;

        int continuationBytes = 0;
        std::uint32_t minimum = 0;
        std::uint32_t codePoint = 0;
        if ((lead & 0xE0) == 0xC0)
        {
            continuationBytes = 1;
            minimum = 0x80;
            codePoint = lead & 0x1Fu;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            continuationBytes = 2;
            minimum = 0x800;
            codePoint = lead & 0x0Fu;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            continuationBytes = 3;
            minimum = 0x10000;
            codePoint = lead & 0x07u;
        }
        else
        {
            return false;
        }

        if (end - p < continuationBytes)
            return false;

        for (int i = 0; i < continuationBytes; ++i)
        {
            const auto next = *p++;
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }

        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
    }
    return true;
}

class StreamWalker
{
public:
    StreamWalker(const std::uint8_t* data, std::size_t size) : position(data), remaining(size) {}

    bool walkNode(int depth)
    {
        if (depth > kMaxValueTreeDepth || !countItem() || !walkName())
            return false;

        int propertyCount = 0;
        if (!readCount(propertyCount, kMinPropertyBytes) || propertyCount > kMaxValueTreePropertiesPerNode)
            return false;

        for (int i = 0; i < propertyCount; ++i)
            if (!countItem() || !walkName() || !walkValue(depth + 1))
                return false;

        int childCount = 0;
        if (!readCount(childCount, kMinNodeBytes))
            return false;

        for (int i = 0; i < childCount; ++i)
            if (!walkNode(depth + 1))
                return false;

        return true;
    }

private:
    bool countItem() { return ++items <= kMaxValueTreeItems; }

    bool skip(std::size_t n)
    {
        if (n > remaining)
            return false;
        position += n;
        remaining -= n;
        return true;
    }

    // A compressed int as juce::InputStream::readCompressedInt reads it, refused where that
    // reader would misread it: more than four value bytes, or a value whose negation overflows.
    bool readCompressedInt(int& value)
    {
        if (remaining < 1)
            return false;

        const auto sizeByte = *position;
        const auto byteCount = static_cast<std::size_t>(sizeByte & 0x7f);
        if (byteCount > 4 || !skip(1) || byteCount > remaining)
            return false;

        std::uint32_t magnitude = 0;
        for (std::size_t i = 0; i < byteCount; ++i)
            magnitude |= static_cast<std::uint32_t>(position[i]) << (8 * i);
        skip(byteCount);

        if (magnitude > 0x7fffffffu)
            return false;

        value = (sizeByte & 0x80) != 0 ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
        return true;
    }

    // A count of elements that each take at least minBytesEach of the remaining bytes.
    bool readCount(int& count, std::size_t minBytesEach)
    {
        return readCompressedInt(count) && count >= 0 && static_cast<std::size_t>(count) <= remaining / minBytesEach;
    }

    // A non-empty name ending in 0 and holding valid UTF-8, so the reader's juce::String
    // comes out non-empty and usable as an identifier.
    bool walkName()
    {
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(position, 0, remaining));
        if (end == nullptr || end == position || !isValidUtf8(position, end))
            return false;

        return skip(static_cast<std::size_t>(end - position) + 1);
    }

    bool walkValue(int depth)
    {
        if (depth > kMaxValueTreeDepth)
            return false;

        int size = 0;
        if (!readCompressedInt(size) || size < 0 || static_cast<std::size_t>(size) > remaining)
            return false;
        if (size == 0)
            return true;

        const auto marker = *position;
        const auto contentBytes = static_cast<std::size_t>(size) - 1;
        skip(1);

        switch (marker)
        {
        case markerInt:
            return contentBytes == 4 && skip(contentBytes);
        case markerInt64:
        case markerDouble:
            return contentBytes == 8 && skip(contentBytes);
        case markerBoolTrue:
        case markerBoolFalse:
            return contentBytes == 0;
        case markerArray:
            return walkArray(contentBytes, depth);
        case markerBinary:
            // An empty block holds no memory, and JUCE compares two of them with memcmp on a
            // null pointer (a property set twice does): none is ever written.
            return contentBytes > 0 && skip(contentBytes);
        default: // strings and unknown markers are read or skipped by size
            return skip(contentBytes);
        }
    }

    // The reader ignores an array's size and reads its elements one by one, so the elements
    // must fill the announced size exactly.
    bool walkArray(std::size_t contentBytes, int depth)
    {
        const auto remainingAfter = remaining - contentBytes;
        int elementCount = 0;
        if (!readCount(elementCount, kMinValueBytes))
            return false;

        for (int i = 0; i < elementCount; ++i)
            if (!countItem() || !walkValue(depth + 1))
                return false;

        return remaining == remainingAfter;
    }

    const std::uint8_t* position;
    std::size_t remaining;
    int items = 0;
};
} // namespace

bool isWellFormedValueTreeStream(const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    StreamWalker walker(static_cast<const std::uint8_t*>(data), size);
    return walker.walkNode(0);
}

juce::ValueTree readValueTreeSafely(const void* data, std::size_t size)
{
    if (!isWellFormedValueTreeStream(data, size))
        return {};

    return juce::ValueTree::readFromData(data, size);
}
