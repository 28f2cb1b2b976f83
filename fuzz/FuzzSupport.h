// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/PluginAudioProcessor.h"

#include <cstddef>
#include <cstdint>

// The entry points libFuzzer calls.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Initialises JUCE on the calling thread (which becomes the message thread) and creates one
// processor for the whole run; neither is ever destroyed, so nothing they own reads as a leak.
PluginAudioProcessor& fuzzProcessor();

// Delivers every message already posted (timer callbacks, table-changed notifications), so
// that nothing queues up across inputs.
void dispatchPendingMessages();

// Aborts with a message; libFuzzer reports it as a crash with the input that caused it.
[[noreturn]] void fuzzFailure(const char* what);
