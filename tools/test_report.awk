# What './lab test' prints of a ctest run: reads ctest's output (run with
# --output-on-failure and --output-junit, standard error merged in) and
# shows a progress line, every failing test's whole output as it fails,
# and at the end a summary: how many passed, failed and were skipped, why
# each skipped test was skipped, and how long the run took.
#
# Variables: tty, 1 when the output is a terminal (the progress line is
# rewritten in place; otherwise a plain line every tenth of the tests);
# junit, the JUnit file ctest writes, where the skipped tests' output is
# (ctest's own output never shows it); full_log, what to name as the place of
# every test's whole output.
#
# Plain POSIX awk, so that mawk, Debian's default, runs it.

BEGIN {
  kTenths = 10            # plain progress lines in a run that is not on a terminal
  kMaxReasons = 20        # skip reasons listed before the rest are only counted
  kNamesShown = 3         # tests named for a skip reason, the rest counted
  kClearLine = "\r\033[K" # back to the start of the line, and clear it
  done = 0; total = 0; passed = 0; failed = 0; skipped = 0
  in_failure = 0; in_summary = 0; blank_lines = 0; shown = 0
  seconds = ""
}

# The progress line: on a terminal in place, elsewhere a line each tenth.
function show_progress(    text, step) {
  text = sprintf("tests: %d of %d done: %d passed, %d failed, %d skipped", done, total, passed, failed, skipped)
  if (tty) {
    printf "%s%s", kClearLine, text
    shown = 1
  } else {
    step = int((total + kTenths - 1) / kTenths)
    if (done % step == 0 && done < total) print text
  }
  fflush()
}

# Clears the progress line, so that other text starts at the left margin.
function clear_progress() {
  if (tty && shown) printf "%s", kClearLine
  shown = 0
}

# The text of an XML attribute or element as it was before escaping.
function unescape(text) {
  gsub(/&lt;/, "<", text)
  gsub(/&gt;/, ">", text)
  gsub(/&quot;/, "\"", text)
  gsub(/&apos;/, "'", text)
  gsub(/&amp;/, "\\&", text)
  return text
}

# The value of attribute NAME in an XML start tag on LINE.
function attribute(line, name) {
  if (!match(line, " " name "=\"[^\"]*\"")) return ""
  return unescape(substr(line, RSTART + length(name) + 3, RLENGTH - length(name) - 4))
}

# " in" the run's time in minutes and seconds, from ctest's seconds; nothing
# where ctest gave none (no test ran).
function duration(s) {
  if (s == "") return ""
  s += 0
  if (s < 60) return sprintf(" in %.1f s", s)
  return sprintf(" in %d min %d s", int(s / 60), int(s % 60))
}

# Why a skipped test was skipped, from its output: a GoogleTest skip's
# message (the lines after "FILE:LINE: Skipped"), else the first line that
# says it skipped, else its last line, else ctest's reason.
function skip_reason(output, ctest_reason,    lines, n, i, line, after_skip, gtest_line, said) {
  n = split(output, lines, "\n")
  after_skip = 0; gtest_line = ""; said = ""
  for (i = 1; i <= n; i++) {
    line = lines[i]
    if (line ~ /^\[  SKIPPED \]/) continue
    if (after_skip && line != "") return line
    if (line ~ /(^|: )Skipped$/) {
      after_skip = 1
      gtest_line = line
      continue
    }
    if (said == "" && tolower(line) ~ /skipped/) said = line
  }
  if (gtest_line != "") return gtest_line
  if (said != "") return said
  for (i = n; i >= 1; i--) if (lines[i] != "") return lines[i]
  return ctest_reason
}

# The skipped tests' reasons, from the JUnit file: reason[name].
function read_reasons(    line, name, ctest_reason, output, in_output, ended) {
  name = ""
  while ((getline line < junit) > 0) {
    if (line ~ /^[ \t]*<testcase /) {
      name = attribute(line, "name")
      if (!(name in skip_status)) name = ""
      ctest_reason = ""; output = ""; in_output = 0
      continue
    }
    if (name == "") continue
    if (line ~ /^[ \t]*<skipped /) ctest_reason = attribute(line, "message")
    if (!in_output && sub(/^[ \t]*<system-out>/, "", line)) in_output = 1
    if (in_output) {
      ended = sub(/<\/system-out>.*/, "", line)
      output = output unescape(line) "\n"
      if (ended) in_output = 0
    }
    if (!in_output && line ~ /<\/testcase>/) {
      reason[name] = skip_reason(output, ctest_reason != "" ? ctest_reason : skip_status[name])
      name = ""
    }
  }
  close(junit)
}

