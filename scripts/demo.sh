#!/usr/bin/env bash
# Does all set-up, builds the plug-in and the varenne-probe tool, installs the plug-in into
# ~/.vst3 and loads the installed copy headlessly the way a DAW would; then measures an example
# device from its return of the probe signal with varenne-probe and prints where the curve and its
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

# A hardware measurement without a DAW: the probe signal, an example soft clip's return of it
# (recorded 4321 samples early), and the measurement that finds the delay from the probe's
# marker and judges whether the device is static.
probe="$VARENNE_BUILD/tools/varenne-probe"
demo="$VARENNE_BUILD/demo"
mkdir -p "$demo"
echo "== measuring an example device"
"$probe" signal -o "$demo/probe.wav"
"$probe" demo-recording "$demo/return.wav"
"$probe" measure "$demo/probe.wav" --output-wav "$demo/return.wav" -o "$demo/demo.tfunc" \
    --plot "$demo/demo.png" --report "$demo/report.json" | tee "$demo/measure.txt"
"$probe" info "$demo/demo.tfunc"

echo "== probe:      $demo/probe.wav (played into the device)"
echo "== return:     $demo/return.wav (what came back)"
echo "== curve:      $demo/demo.tfunc"
echo "== picture:    $demo/demo.png"
echo "== report:     $demo/report.json"
echo "== $(grep '^reproduction' "$demo/measure.txt" | sed 's/^reproduction  error/reproduction error:/')"
echo "== $(grep '^device' "$demo/measure.txt" | sed 's/^device  */device: /')"
