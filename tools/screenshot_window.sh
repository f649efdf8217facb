#!/usr/bin/env bash
# Takes the README's picture of the window's teaching view: rasterfill held
# deep in its 4-connected fill, at twice its size with the panel beside it,
# the routines it stands in and the depth strip under the calls, and the
# origin of the fill's first pixel, clicked. Runs the built program (./lab
# build) on a virtual display of its own.
#
#   tools/screenshot_window.sh [OUTPUT.png]   (default docs/window-origin.png)
#
# Needs Xvfb, xdotool, xwd (Debian's x11-apps) and pnmtopng (netpbm).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$root/docs/window-origin.png}")
program=${RASTERCLASS_BIN:-$root/build/bin}/rasterfill

# the picture at twice its size, as on a lecture hall's screen
readonly kScale=2
# the 4-connected fill's seed, the first pixel it paints
readonly kSeedX=420 kSeedY=150
# real time the fill runs before the hold, so that its recursion is deep
readonly kFillSeconds=1
# a bound on a hang, never a margin: each wait ends at its event
readonly kHangSeconds=60

for tool in Xvfb xdotool xwd xwdtopnm pnmtopng; do
  command -v "$tool" >/dev/null || { echo "screenshot_window: needs $tool" >&2; exit 2; }
done
work=$(mktemp -d)
cleanup() {
  kill "${running:-}" "${xvfb:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until the command succeeds; fails when the run is taken for hung.
wait_for() {
  local what=$1
  shift
  for ((tries = 0; tries < kHangSeconds * 10; ++tries)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "screenshot_window: $what never came" >&2
  exit 1
}

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
wait_for "the virtual display" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

"$program" --scale "$kScale" --source-panel --keys x --trace "$work/trace" --trace-sites &
running=$!
# the 4-connected fill's putpixel, the fill under way
wait_for "the 4-connected fill" grep -q "putpixel $kSeedX $kSeedY " "$work/trace"
sleep "$kFillSeconds"
window=$(xdotool search --sync --name '^rasterfill')
xdotool key --window "$window" Pause
wait_for "the hold" sh -c "xdotool getwindowname $window | grep -q paused"
# the window's picture starts at its corner: a picture pixel is kScale of the window's
xdotool mousemove --window "$window" $((kSeedX * kScale)) $((kSeedY * kScale)) click 1
xdotool mousemove --window "$window" 0 0
# the panel redraws its rows at its next frame
sleep 0.5
xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng >"$output"
echo "screenshot_window: $output"
