#!/usr/bin/env bash
# The programs' modules in Node without the page (node_smoke.mjs), as
# ctest runs them. Exits 77, which ctest counts as skipped, where node, the
# tests' pngjs or a built site is missing: it builds nothing, and tests the
# site that ./lab web build, or the fixture web_site that ctest runs first
# (site.sh), made. RASTERCLASS_SITE names a site to test as it is;
# RASTERCLASS_BIN the native programs it is compared with.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
what="node smoke tests"

command -v node >/dev/null 2>&1 || skip "$what" "node is not installed"
[ -f "$here/node_modules/pngjs/package.json" ] || skip "$what" "pngjs is not installed in tests/web (npm ci there, or run the web_site test)"

export RASTERCLASS_SITE=${RASTERCLASS_SITE:-$root/build-web/site}
[ -f "$RASTERCLASS_SITE/rasterfill.js" ] || skip "$what" "no site in $RASTERCLASS_SITE: run ./lab web build"

exec node --no-experimental-fetch --test "$here/node_smoke.mjs"
