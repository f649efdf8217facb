#!/usr/bin/env bash
# The page's benchmark (page_pace.mjs) as ./lab bench runs it, after the
# native ones; its options are theirs (--benchmark_filter=REGEX picks rows,
# the rest it leaves alone). Where node, chromium or emscripten is missing
# it says so in a line and ends, as a benchmark that cannot run here does;
# otherwise it fetches the browser tests' npm packages (tests/web), whose
# browser driver it uses, and brings the browser version up to date first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tests/web/common.sh"

# Says why the page cannot be measured here, and ends.
not_here() {
  echo "page benchmarks skipped: $*"
  exit 0
}

command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || not_here "node and npm are not installed"
CHROMIUM=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$CHROMIUM" ] && [ -x "$CHROMIUM" ] || not_here "no chromium: install Debian's chromium or set CHROMIUM"
export CHROMIUM
command -v emcc >/dev/null 2>&1 || not_here "emscripten is missing, so the browser version cannot be built (./lab web build installs it)"

npm_packages "$root/tests/web"
"$root/lab" web build >&2
exec node "$here/page_pace.mjs" "$@"
