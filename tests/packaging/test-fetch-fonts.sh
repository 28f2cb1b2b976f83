#!/usr/bin/env bash
# scripts/fetch-fonts.sh, when npm cannot reach its registry, stops with npm's own reason on
# one line, and leaves neither font files nor a half-filled cache behind.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

status=0
# Nothing listens on the discard port; no retries, and npm's own cache is empty.
VARENNE_FONT_CACHE="$scratch/cache" npm_config_registry="http://127.0.0.1:9/" npm_config_fetch_retries=0 \
    npm_config_cache="$scratch/npm-cache" bash "$root/scripts/fetch-fonts.sh" "$scratch/fonts" \
    >/dev/null 2>"$scratch/errors.txt" || status=$?

problems=()
[[ $status -eq 1 ]] || problems+=("exit status $status, expected 1")
[[ "$(wc -l <"$scratch/errors.txt")" -eq 1 ]] || problems+=("not one line of errors")
grep -Eq '^fetch-fonts: npm could not fetch @expo-google-fonts/[a-z]+@[0-9.]+: ECONNREFUSED: .*127\.0\.0\.1:9' \
    "$scratch/errors.txt" || problems+=("the line does not give npm's reason")
[[ -z "$(find "$scratch/fonts" "$scratch/cache" -mindepth 1)" ]] || problems+=("files left behind")

if ((${#problems[@]})); then
    echo "fetch-fonts: $(printf '%s; ' "${problems[@]}")its errors were:" >&2
    sed 's/^/    /' "$scratch/errors.txt" >&2
    exit 1
fi
echo "fetch-fonts: an unreachable registry gives npm's reason in one line"
