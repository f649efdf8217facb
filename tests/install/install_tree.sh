#!/usr/bin/env bash
# An installation as a lab uses it: the build installed into a folder of
# its own, used from a folder outside the tree (a program, the launcher's
# run, exercise and check, the course's CI script), then moved and used
# again, since everything is found from the launcher's own place.
#   install_tree.sh BUILD SOURCES
set -euo pipefail
build=$1 sources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# no display, as on a lab's server: the launcher's run plays the demo
# headless; the check's output goes into this cache folder
unset DISPLAY WAYLAND_DISPLAY
export XDG_CACHE_HOME=$work/cache

fail() {
  echo "install_tree: $*" >&2
  exit 1
}

# Runs COMMAND... and fails unless it ends with STATUS: expect STATUS COMMAND...
expect() {
  local want=$1 status=0
  shift
  "$@" >"$work/said.txt" 2>&1 || status=$?
  [ "$status" -eq "$want" ] || { cat "$work/said.txt" >&2; fail "'$*' ended with $status, not $want"; }
}

# The snapshots of the folder FIRST against those of SECOND, by name and bytes.
same_snapshots() {
  local first=$1 second=$2 name
  [ -n "$(ls "$second"/*.png 2>/dev/null)" ] || fail "$second holds no snapshots"
  for name in "$second"/*.png; do
    cmp -s "$first/${name##*/}" "$name" || fail "$first/${name##*/} is not the build's $name"
  done
  [ "$(ls "$first"/*.png | wc -l)" -eq "$(ls "$second"/*.png | wc -l)" ] || fail "$first holds other snapshots than $second"
}

# Uses the installation in PREFIX from the new folder HERE.
use_installation() {
  local prefix=$1 here=$2
  mkdir "$here"
  cd "$here"

  expect 0 "$prefix/bin/rasterfill" --headless --keys xxx --snapshot-dir shots
  "$build/bin/rasterfill" --headless --keys xxx --snapshot-dir build-shots >/dev/null
  same_snapshots shots build-shots

  # polyfile's text.txt comes from share/, this folder having none
  expect 0 "$prefix/bin/rasterclass" run polyfile
  "$build/bin/polyfile" --headless --keys "@$sources/polyfile/demo.keys" --snapshot-dir polyfile-shots \
    "$sources/polyfile/text.txt" >/dev/null
  same_snapshots out/polyfile polyfile-shots

  expect 0 "$prefix/bin/rasterclass" exercise rasterfill-fill4 exercise
  [ -f exercise/rasterfill.cpp ] && [ -f exercise/README.md ] || fail "the exercise was not written"
  expect 1 "$prefix/bin/rasterclass" check exercise
  grep -q '^demo: differs: ' "$work/said.txt" || fail "the exercise's demo does not differ: $(cat "$work/said.txt")"
  mkdir reference
  cp "$prefix/share/rasterclass/rasterfill/rasterfill.cpp" reference/
  expect 0 "$prefix/bin/rasterclass" check rasterfill reference
  [ -d "$XDG_CACHE_HOME/rasterclass/check/reference/rasterfill" ] || fail "the check's output is not in the cache folder"

  # a course's job: a hand-in the same, one that differs
  mkdir -p hand-ins/alice hand-ins/bob
  cp reference/rasterfill.cpp hand-ins/alice/
  cp exercise/rasterfill.cpp hand-ins/bob/
  PATH="$prefix/bin:$PATH" expect 1 "$sources/docs/course-ci.sh" rasterfill hand-ins artefacts
  [ "$(grep -c '<testsuite ' artefacts/report.xml)" -eq 2 ] || fail "the JUnit report holds no suite a hand-in"
  grep -q '<failure ' artefacts/report.xml || fail "the JUnit report holds no failure"
  ls artefacts/pictures/2-bob/demo/*.diff.png >/dev/null 2>&1 || fail "bob's pictures are not among the artefacts"
  [ ! -e artefacts/pictures/1-alice ] || fail "alice's hand-in, the same, left evidence"
  [ ! -e artefacts/pictures/reference ] || fail "the reference's results were left among the artefacts"
  grep -q '(pictures/2-bob/demo/' artefacts/report.md || fail "the table does not link to bob's pictures"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
use_installation "$work/prefix" "$work/outside"
mv "$work/prefix" "$work/moved"
use_installation "$work/moved" "$work/outside-again"
echo "install_tree: installed, used, moved and used again"
