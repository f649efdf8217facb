// The call trace: one line per service call, "<ms> <name> <args>[ -> <result>]",
// so students can read what an algorithm asked of the screen and tests can
// check it call by call; under --trace-sites each line ends with the
// call's site, " @FILE:LINE".
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "call_site.h"

namespace rc {

// One trace line, kept as its parts and written out only when it is read:
// while only the call log watches, a fill makes hundreds of thousands of
// calls, of which a view reads a few a frame.
class TraceLine {
 public:
  // `name` outlives the line: the services name themselves by literals.
  TraceLine(long ms, std::string_view name) : name_(name), ms_(ms) {}
  TraceLine(const TraceLine& other) { *this = other; }
  // Copies the parts the line has, not the room for more.
  TraceLine& operator=(const TraceLine& other);
  // The line of another call, with no parts yet; its room for texts stays.
  void restart(long ms, std::string_view name) {
    name_ = name;
    ms_ = ms;
    count_ = 0;
    texts_.clear();
  }
  // The parts are added inline, as a fill adds them by the hundred thousand.
  [[gnu::always_inline]] TraceLine& arg(long value) {
    Part part{Part::Number, {}};
    part.number = value;
    return add(part);
  }
  // A real, in the shortest form that reads back as the same number.
  [[gnu::always_inline]] TraceLine& real(double value) {
    Part part{Part::Real, {}};
    part.real = value;
    return add(part);
  }
  // A text argument, UTF-8, double-quoted with \" and \\ escaped and
  // control characters written as \n, \r, \t or \xHH, so a line stays a line.
  // The text is copied.
  TraceLine& text(std::string_view utf8);
  // Starts the result part: everything appended after it follows " -> ".
  [[gnu::always_inline]] TraceLine& result() { return add(Part{Part::Result, {}}); }

  // The program time the line is stamped with.
  long ms() const { return ms_; }
  // The whole line: "<ms> <name> <args>[ -> <result>]".
  std::string str() const;
  // The call alone, its time cut off: "putpixel 401 150 4", "getch -> 13".
  std::string call() const;

 private:
  struct Part {
    enum Kind : uint8_t { Number, Real, Text, Result } kind;
    union {
      long number;
      double real;
      // a text's place in texts_
      struct {
        uint32_t at, length;
      } text;
    };
  };
  // More than any service writes: ellipse's six arguments are the most.
  static constexpr size_t kMaxParts = 8;

  // Inline, with its error out of line.
  [[gnu::always_inline]] TraceLine& add(const Part& part) {
    if (count_ == kMaxParts) [[unlikely]] too_many_parts();
    parts_[count_++] = part;
    return *this;
  }
  [[noreturn, gnu::cold]] static void too_many_parts();
  void append_call(std::string& out) const;

  std::string_view name_;
  long ms_;
  std::array<Part, kMaxParts> parts_;
  uint8_t count_ = 0;
  std::string texts_;  // the text arguments' bytes, one after another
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
