# What the page's test scripts share, sourced by each: where they stand,
# how a test that cannot run here says so, and the npm packages they use.
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
kSkipped=77  # ctest counts this exit code as skipped

# Ends the script as skipped: skip WHAT WHY..., e.g. skip "web page tests" "no chromium".
skip() {
  echo "$1 skipped: ${*:2}"
  exit $kSkipped
}

# The npm packages of FOLDER as its lock file pins them, again whenever it changed.
npm_packages() {
  if [ "$1/package-lock.json" -nt "$1/node_modules/.package-lock.json" ]; then
    (cd "$1" && npm ci --no-audit --no-fund) >&2
  fi
}
