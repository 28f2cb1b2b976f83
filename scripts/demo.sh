#!/usr/bin/env bash
# Does all set-up, builds the plug-in, installs it into ~/.vst3 and loads the installed copy
# headlessly the way a DAW would, printing what the host sees.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

varenne_setup VarenneProbe_VST3 plugin-smoke-check

bundle="$(find "$VARENNE_BUILD/VarenneProbe_artefacts" -maxdepth 3 -type d -name 'Varenne Probe.vst3' | head -n 1)"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Varenne Probe.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "== installed $HOME/.vst3/Varenne Probe.vst3"

"$VARENNE_BUILD/tools/plugin-smoke-check" "$HOME/.vst3/Varenne Probe.vst3"
