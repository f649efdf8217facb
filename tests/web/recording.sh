#!/usr/bin/env bash
# The page's recording and PNG modules in Node alone (recording.test.mjs),
# as ctest runs them: exits 77, which ctest counts as skipped, where node or
# npm is missing; fetches the page's npm packages, which the modules use,
# when they are not there or the lock file changed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 ||
  skip "web recording tests" "node and npm are not installed"

npm_packages "$root/web"

exec node --test "$here/recording.test.mjs"
