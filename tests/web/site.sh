#!/usr/bin/env bash
# The browser version that the page's tests and the Node smoke tests run,
# built once for them all: ctest's fixture web_site (tests/CMakeLists.txt),
# which they require. Fetches the tests' npm packages when they are not
# there or the lock file changed, then brings the site in build-web/ up to
# date, so the page tested is the page in the tree. Exits 77, which ctest
# counts as skipped, where node or emscripten is missing, and where
# RASTERCLASS_SITE names a site to test as it is.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
what="web site build"

command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || skip "$what" "node and npm are not installed"
npm_packages "$here"

[ -z "${RASTERCLASS_SITE:-}" ] || skip "$what" "RASTERCLASS_SITE names a site to test as it is: $RASTERCLASS_SITE"
if ! "$root/lab" web build >&2; then
  command -v emcc >/dev/null 2>&1 || skip "$what" "emscripten is missing, so the browser version cannot be built"
  echo "$what: the browser version did not build" >&2
  exit 1
fi
