#!/usr/bin/env bash
# Checks the packages that scripts/package.sh wrote into BUILD/packages: the .deb's files and
# fields, lintian, the .deb unpacked into a scratch root (its varenne-probe measures a generated
# recording, its plug-in loads in a host), the tarball's files, install.sh for one user and
# system-wide (under DESTDIR) and its --uninstall, and its report of missing libraries.
#
#   bash tests/packaging/test-packages.sh BUILD
#
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 BUILD" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
packages="$build/packages"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The files the package installs, as the layout promises them.
package_files=(
    "usr/bin/varenne-probe"
    "usr/lib/vst3/Varenne Probe.vst3/Contents/x86_64-linux/Varenne Probe.so"
    "usr/share/doc/varenne-probe/changelog.gz"
    "usr/share/doc/varenne-probe/copyright"
    "usr/share/man/man1/varenne-probe.1.gz"
)

fail() {
    echo "    $*" >&2
    return 1
}

# Compares two newline-separated lists and shows the difference.
expect_same_lists() {
    local what="$1" expected="$2" actual="$3"
    if [[ "$expected" != "$actual" ]]; then
        echo "    $what differs (- expected, + actual):" >&2
        diff <(echo "$expected") <(echo "$actual") | sed -n 's/^\([<>]\)/    \1/p' | tr '<>' '-+' >&2
        return 1
    fi
}