# The name of each test, by its number, as ctest starts it: "Start 34: NAME"
# (a result line may cut a long name short, and names may hold " ...").
/^ *Start +[0-9]+: / {
  in_failure = 0
  number = $2; sub(/:$/, "", number)
  name = $0; sub(/^ *Start +[0-9]+: /, "", name)
  started_name[number] = name
  next
}

# A test's result: " 12/1350 Test  #34: NAME .......   Passed    0.02 sec",
# or "***" before a status other than Passed.
/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
  in_failure = 0
  split($1, counts, "/")
  done = counts[1] + 0; total = counts[2] + 0
  number = $3; sub(/^#/, "", number); sub(/:$/, "", number)
  body = $0
  sub(/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: /, "", body)
  match(body, /[0-9.]+ sec$/)
  time = substr(body, RSTART, RLENGTH - length(" sec"))
  sub(/ +[0-9.]+ sec$/, "", body)
  if (body ~ /   Passed$/) {
    status = "Passed"
    name = substr(body, 1, length(body) - length("   Passed"))
  } else if ((at = index(body, ".***")) > 0) {
    status = substr(body, at + length(".***"))
    name = substr(body, 1, at)
  } else {
    status = body
    name = ""
  }
  sub(/ \.+$/, "", name)
  if (number in started_name) name = started_name[number]
  failing = 0
  if (status == "Passed") {
    passed++
  } else if (status ~ /^Skipped/ || status == "Not Run (Disabled)") {
    skipped++
    skip_status[name] = status
    skip_order[skipped] = name
  } else {
    failed++
    failing = 1
    failure_status[failed] = name " (" status ")"
  }
  show_progress()
  if (failing) {
    clear_progress()
    print "--- failed: " name " (" status ", " time " s); its output:"
    in_failure = 1; blank_lines = 0
  }
  next
}

# ctest's summary after the last result: its figures are ours, but the time.
/^[0-9]+% tests passed, / { in_summary = 1; in_failure = 0; next }
in_summary {
  if ($0 ~ /^Total Test time \(real\) = /) { seconds = $0; sub(/^[^=]*= */, "", seconds); sub(/ *sec$/, "", seconds) }
  next
}

# ctest's own lines.
/^Internal ctest changing into directory: / || /^Test project / { in_failure = 0; next }

# Blank lines are kept only between lines of a failing test's output.
/^[ \t]*$/ { if (in_failure) blank_lines++; next }

# A failing test's output, or what ctest says of a test it could not run.
{
  clear_progress()
  for (; blank_lines > 0; blank_lines--) print ""
  print
  fflush()
}

END {
  clear_progress()
  if (skipped > 0 && junit != "") read_reasons()
  print "tests: " done " done" duration(seconds) ": " passed " passed, " failed " failed, " skipped " skipped"
  # the skipped tests grouped by reason, in the order they ran
  groups = 0
  for (i = 1; i <= skipped; i++) {
    name = skip_order[i]
    why = (name in reason) ? reason[name] : skip_status[name]
    if (!(why in group_size)) { group_reason[++groups] = why; group_size[why] = 0 }
    if (group_size[why] < kNamesShown) group_names[why] = group_names[why] (group_size[why] ? ", " : "") name
    group_size[why]++
  }
  for (g = 1; g <= groups && g <= kMaxReasons; g++) {
    why = group_reason[g]
    more = group_size[why] > kNamesShown ? " and " (group_size[why] - kNamesShown) " more" : ""
    print "  skipped: " why " (" group_names[why] more ")"
  }
  if (groups > kMaxReasons) print "  skipped: " (groups - kMaxReasons) " more reasons, in " full_log
  for (i = 1; i <= failed; i++) print "  FAILED: " failure_status[i]
  if (failed > 0) print "the failing tests' output is above; every test's output is in " full_log
}
