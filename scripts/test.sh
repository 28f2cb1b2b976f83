#!/usr/bin/env bash
# Does all set-up, builds everything and runs every test: the capture ring under
# ThreadSanitizer, the estimation and analysis libraries under AddressSanitizer and UBSan, the
# fuzz targets for a bounded time, the processor, window and file-handling tests under
# AddressSanitizer and LeakSanitizer, the release packages (built from the release build,
# checked with lintian, installed into scratch folders), and last the release build's whole
# test suite.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

varenne_setup all

echo "== capture ring under ThreadSanitizer"
tsan="$VARENNE_ROOT/build-tsan"
cmake -S "$VARENNE_ROOT" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARENNE_WITH_JUCE=OFF \
    -DVARENNE_BUILD_BENCHMARKS=OFF -DVARENNE_SANITIZER=thread >/dev/null
ninja -C "$tsan" -j"$(nproc)" test_capture
TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$tsan/tests/processor/test_capture" --gtest_filter="CaptureRingBuffer.*:PairHistory.*"

echo "== estimation and analysis libraries and capture under AddressSanitizer and UBSan"
asan="$VARENNE_ROOT/build-asan"
cmake -S "$VARENNE_ROOT" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARENNE_WITH_JUCE=OFF \
    -DVARENNE_BUILD_BENCHMARKS=OFF -DVARENNE_SANITIZER=address >/dev/null
ninja -C "$asan" -j"$(nproc)"
ctest --test-dir "$asan" --output-on-failure -j"$(nproc)"

echo "== fuzzing (AddressSanitizer, UBSan)"
fuzz="$VARENNE_ROOT/build-fuzz"
bash "$VARENNE_ROOT/scripts/run-fuzzers.sh" "$fuzz" 20

echo "== processor, plug-in window and the tool's file handling under AddressSanitizer, UBSan and LeakSanitizer"
# The fuzz build has JUCE and the plug-in instrumented already: reuse it.
ninja -C "$fuzz" -j"$(nproc)" test_processor test_editor test_tools
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
"$fuzz/tests/processor/test_processor" --gtest_brief=1
"$fuzz/tests/editor/test_editor" --gtest_brief=1
"$fuzz/tests/tools/test_tools" --gtest_brief=1 \
    --gtest_filter='ErrorPaths*:*HostileFiles*:CommandLineText*:RecordingReading*:AudioFormats*'
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== packages"
bash "$VARENNE_ROOT/tests/packaging/test-fetch-fonts.sh"
bash "$VARENNE_ROOT/scripts/package.sh" --no-build
bash "$VARENNE_ROOT/tests/packaging/test-packages.sh" "$VARENNE_BUILD"

# Last, so that the run ends with ctest's summary. The window tests that open a real
# plug-in window get a virtual X display.
echo "== test suite"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$VARENNE_BUILD" --output-on-failure -j"$(nproc)"
