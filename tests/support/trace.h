// Reads the call traces that --trace writes, for the tests that check
// what a run called: one line a call, "<ms> <call>", where the call is
// its name, its arguments and, for a call that gives a value, " -> " and
// the value.
#pragma once
#include <string>
#include <vector>

namespace rc::test {

// The trace's lines as written, times included, in order. A last line
// not yet ended is left out: a running program's trace may be read while
// the program writes it. A file that cannot be opened gives no lines.
std::vector<std::string> trace_lines(const std::string& path);

// The trace's calls: its lines with their times cut off.
std::vector<std::string> trace_calls(const std::string& path);

// The call of one line, its time cut off.
std::string call_of(const std::string& line);

// The program time, in ms, at which the call of one line began.
long time_of(const std::string& line);

// The name of a call: its first word ("getch" of "getch -> 13").
std::string name_of(const std::string& call);

// A line of a trace written with --trace-sites, cut at its site: the line
// as --trace alone writes it, and the file and line of " @FILE:LINE" (an
// empty file when the line has no site).
struct SitedLine {
  std::string line;
  std::string file;
  unsigned number = 0;
};
SitedLine sited_line(const std::string& line);

}  // namespace rc::test
