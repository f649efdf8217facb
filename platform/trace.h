// The call trace: one line per service call, "<ms> <name> <args>[ -> <result>]",
// so students can read what an algorithm asked of the screen and tests can
// check it call by call.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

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
  // The line without its time: the call as "putpixel 401 150 4".
  std::string_view call() const { return std::string_view(line_).substr(call_start_); }

 private:
  std::string line_;
  size_t call_start_ = 0;
  bool first_result_ = false;
};

class Trace {
 public:
  ~Trace();
  // Opens the trace file; false with a reason when it cannot be created.
  bool open(const std::string& path, std::string* error);
  // From now on the latest call is kept in memory, file or no file, for
  // the history of the pictures (which names the call each one followed).
  void keep_latest() { keeps_latest_ = true; }
  // Whether the calls are traced: into a file, or kept in memory.
  bool on() const { return file_ != nullptr || keeps_latest_; }
  void write(const TraceLine& line);
  // The latest call written, without its time; empty before the first.
  const std::string& latest_call() const { return latest_call_; }
  // Puts out what is written so far, so a reader of the file sees the calls up to a wait.
  void flush();
  void close();

 private:
  std::FILE* file_ = nullptr;
  bool keeps_latest_ = false;
  std::string latest_call_;
};

}  // namespace rc
