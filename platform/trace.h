// The call trace: one line per service call, "<ms> <name> <args>[ -> <result>]",
// so students can read what an algorithm asked of the screen and tests can
// check it call by call; under --trace-sites each line ends with the
// call's site, " @FILE:LINE".
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "call_site.h"

namespace rc {

// Builds one trace line; arguments and results are appended in order.
class TraceLine {
 public:
  TraceLine(long ms, std::string_view name);
  TraceLine& arg(long value);
  // A real, in the shortest form that reads back as the same number.
  TraceLine& real(double value);
  // A text argument, UTF-8, double-quoted with \" and \\ escaped and
  // control characters written as \n, \r, \t or \xHH, so a line stays a line.
  TraceLine& text(std::string_view utf8);
  // Starts the result part: everything appended after it follows " -> ".
  TraceLine& result();
  const std::string& str() const { return line_; }
  // The program time the line is stamped with.
  long ms() const { return ms_; }
  // The call alone, its time cut off: "putpixel 401 150 4", "getch -> 13".
  std::string_view call() const { return std::string_view(line_).substr(call_at_); }

 private:
  std::string line_;
  long ms_;
  size_t call_at_;  // where the call's name begins in line_
  bool first_result_ = false;
};

class Trace {
 public:
  ~Trace();
  // Opens the trace file; false with a reason when it cannot be created.
  bool open(const std::string& path, std::string* error);
  bool on() const { return file_ != nullptr; }
  // Writes the line, ended by " @FILE:LINE" when a site is given.
  void write(const TraceLine& line, std::optional<CallSite> site = std::nullopt);
  // Puts out what is written so far, so a reader of the file sees the calls up to a wait.
  void flush();
  void close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace rc
