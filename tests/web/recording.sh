#!/usr/bin/env bash
# The page's recording and PNG modules in Node alone (recording.test.mjs),
# as ctest runs them: exits 77, which ctest counts as skipped, where node or
# npm is missing; fetches the page's npm packages, which the modules use,
# when they are not there or the lock file changed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
kSkipped=77

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "web recording tests skipped: node and npm are not installed"
  exit $kSkipped
fi

if [ "$root/web/package-lock.json" -nt "$root/web/node_modules/.package-lock.json" ]; then
  (cd "$root/web" && npm ci --no-audit --no-fund) >&2
fi

exec node --test "$here/recording.test.mjs"
