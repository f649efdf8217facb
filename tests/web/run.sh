#!/usr/bin/env bash
# The page's browser tests (page.test.mjs) as ctest runs them. Exits 77,
# which ctest counts as skipped, where node, chromium or emscripten is
# missing; fetches the tests' npm packages when they are not there, and
# brings the browser version up to date first, so the page tested is the
# page in the tree (RASTERCLASS_SITE names a site to test as it is).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
what="web page tests"

command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || skip "$what" "node and npm are not installed"
CHROMIUM=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$CHROMIUM" ] && [ -x "$CHROMIUM" ] || skip "$what" "no chromium: install Debian's chromium or set CHROMIUM"
export CHROMIUM

npm_packages "$here"

if [ -z "${RASTERCLASS_SITE:-}" ]; then
  if ! "$root/lab" web build >&2; then
    command -v emcc >/dev/null 2>&1 || skip "$what" "emscripten is missing, so the browser version cannot be built"
    echo "web page tests: the browser version did not build" >&2
    exit 1
  fi
  export RASTERCLASS_SITE=$root/build-web/site
fi

exec node --test "$here/page.test.mjs"
