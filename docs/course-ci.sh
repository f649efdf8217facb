#!/usr/bin/env bash
# A course's CI job: checks every hand-in of a class against the reference
# and leaves the report and the evidence as the job's artefacts.
#   course-ci.sh PROGRAM SUBMISSIONS ARTEFACTS
# SUBMISSIONS holds a folder a hand-in (named after its student, say).
# ARTEFACTS gets report.md and report.csv (the class's table, a row a
# hand-in and a column a case), report.xml (JUnit XML, which the CI system
# shows as its tests) and pictures/, the evidence of each difference, which
# the table links to. The job ends with the check's exit code: 0 when every
# hand-in is the same as the reference, 1 when one differs, 2 when one does
# not build, 64 for bad arguments. It runs `rasterclass` from PATH, or the
# launcher that RASTERCLASS names (./lab in a clone of the sources).
#
# In GitLab CI (.gitlab-ci.yml), on a runner with the package installed:
#   check:
#     script: /usr/share/doc/rasterclass/examples/course-ci.sh polyfill hand-ins artefacts
#     artifacts:
#       when: always
#       paths: [artefacts]
#       reports:
#         junit: artefacts/report.xml
#
# In GitHub Actions (.github/workflows/check.yml), the package beside the hand-ins:
#   jobs:
#     check:
#       runs-on: ubuntu-latest
#       steps:
#         - uses: actions/checkout@v4
#         - run: sudo apt-get install -y ./rasterclass_0.1_amd64.deb
#         - run: /usr/share/doc/rasterclass/examples/course-ci.sh polyfill hand-ins artefacts
#         - uses: actions/upload-artifact@v4
#           if: always()
#           with: { name: check, path: artefacts }
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "Usage: course-ci.sh PROGRAM SUBMISSIONS ARTEFACTS" >&2
  exit 64
fi
program=$1 submissions=$2 artefacts=$3
launcher=${RASTERCLASS:-rasterclass}

hand_ins=()
if [ -d "$submissions" ]; then
  for folder in "$submissions"/*/; do
    if [ -d "$folder" ]; then hand_ins+=("${folder%/}"); fi
  done
fi
if [ ${#hand_ins[@]} -eq 0 ]; then
  echo "course-ci.sh: $submissions holds no folder of a hand-in" >&2
  exit 64
fi

mkdir -p "$artefacts"
status=0
# the folders come after --, so that none is taken for an option whatever its name
"$launcher" check --report "$artefacts/report.md" --junit "$artefacts/report.xml" --out "$artefacts/pictures" \
  -- "$program" "${hand_ins[@]}" || status=$?
# the reference's results are the checker's own, made again by the next job; no evidence
rm -rf "$artefacts/pictures/reference"
exit $status
