#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer, everything
# instrumented) in BUILD_DIR if needed, then runs each one for SECONDS_EACH seconds on a fresh
# copy of the generated seed corpus and of the inputs that once failed (fuzz/regressions).
# Fails on any crash, leak, timeout or memory blow-up; the offending inputs are kept in
# BUILD_DIR/fuzz-artifacts.
#
# usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS_EACH
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS_EACH" >&2
    exit 2
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(mkdir -p "$1" && cd "$1" && pwd)"
seconds="$2"
targets=(fuzz_preset_decode fuzz_restore_transfer_function fuzz_set_state fuzz_recording_reader)

cc="${VARENNE_FUZZ_CC:-clang-19}"
cxx="${VARENNE_FUZZ_CXX:-clang++-19}"
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"

if [ ! -f "$build_dir/build.ninja" ]; then
    extra=()
    if [ -d "$root/build-deps/fonts" ]; then
        extra+=("-DVARENNE_FONT_DIR=$root/build-deps/fonts")
    fi
    cmake -S "$root" -B "$build_dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
        -DVARENNE_FUZZ=ON -DVARENNE_BUILD_TESTS=ON -DVARENNE_BUILD_BENCHMARKS=OFF \
        "${extra[@]}"
fi
ninja -C "$build_dir" -j"${VARENNE_FUZZ_JOBS:-2}" "${targets[@]}" fuzz_make_seeds

# Runs never touch the real user folders (the processor creates its preset folder).
work="$(mktemp -d "${TMPDIR:-/tmp}/varenne-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

"$build_dir/fuzz/fuzz_make_seeds" "$work/seeds"

artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

failed=0
for target in "${targets[@]}"; do
    corpus="$work/corpus-$target"
    mkdir -p "$corpus"
    limits=(-rss_limit_mb=2048 -malloc_limit_mb=64)
    if [ "$target" = fuzz_recording_reader ]; then
        cp "$work/seeds/recordings/"* "$root/fuzz/regressions/recordings/"* "$corpus/"
        limits=(-rss_limit_mb=512 -malloc_limit_mb=64)
    else
        cp "$work/seeds/presets/"* "$root/fuzz/regressions/presets/"* "$corpus/"
    fi
    if [ "$target" = fuzz_set_state ]; then
        cp "$work/seeds/states/"* "$corpus/"
    fi

    log="$build_dir/$target.log"
    echo "== $target: ${seconds}s"
    if "$build_dir/fuzz/$target" "$corpus" \
        -max_total_time="$seconds" -timeout=10 "${limits[@]}" \
        -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" >"$log" 2>&1; then
        grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^Done " "$log" || true
    else
        failed=1
        echo "!! $target failed; log: $log" >&2
        tail -n 60 "$log" >&2
    fi
done

exit "$failed"
