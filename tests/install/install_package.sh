#!/usr/bin/env bash
# The Debian package as a lab's administrator gets it, made by CPack from
# the build into a folder of its own: its control data names the run-time
# dependencies, the recommendations and the project's version, and its
# files (unpacked, never installed) hold the programs, the launcher, the
# checker with a kit a program, the programs' files, a desktop entry that
# desktop-file-validate accepts, the icons in every size and man pages
# that man renders without a warning. Exits 77, which ctest counts as
# skipped, where the Debian tools are missing.
#   install_package.sh BUILD VERSION "SIZE..." PROGRAM...
set -euo pipefail
build=$1 version=$2 sizes=$3
shift 3
programs=("$@")
kSkipped=77

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate man file; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "install_package skipped: $tool is missing (./lab installs it)"
    exit $kSkipped
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "install_package: $*" >&2
  exit 1
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "CPack made no package"
fi
deb="$work/package/rasterclass_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$work/package")"

info=$(dpkg-deb --info "$deb")
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[ "$(field Package)" = rasterclass ] || fail "the package is named $(field Package)"
[ "$(field Version)" = "$version" ] || fail "the package's version is $(field Version), not $version"
for library in libsdl2-2.0-0 libpng16-16 libgif7; do
  [[ ", $(field Depends)" == *", $library "* ]] || fail "the package does not depend on $library: $(field Depends)"
done
for tool in g++ bubblewrap; do
  [[ ", $(field Recommends)," == *", $tool,"* ]] || fail "the package does not recommend $tool: $(field Recommends)"
done

dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
present() {
  local path
  for path in "$@"; do [ -e "$usr/$path" ] || fail "the package holds no /usr/$path"; done
}
present bin/rasterclass lib/rasterclass/rccheck lib/rasterclass/rcrun lib/rasterclass/rcexercise \
        share/rasterclass/programs.txt share/rasterclass/exercises/exercises.txt share/rasterclass/polyfile/text.txt \
        share/rasterclass/common/graphinit.cpp share/man/man1/rasterclass.1 share/man/man1/rasterclass-programs.1 \
        share/doc/rasterclass/README.md share/doc/rasterclass/examples/course-ci.sh
for program in "${programs[@]}"; do
  present "bin/$program" "lib/rasterclass/kit/$program.json" "share/rasterclass/$program/demo.keys" \
          "share/rasterclass/$program/$program.cpp" "share/applications/rasterclass-$program.desktop" \
          "share/man/man1/$program.1"
  for size in $sizes; do
    icon="share/icons/hicolor/${size}x$size/apps/rasterclass-$program.png"
    present "$icon"
    [[ $(file -b "$usr/$icon") == "PNG image data, $size x $size,"* ]] || fail "$icon is $(file -b "$usr/$icon")"
  done
  entry="$usr/share/applications/rasterclass-$program.desktop"
  said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refuses $entry: $said"
  [ -z "$said" ] || fail "desktop-file-validate warns of $entry: $said"
  grep -qx "Exec=rasterclass run $program" "$entry" || fail "$entry does not run $program by the launcher"
done

# a program's page is the programs' page, which man reads in its place
cd "$usr/share/man"
for page in man1/*.1; do
  if ! text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$work/warnings.txt"); then
    fail "man cannot render $page: $(cat "$work/warnings.txt")"
  fi
  [ ! -s "$work/warnings.txt" ] || fail "man warns of $page: $(cat "$work/warnings.txt")"
  [[ $text == *NAME* && $text == *"SEE ALSO"* ]] || fail "$page renders without its sections: $text"
done
echo "install_package: $(basename "$deb") holds what an installation does"
