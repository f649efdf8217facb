#!/usr/bin/env bash
# One file of the page's browser tests, tests/web/NAME.test.mjs, as ctest
# runs it: run.sh NAME. It tests the site that the fixture web_site
# (site.sh) built, which also fetched the npm packages used here; exits 77,
# which ctest counts as skipped, where node, chromium or emscripten is
# missing (RASTERCLASS_SITE names a site to test as it is).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
name=${1:?say which tests: run.sh NAME runs tests/web/NAME.test.mjs}
what="web tests $name"

command -v node >/dev/null 2>&1 || skip "$what" "node is not installed"
CHROMIUM=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$CHROMIUM" ] && [ -x "$CHROMIUM" ] || skip "$what" "no chromium: install Debian's chromium or set CHROMIUM"
export CHROMIUM
[ -f "$here/node_modules/playwright-core/package.json" ] ||
  skip "$what" "playwright-core is not installed in tests/web (the web_site test fetches it)"

if [ -z "${RASTERCLASS_SITE:-}" ]; then
  command -v emcc >/dev/null 2>&1 || skip "$what" "emscripten is missing, so the browser version cannot be built"
  export RASTERCLASS_SITE=$root/build-web/site
fi
[ -f "$RASTERCLASS_SITE/index.html" ] || skip "$what" "no site in $RASTERCLASS_SITE: run ./lab web build"

exec node --test "$here/$name.test.mjs"
