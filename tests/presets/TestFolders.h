// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestHome.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// A fresh temporary folder per test, removed afterwards; inside this process's own home, so
// parallel test processes never pick the same one.
class TemporaryFolderTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.createDirectory().wasOk()); }
    void TearDown() override
    {
        root.setReadOnly(false, true);
        root.deleteRecursively();
    }

    const juce::File root = testHome().getNonexistentChildFile("presets-test", "");
};

inline juce::MemoryBlock bytesOf(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

inline juce::MemoryBlock contentsOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}
