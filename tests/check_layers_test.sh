#!/usr/bin/env bash
# What tools/check_layers.sh reports, on small platforms of its own: one
# that keeps to its layers, then the same with one of each fault it finds.
# Usage: check_layers_test.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
check=$here/../tools/check_layers.sh
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
failures=0

# Writes the fixture's file PATH, a line an argument after it.
put() {
  mkdir -p "$(dirname "$fixture/$1")"
  printf '%s\n' "${@:2}" >"$fixture/$1"
}

# Runs the check on the fixture and compares its exit code and its output
# with CODE and the lines after it.
expect() {
  local code=0 want=$1
  shift
  "$check" "$fixture" >"$fixture.out" 2>&1 || code=$?
  if [ "$code" != "$want" ] || ! diff <(printf '%s\n' "$@") "$fixture.out"; then
    echo "FAILED: exit code $code (expected $want), the output above differs from what was expected"
    failures=$((failures + 1))
  fi
  rm -f "$fixture.out"
}

put layers.txt '# three layers' '0 basics: keys' '1 parts: parts/' '2 top: top'
put keys.h '#pragma once'
put parts/clock.h '#pragma once' '#include "keys.h"'
put top.cpp '#include <vector>' '#include "parts/clock.h"' '#include "program_list.h"'
expect 0 "the platform's 3 modules keep to their layers"

# a part that reaches up to the top, which includes it: up a layer and a circle
put parts/clock.cpp '#include "parts/clock.h"' '#include "top.h"'
put top.h '#include "parts/clock.h"'
put stray.h '#pragma once'
put layers.txt '0 basics: keys gone' '1 parts: parts/' '2 top: top'
expect 1 \
  'stray: no layer holds it (platform/layers.txt)' \
  'platform/layers.txt names gone, and no file is that module' \
  'parts/clock.cpp: #include "top.h": parts/clock (layer 1, parts) includes top (layer 2, top), a higher layer' \
  'a circle of includes: parts/clock -> top -> parts/clock'

[ "$failures" -eq 0 ]
