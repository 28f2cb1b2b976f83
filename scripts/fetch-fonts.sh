#!/usr/bin/env bash
# Puts the nine typefaces the widget kit embeds into the folder given as the first argument,
# under the file names the resource table expects. Sources: Debian's fonts-jetbrains-mono and
# the npm packages @expo-google-fonts/inter and @expo-google-fonts/nunito (static TTF files).
# Idempotent: packages are fetched into a cache once, files are copied only when they differ.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 <font-output-folder>" >&2
    exit 2
fi

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out_dir="$1"
cache_dir="${VARENNE_FONT_CACHE:-${repo_root}/build-deps/fonts-cache}"

inter_package="@expo-google-fonts/inter@0.4.2"
nunito_package="@expo-google-fonts/nunito@0.4.2"
jetbrains_deb_dir="/usr/share/fonts/truetype/jetbrains-mono"

mkdir -p "$out_dir" "$cache_dir"

ensure_debian_package() {
    local package="$1"
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        return
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends "$package" || {
        apt-get update
        apt-get install -y --no-install-recommends "$package"
    }
}

# The cache folder an npm package is unpacked into.
npm_package_dir() {
    echo "${cache_dir}/$(echo "$1" | tr '@/' '__')/package"
}

# Unpacks an npm package into the cache unless it is there already. When npm cannot fetch it
# (registry unreachable, TLS failure, no such package), stops with npm's own reason on one line.
fetch_npm_package() {
    local package="$1"
    local target
    target="$(dirname "$(npm_package_dir "$package")")"
    if [[ -f "${target}/package/package.json" ]]; then
        return
    fi
    local work
    work="$(mktemp -d "${cache_dir}/tmp.XXXXXX")"
    if ! (cd "$work" && npm pack --loglevel=error "$package" >/dev/null 2>"$work/npm-errors.txt"); then
        echo "fetch-fonts: npm could not fetch ${package}: $(npm_reason "$work/npm-errors.txt")" >&2
        rm -rf "$work"
        exit 1
    fi
    mkdir -p "$work/unpacked"
    tar -xzf "$work"/*.tgz -C "$work/unpacked"
    rm -rf "$target"
    mv "$work/unpacked" "$target"
    rm -rf "$work"
}

# npm's error log in one line: its error code and its first message, without the "npm ERR!" /
# "npm error" prefixes, the category words and the pointer to its log file.
npm_reason() {
    local lines code message
    lines="$(sed -nE 's/^npm (ERR!|error) ?((notarget|network) )?//p' "$1")"
    code="$(sed -nE 's/^code (.*)/\1/p' <<<"$lines" | head -n 1)"
    message="$(grep -vE '^(code|errno|syscall) |^$|complete log|^ *[0-9]{3} *$|^/' <<<"$lines" | head -n 1)"
    if [[ -z "$code$message" ]]; then
        message="$(grep -v '^$' "$1" | head -n 1)"
    fi
    echo "${code:+$code: }${message:-npm pack failed without a message}"
}

install_font() {
    local source="$1" name="$2"
    if [[ ! -s "$source" ]]; then
        echo "fetch-fonts: missing source font $source" >&2
        exit 1
    fi
    if ! cmp -s "$source" "${out_dir}/${name}"; then
        cp "$source" "${out_dir}/${name}"
    fi
}

ensure_debian_package fonts-jetbrains-mono
fetch_npm_package "$inter_package"
fetch_npm_package "$nunito_package"
inter_dir="$(npm_package_dir "$inter_package")"
nunito_dir="$(npm_package_dir "$nunito_package")"

install_font "${inter_dir}/400Regular/Inter_400Regular.ttf" "Inter-Regular.ttf"
install_font "${inter_dir}/500Medium/Inter_500Medium.ttf" "Inter-Medium.ttf"
install_font "${jetbrains_deb_dir}/JetBrainsMono-Regular.ttf" "JetBrainsMono-Regular.ttf"
install_font "${jetbrains_deb_dir}/JetBrainsMono-Medium.ttf" "JetBrainsMono-Medium.ttf"
install_font "${jetbrains_deb_dir}/JetBrainsMono-Bold.ttf" "JetBrainsMono-Bold.ttf"
install_font "${nunito_dir}/400Regular/Nunito_400Regular.ttf" "Nunito-Regular.ttf"
install_font "${nunito_dir}/500Medium/Nunito_500Medium.ttf" "Nunito-Medium.ttf"
install_font "${nunito_dir}/600SemiBold/Nunito_600SemiBold.ttf" "Nunito-SemiBold.ttf"
install_font "${nunito_dir}/700Bold/Nunito_700Bold.ttf" "Nunito-Bold.ttf"

echo "fetch-fonts: fonts ready in ${out_dir}"
