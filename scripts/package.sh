#!/usr/bin/env bash
# Does all set-up, builds the Release plug-in and varenne-probe, and packs them into
# build/packages/:
#   varenne-probe_<version>_<arch>.deb                the Debian package, installing under /usr
#   varenne-probe-<version>-linux-<machine>.tar.gz    the same files with install.sh, which
#                                                     installs them for one user or under /usr/local
# The version is the CMake project's, as the built tool reports it; packaging/changelog must
# have an entry for it. With --no-build, the Release build already in the build folder is
# packed as it is (scripts/test.sh does that after building everything).
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

case "${1:-}" in
    --no-build) ;;
    "") varenne_setup VarenneProbe_VST3 varenne-probe ;;
    *)
        echo "usage: $0 [--no-build]" >&2
        exit 2
        ;;
esac

umask 022
packaging="$VARENNE_ROOT/packaging"
packages="$VARENNE_BUILD/packages"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The installed tree, in the layout dpkg-shlibdeps and dpkg-gencontrol expect by default.
root="$work/debian/tmp"
DESTDIR="$root" cmake --install "$VARENNE_BUILD" --prefix /usr >/dev/null
tool="$root/usr/bin/varenne-probe"
module="$(find "$root/usr/lib/vst3" -type f -name '*.so')"

version="$("$tool" --version)"
version="${version#varenne-probe }"
changelog_version="$(dpkg-parsechangelog -l "$packaging/changelog" -S Version)"
if [ "$changelog_version" != "$version" ]; then
    echo "package: packaging/changelog's newest entry is $changelog_version but the project's version is $version;" \
        "add an entry for $version" >&2
    exit 1
fi
# Every file gets the changelog entry's time, so the same sources give the same packages.
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$packaging/changelog" -S Timestamp)"
export SOURCE_DATE_EPOCH

# As Debian's helpers leave binaries: symbols and notes stripped, a loadable module not
# executable, documentation compressed without names or times, root-owned (dpkg-deb below).
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$module"
strip --remove-section=.comment --remove-section=.note "$tool"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$tool"
gzip -9n "$root/usr/share/man/man1/varenne-probe.1" "$root/usr/share/doc/varenne-probe/changelog"

# Dependencies: the packages holding the shared libraries the two binaries link.
mkdir -p "$root/DEBIAN"
cp "$packaging/control" "$packaging/changelog" "$work/debian/"
(cd "$work" && dpkg-shlibdeps -Tdebian/substvars -e"${tool#"$work"/}" -e"${module#"$work"/}")
(cd "$work" && dpkg-gencontrol -pvarenne-probe -Pdebian/tmp)
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

rm -rf "$packages"
mkdir -p "$packages"
deb="$packages/varenne-probe_${version}_$(dpkg --print-architecture).deb"
dpkg-deb --root-owner-group --build "$root" "$deb" >/dev/null

# The tarball: the /usr tree as it is in the package, with the installer at its top.
name="varenne-probe-$version-linux-$(uname -m)"
tree="$work/$name"
mkdir "$tree"
cp -a "$root/usr/." "$tree/"
install -m 0755 "$packaging/install.sh" "$tree/install.sh"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" --clamp-mtime \
    -C "$work" -cf - "$name" | gzip -9n >"$packages/$name.tar.gz"

echo "== packages in $packages:"
ls -l "$packages"
