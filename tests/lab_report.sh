#!/usr/bin/env bash
# What './lab' prints of a test run and of a build, on fixtures: a small
# ctest project whose tests pass, fail and are skipped in each way the
# suite's are, run with the options './lab test' gives ctest, and canned
# ninja output. Usage: lab_report.sh CMAKE CTEST
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
cmake=$1 ctest=$2
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
failures=0

# Reports a failed check and the text it looked at.
fail() {
  echo "FAILED: $1"
  echo "--- in:"
  cat "$2"
  failures=$((failures + 1))
}

# Checks that FILE holds LINE as a whole line.
expect_line() {
  grep -qxF -- "$2" "$1" || fail "no line '$2'" "$1"
}

# Checks that a whole line of FILE matches the basic regular expression RE.
expect_match() {
  grep -qx -- "$2" "$1" || fail "no line matching '$2'" "$1"
}

# Checks that FILE has no line containing TEXT.
expect_no() {
  if grep -qF -- "$2" "$1"; then fail "unexpected '$2'" "$1"; fi
}

# The fixture's tests, one case each of case.sh.
cat >"$fixture/case.sh" <<'CASE'
case "$1" in
  passes) echo "output of a passing test" ;;
  fails) printf 'first line of the failure\n\n<tag> & "quoted"\nlast line\n'; exit 1 ;;
  script-skip) echo "preparing"; echo "page tests skipped: no browser here"; exit 77 ;;
  gtest-skip)
    echo "[ RUN      ] Window.Opens"
    echo "window_test.cpp:20: Skipped"
    echo "no virtual display: Xvfb <missing> & gone"
    echo "[  SKIPPED ] Window.Opens (0 ms)" ;;
esac
CASE
cat >"$fixture/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(fixture NONE)
enable_testing()
foreach(test passes also_passes fails script-skip gtest-skip other_gtest-skip)
  string(REGEX REPLACE "^(also|other)_" "" case ${test})
  add_test(NAME ${test} COMMAND sh ${CMAKE_SOURCE_DIR}/case.sh ${case})
endforeach()
# GoogleTest names a case of a parameter it cannot print by its bytes, cut short with "..."
add_test(NAME "Cases/Param.Holds/0  # GetParam() = 8-byte object <31-4A 71-15 ...>" COMMAND sh ${CMAKE_SOURCE_DIR}/case.sh passes)
set_tests_properties(script-skip PROPERTIES SKIP_RETURN_CODE 77)
set_tests_properties(gtest-skip other_gtest-skip PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
PROJECT
"$cmake" -S "$fixture" -B "$fixture/build" -G Ninja >/dev/null

# Runs the fixture's tests as './lab test' does; the report in FILE.
report() {
  local tty=$1 file=$2 junit="$fixture/build/results.xml"
  "$ctest" --test-dir "$fixture/build" --output-on-failure --output-junit "$junit" -j 2 2>&1 |
    awk -v tty="$tty" -v junit="$junit" -v full_log=LastTest.log -f "$root/tools/test_report.awk" >"$file" || true
}

# Off a terminal: the failure's whole output, the reasons of the skips, a summary.
report 0 "$fixture/plain"
# the header, then the output as the test wrote it, its blank line and its XML's characters kept
sed -n '/^--- failed: fails /,/^last line$/p' "$fixture/plain" >"$fixture/failure"
expect_match "$fixture/failure" "--- failed: fails (Failed, [0-9.]* s); its output:"
printf '%s\n' "first line of the failure" "" '<tag> & "quoted"' "last line" >"$fixture/expected"
tail -n +2 "$fixture/failure" | cmp -s - "$fixture/expected" || fail "not the failure's whole output" "$fixture/plain"
expect_no "$fixture/plain" "output of a passing test"
expect_no "$fixture/plain" "preparing"
expect_line "$fixture/plain" "  skipped: page tests skipped: no browser here (script-skip)"
# the two skipped the same way are named in the order they ran, which two at once can take either way
expect_match "$fixture/plain" \
  "  skipped: no virtual display: Xvfb <missing> & gone (\(gtest-skip, other_gtest-skip\|other_gtest-skip, gtest-skip\))"
expect_line "$fixture/plain" "  FAILED: fails (Failed)"
expect_match "$fixture/plain" "tests: 7 done in [0-9.]* s: 3 passed, 1 failed, 3 skipped"

# On a terminal the progress line is cleared before any other line: what
# stays on the screen of each line is what follows its last clearing.
report 1 "$fixture/terminal"
clear=$(printf '\r\033[K')
awk -v clear="$clear" '{ while ((at = index($0, clear)) > 0) $0 = substr($0, at + length(clear)); print }' \
  "$fixture/terminal" >"$fixture/screen"
for line in "first line of the failure" "last line" "  FAILED: fails (Failed)"; do
  expect_line "$fixture/screen" "$line"
done
expect_match "$fixture/screen" "tests: 7 done in [0-9.]* s: 3 passed, 1 failed, 3 skipped"

# A run's time past a minute, in minutes and seconds, from ctest's summary.
printf '100%% tests passed, 0 tests failed out of 0\n\nTotal Test time (real) =  162.44 sec\n' |
  awk -v tty=0 -f "$root/tools/test_report.awk" >"$fixture/long"
expect_line "$fixture/long" "tests: 0 done in 2 min 42 s: 0 passed, 0 failed, 0 skipped"

# A build: nothing shown when ninja had no work; one line when it had; the
# whole output kept in the log either way.
build_report() {
  awk -v tty=0 -v folder=build/ -v log_file="$fixture/build.log" -f "$root/tools/build_progress.awk"
}
echo "ninja: no work to do." | build_report >"$fixture/idle"
[ ! -s "$fixture/idle" ] || fail "a build without work printed something" "$fixture/idle"
printf '[1/2] Building CXX object a.o\nwarning: a\n[2/2] Linking CXX executable bin/a\n' | build_report >"$fixture/busy"
[ "$(cat "$fixture/busy")" = "lab: building build/ ..." ] || fail "not one line for a build" "$fixture/busy"
expect_line "$fixture/build.log" "warning: a"

[ $failures -eq 0 ] || exit 1
echo "all checks passed"
