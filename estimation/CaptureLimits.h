#pragma once

#include <array>

// Latency X and Latency Y delay their channel by at most this many samples.
inline constexpr int kMaxLatencySamples = 512;

// The longest capture the curve is estimated from, in X/Y pairs: the capture ring holds this many.
inline constexpr int kLongestCaptureSamples = 131072;

// Samples per "Capture Length" choice: "16k", "32k", "64k", "128k".
inline constexpr std::array<int, 4> captureLengthSamples { kLongestCaptureSamples / 8, kLongestCaptureSamples / 4,
                                                           kLongestCaptureSamples / 2, kLongestCaptureSamples };
