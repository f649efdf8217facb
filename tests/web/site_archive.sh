#!/usr/bin/env bash
# The site's archive as a course hosts it: ./lab web dist writes it into a
# folder of its own, it is unpacked under a host's folder and served from
# there, under its own path, by a plain static server (python3 -m
# http.server), and site_archive.test.mjs runs the page in chromium from
# that address. Exits 77, which ctest counts as skipped, where node,
# chromium, python3 or emscripten is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
what="web site archive"
kHangSeconds=60  # the longest the server may take to say where it listens: a bound on a hang

command -v node >/dev/null 2>&1 || skip "$what" "node is not installed"
command -v python3 >/dev/null 2>&1 || skip "$what" "python3 is not installed"
CHROMIUM=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$CHROMIUM" ] && [ -x "$CHROMIUM" ] || skip "$what" "no chromium: install Debian's chromium or set CHROMIUM"
export CHROMIUM
command -v emcc >/dev/null 2>&1 || skip "$what" "emscripten is missing, so the browser version cannot be built"
[ -f "$here/node_modules/playwright-core/package.json" ] ||
  skip "$what" "playwright-core is not installed in tests/web (the web_site test fetches it)"

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && "$root/lab" web dist >&2)
archives=("$work"/rasterclass-site-*.tar.gz)
[ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ] || { echo "$what: ./lab web dist wrote no archive" >&2; exit 1; }
mkdir "$work/host"
tar xzf "${archives[0]}" -C "$work/host"
name=$(basename "${archives[0]}" .tar.gz)
[ -f "$work/host/$name/index.html" ] || { echo "$what: the archive holds no $name/index.html" >&2; exit 1; }

# the server says where it listens on its first line, unbuffered
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/host" 0 >"$work/server.txt" 2>&1 &
server=$!
port=
for _ in $(seq $((kHangSeconds * 10))); do
  port=$(sed -n 's/^Serving HTTP on [^ ]* port \([0-9]*\).*/\1/p' "$work/server.txt")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "$what: the server never said where it listens: $(cat "$work/server.txt")" >&2; exit 1; }

export RASTERCLASS_SITE="$work/host/$name"
export RASTERCLASS_SITE_ADDRESS="http://127.0.0.1:$port/$name/"
node --test "$here/site_archive.test.mjs"
