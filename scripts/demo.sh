#!/usr/bin/env bash
# Does all set-up, builds the plug-in and the varenne-probe tool, installs the plug-in into
# ~/.vst3 and loads the installed copy headlessly the way a DAW would; then measures an example
# device from a generated recording with varenne-probe and prints where the curve and its
# picture are and how well the curve reproduces the device.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

varenne_setup VarenneProbe_VST3 plugin-smoke-check varenne-probe

bundle="$(find "$VARENNE_BUILD/VarenneProbe_artefacts" -maxdepth 3 -type d -name 'Varenne Probe.vst3' | head -n 1)"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Varenne Probe.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "== installed $HOME/.vst3/Varenne Probe.vst3"

"$VARENNE_BUILD/tools/plugin-smoke-check" "$HOME/.vst3/Varenne Probe.vst3"

# A measurement without a DAW: an example soft clip with a little asymmetry, driven by a slow
# level sweep and a 0 dB sine, measured by the same engine the plug-in runs.
probe="$VARENNE_BUILD/tools/varenne-probe"
demo="$VARENNE_BUILD/demo"
mkdir -p "$demo"
echo "== measuring an example device"
"$probe" demo-recording "$demo/demo.wav"
"$probe" measure "$demo/demo.wav" -o "$demo/demo.tfunc" --plot "$demo/demo.png" | tee "$demo/measure.txt"
"$probe" info "$demo/demo.tfunc"

echo "== recording:  $demo/demo.wav (channel 0 = device input X, channel 1 = device output Y)"
echo "== curve:      $demo/demo.tfunc"
echo "== picture:    $demo/demo.png"
echo "== $(grep '^reproduction' "$demo/measure.txt" | sed 's/^reproduction  error/reproduction error:/')"
