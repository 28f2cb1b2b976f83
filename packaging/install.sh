#!/usr/bin/env bash
# Installs Varenne Probe from this unpacked tarball, without a package manager.
#
#   ./install.sh --user         for the current user, no root needed: the plug-in into ~/.vst3,
#                               varenne-probe into ~/.local/bin, its manual page into
#                               ~/.local/share/man, the copyright notice into ~/.local/share/doc
#   ./install.sh [--system]     for every user (as root), under /usr/local
#   ./install.sh --uninstall [--user | --system]
#                               removes what the same installation put in place
#
# DESTDIR, when set, is put in front of every path written or removed (for staging).
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

usage() {
    sed -n '2,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

scope=system
action=install
for arg in "$@"; do
    case "$arg" in
        --user) scope=user ;;
        --system) scope=system ;;
        --uninstall) action=uninstall ;;
        -h | --help)
            usage
            exit 0
            ;;
        *)
            echo "install.sh: unknown option '$arg'" >&2
            usage >&2
            exit 2
            ;;
    esac
done

if [ ! -d "$here/bin" ] || [ ! -d "$here/lib/vst3" ]; then
    echo "install.sh: run the install.sh of an unpacked varenne-probe tarball" >&2
    exit 1
fi
if [ "$scope" = system ] && [ -z "${DESTDIR:-}" ] && [ "$(id -u)" -ne 0 ]; then
    echo "install.sh: installing for every user needs root: sudo $0${*:+ $*}, or $0 --user" >&2
    exit 1
fi

if [ "$scope" = user ]; then
    prefix="$HOME/.local"
    vst3_dir="$HOME/.vst3"
else
    prefix="/usr/local"
    vst3_dir="/usr/local/lib/vst3"
fi
destdir="${DESTDIR:-}"

# Where a path of this tree goes: VST3 bundles into the plug-in folder, the rest under the prefix.
target_of() {
    case "$1" in
        lib/vst3/*) echo "$destdir$vst3_dir/${1#lib/vst3/}" ;;
        *) echo "$destdir$prefix/$1" ;;
    esac
}

# What is installed, as paths in this tree: folders that belong to Varenne Probe alone (the
# plug-in bundle, the documentation folder) are replaced or removed whole; single files go
# into folders shared with other programs.
owned_folders=()
single_files=()
while IFS= read -r -d '' path; do
    owned_folders+=("${path#"$here"/}")
done < <(find "$here/lib/vst3" "$here/share/doc" -mindepth 1 -maxdepth 1 -type d -print0 | sort -z)
while IFS= read -r -d '' path; do
    single_files+=("${path#"$here"/}")
done < <(find "$here/bin" "$here/share/man" -type f -print0 | sort -z)

# Copies a file or folder next to its target first and renames it into place, so that the
# target is never left half written.
put_in_place() {
    local source="$here/$1" target
    target="$(target_of "$1")"
    mkdir -p "$(dirname "$target")"
    local staged="$target.new.$$"
    rm -rf "$staged"
    cp -R "$source" "$staged"
    if [ -d "$target" ] && [ ! -L "$target" ]; then
        rm -rf "$target"
    fi
    mv -fT "$staged" "$target"
    echo "installed $target"
}

remove() {
    local target
    target="$(target_of "$1")"
    if [ -e "$target" ] || [ -L "$target" ]; then
        rm -rf "$target"
        echo "removed   $target"
    fi
}

# Names every shared library the binaries need that the dynamic linker cannot find here.
report_missing_libraries() {
    command -v ldd >/dev/null 2>&1 || return 0
    local missing
    missing="$(find "$here/bin" "$here/lib" -type f \( -perm -u+x -o -name '*.so' \) -print0 |
        xargs -0 -r ldd 2>/dev/null | awk '/=> not found/ { print $1 }' | sort -u)"
    if [ -n "$missing" ]; then
        echo "install.sh: Varenne Probe needs these libraries, which this machine does not have:" >&2
        echo "$missing" | sed 's/^/  /' >&2
        echo "install.sh: install them with your distribution's package manager." >&2
    fi
}

if [ "$action" = install ]; then
    report_missing_libraries
    for item in "${owned_folders[@]}" "${single_files[@]}"; do
        put_in_place "$item"
    done
    if [ "$scope" = user ]; then
        case ":$PATH:" in
            *":$prefix/bin:"*) ;;
            *) echo "install.sh: $prefix/bin is not in your PATH; add it to run varenne-probe by name." ;;
        esac
    fi
else
    for item in "${owned_folders[@]}" "${single_files[@]}"; do
        remove "$item"
    done
fi
