// Where a service was called from. Every service that writes a trace line
// takes the place of its call as a last parameter, defaulted to the place
// of the call itself, so the programs' sources name no site of their own:
//   void line(int x1, int y1, int x2, int y2, rc::SourceLocation site = rc::SourceLocation::current());
// A call made inside a shared helper (polyfill's fills, common/graphinit)
// has the helper's line as its site, since that is where the call stands.
#pragma once
#include <string_view>

#if __has_include(<source_location>)
#include <source_location>
#endif

namespace rc {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// The browser build's library has no std::source_location yet; its
// compiler's builtins give the same place, evaluated where the call stands
// when used as default arguments.
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) noexcept {
    return SourceLocation(file, line);
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }

 private:
  constexpr SourceLocation(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};
#endif

// A call's site as the trace and the teaching view name it: the file
// relative to the root of the sources the build was made from
// ("rasterfill/rasterfill.cpp"; the whole path of a file outside them), and
// the line, counted from 1.
struct CallSite {
  std::string_view file;  // into the compiler's own string, which lasts as long as the program
  unsigned line = 0;
};

// The site of a call, its file made relative to the sources' root.
CallSite call_site(const SourceLocation& where);

}  // namespace rc
