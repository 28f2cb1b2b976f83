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

# Unpacks an npm package into the cache and prints the folder holding its files.
unpack_npm_package() {
    local package="$1"
    local folder_name
    folder_name="$(echo "$package" | tr '@/' '__')"
    local target="${cache_dir}/${folder_name}"
    if [[ ! -f "${target}/package/package.json" ]]; then
        local work
        work="$(mktemp -d "${cache_dir}/tmp.XXXXXX")"
        (cd "$work" && npm pack --silent "$package" >/dev/null)
        mkdir -p "$work/unpacked"
        tar -xzf "$work"/*.tgz -C "$work/unpacked"
        rm -rf "$target"
        mv "$work/unpacked" "$target"
        rm -rf "$work"
    fi
    echo "${target}/package"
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
inter_dir="$(unpack_npm_package "$inter_package")"
nunito_dir="$(unpack_npm_package "$nunito_package")"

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
