#pragma once

// Latency X and Latency Y delay their channel by at most this many samples.
inline constexpr int kMaxLatencySamples = 512;

// The longest capture the curve is estimated from, in X/Y pairs: the capture ring holds this many.
inline constexpr int kLongestCaptureSamples = 131072;