only_file() {
    local matches=("$packages"/$1)
    [[ ${#matches[@]} -eq 1 && -f "${matches[0]}" ]] || fail "expected one $1 in $packages, found: ${matches[*]}"
    echo "${matches[0]}"
}

deb="$(only_file 'varenne-probe_*_amd64.deb')"
tarball="$(only_file 'varenne-probe-*-linux-x86_64.tar.gz')"
version="$(dpkg-deb -f "$deb" Version)"
expected_files="$(printf '%s\n' "${package_files[@]}")"

test_deb_holds_the_layout() {
    local listing
    listing="$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --quoting-style=literal)"
    expect_same_lists "the .deb's files" "$expected_files" \
        "$(grep '^-' <<<"$listing" | sed -E 's|^([^ ]+ +){5}\./||' | sort)"
    # Root owns everything; only the tool is executable; folders are 0755.
    [[ "$(awk '{ print $2 }' <<<"$listing" | sort -u)" == "root/root" ]] || fail "files not owned by root/root"
    expect_same_lists "executable files" "usr/bin/varenne-probe" \
        "$(grep '^-..x' <<<"$listing" | sed -E 's|^([^ ]+ +){5}\./||')"
    [[ -z "$(grep '^d' <<<"$listing" | grep -v '^drwxr-xr-x')" ]] || fail "a folder is not 0755"
    [[ "$(basename "$deb")" == "varenne-probe_${version}_amd64.deb" ]] || fail "$deb is not named for version $version"
}

test_deb_depends_on_the_linked_libraries() {
    local depends
    depends="$(dpkg-deb -f "$deb" Depends)"
    # The libraries both binaries link (computed by dpkg-shlibdeps, so each comes with a version).
    for package in libc6 libstdc++6 libfreetype6 libpng16-16 libflac12 libasound2; do
        [[ ", $depends" == *", $package (>= "* ]] || fail "Depends lacks $package: $depends"
    done
    # capture's own JACK client links libjack, which either JACK server's library provides.
    [[ ", $depends" == *", libjack-jackd2-0 (>= "*" | libjack-0.125"* ]] || fail "Depends lacks libjack: $depends"
}

test_lintian_finds_no_errors() {
    local report status=0
    report="$(lintian --fail-on error --display-info --display-experimental --pedantic --tag-display-limit 0 "$deb" 2>&1)" || status=$?
    [[ -z "$report" ]] || sed 's/^/    lintian: /' <<<"$report"
    [[ $status -eq 0 ]] || fail "lintian reports errors"
}

test_deb_runs_from_a_scratch_root() {
    local root="$scratch/root" work="$scratch/measure"
    dpkg -x "$deb" "$root"
    mkdir -p "$work/home"
    local tool="$root/usr/bin/varenne-probe"
    # Only system libraries: nothing from the build tree, no LD_LIBRARY_PATH.
    [[ "$(env -u LD_LIBRARY_PATH "$tool" --version)" == "varenne-probe $version" ]] ||
        fail "the installed tool does not report version $version"
    # The hardware routine: the probe signal, the example device's return of it, the measurement.
    env -u LD_LIBRARY_PATH HOME="$work/home" "$tool" signal -o "$work/probe.wav" >/dev/null
    env -u LD_LIBRARY_PATH HOME="$work/home" "$tool" demo-recording "$work/return.wav" >/dev/null
    local report
    report="$(env -u LD_LIBRARY_PATH HOME="$work/home" "$tool" measure "$work/probe.wav" \
        --output-wav "$work/return.wav" -o "$work/demo.tfunc")"
    # The example device is a smooth static curve: its clone reproduces it to well below -30 dB.
    local error_db
    error_db="$(sed -nE 's/^reproduction +error (-?[0-9.]+) dB.*/\1/p' <<<"$report")"
    [[ -n "$error_db" ]] || fail "measure printed no reproduction error: $report"
    grep -q '^device        static$' <<<"$report" || fail "the example device was not found static: $report"
    awk -v e="$error_db" 'BEGIN { exit !(e < -30) }' || fail "reproduction error $error_db dB"
    env -u LD_LIBRARY_PATH HOME="$work/home" "$tool" info "$work/demo.tfunc" | grep -q '^format version  3$' ||
        fail "info cannot read the measured curve"
    # The audio back-ends load: with no JACK server by that name the list says so.
    env -u LD_LIBRARY_PATH HOME="$work/home" JACK_DEFAULT_SERVER=varenne-package-test JACK_NO_START_SERVER=1 \
        "$tool" devices --api jack | grep -q '^  no server running (server "varenne-package-test")' ||
        fail "devices does not say that no JACK server runs"

    local loaded
    loaded="$("$build/tools/plugin-smoke-check" "$root/usr/lib/vst3/Varenne Probe.vst3")"
    grep -q "^version   $version\$" <<<"$loaded" || fail "the installed plug-in does not report $version: $loaded"
}

unpack_tarball() {
    tar -xzf "$tarball" -C "$scratch"
    echo "$scratch/varenne-probe-$version-linux-x86_64"
}

test_tarball_holds_the_same_files() {
    local tree listing
    listing="$(tar -tzf "$tarball" | grep -v '/$' | sort)"
    local expected
    expected="$( (echo install.sh && sed 's|^usr/||' <<<"$expected_files") | sort |
        sed "s|^|varenne-probe-$version-linux-x86_64/|")"
    expect_same_lists "the tarball's files" "$expected" "$listing"
    tree="$(unpack_tarball)"
    dpkg -x "$deb" "$scratch/deb"
    for file in "${package_files[@]}"; do
        cmp -s "$scratch/deb/$file" "$tree/${file#usr/}" || fail "$file differs between the .deb and the tarball"
    done
}

# Runs install.sh and checks that exactly the given files (relative to base) appeared, equal to
# the tarball's, then uninstalls and checks that none is left.
install_and_uninstall() {
    local base="$1" scope="$2" targets="$3"
    shift 3
    local tree="$scratch/tree"
    [[ -d "$tree" ]] || cp -a "$(unpack_tarball)" "$tree"
    local errors="$scratch/install-errors.txt"
    # Twice: an installation over an existing one replaces it.
    "$@" bash "$tree/install.sh" "$scope" >/dev/null 2>"$errors"
    "$@" bash "$tree/install.sh" "$scope" >/dev/null 2>"$errors"
    [[ ! -s "$errors" ]] || fail "install.sh $scope complained: $(cat "$errors")"
    expect_same_lists "files installed with $scope" "$(sort <<<"$targets")" "$(cd "$base" && find . -type f | sed 's|^\./||' | sort)"
    local i=0 target
    while IFS= read -r target; do
        local source="${package_files[$i]#usr/}"
        cmp -s "$tree/$source" "$base/$target" || fail "$target is not the tarball's $source"
        i=$((i + 1))
    done <<<"$targets"

    "$@" bash "$tree/install.sh" --uninstall "$scope" >/dev/null
    local left
    left="$(cd "$base" && find . -type f -o -iname '*varenne*')"
    [[ -z "$left" ]] || fail "left after --uninstall: $left"
}

test_user_install_and_uninstall() {
    local home="$scratch/home"
    mkdir -p "$home"
    # Listed in the order of package_files.
    install_and_uninstall "$home" --user "$(printf '%s\n' \
        ".local/bin/varenne-probe" \
        ".vst3/Varenne Probe.vst3/Contents/x86_64-linux/Varenne Probe.so" \
        ".local/share/doc/varenne-probe/changelog.gz" \
        ".local/share/doc/varenne-probe/copyright" \
        ".local/share/man/man1/varenne-probe.1.gz")" \
        env HOME="$home" PATH="$home/.local/bin:$PATH"
}

test_system_install_and_uninstall() {
    local stage="$scratch/stage"
    mkdir -p "$stage"
    install_and_uninstall "$stage" --system "$(printf '%s\n' \
        "usr/local/bin/varenne-probe" \
        "usr/local/lib/vst3/Varenne Probe.vst3/Contents/x86_64-linux/Varenne Probe.so" \
        "usr/local/share/doc/varenne-probe/changelog.gz" \
        "usr/local/share/doc/varenne-probe/copyright" \
        "usr/local/share/man/man1/varenne-probe.1.gz")" \
        env DESTDIR="$stage"
}

test_install_lists_missing_libraries() {
    # A stand-in for the tool that links a library this machine does not have.
    local tree="$scratch/tree-missing" home="$scratch/home-missing"
    cp -a "$(unpack_tarball)" "$tree"
    mkdir -p "$home" "$scratch/lib"
    echo 'int varenne_missing(void) { return 0; }' |
        gcc -shared -fPIC -x c - -o "$scratch/lib/libvarennemissing.so"
    echo 'int varenne_missing(void); int main(void) { return varenne_missing(); }' |
        gcc -x c - -o "$tree/bin/varenne-probe" -L"$scratch/lib" -lvarennemissing
    rm "$scratch/lib/libvarennemissing.so"
    local errors
    errors="$(HOME="$home" bash "$tree/install.sh" --user 2>&1 >/dev/null)"
    grep -q '^  libvarennemissing\.so$' <<<"$errors" || fail "the missing library is not listed: $errors"
}

tests=(
    test_deb_holds_the_layout
    test_deb_depends_on_the_linked_libraries
    test_lintian_finds_no_errors
    test_deb_runs_from_a_scratch_root
    test_tarball_holds_the_same_files
    test_user_install_and_uninstall
    test_system_install_and_uninstall
    test_install_lists_missing_libraries
)
failed=()
for t in "${tests[@]}"; do
    set +e
    (set -e && "$t")
    status=$?
    set -e
    if [[ $status -eq 0 ]]; then
        echo "passed  $t"
    else
        echo "FAILED  $t"
        failed+=("$t")
    fi
done
if ((${#failed[@]})); then
    echo "packages: ${#failed[@]} of ${#tests[@]} checks failed: ${failed[*]}" >&2
    exit 1
fi
echo "packages: all ${#tests[@]} checks passed"
