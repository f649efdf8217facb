// How the services (screen.cpp, console.cpp) hand their calls to the
// watchers, as trace lines with the call's site: a line is built only while
// calls are watched (traced, or kept by the call log), and out of line, so
// that an unwatched call costs one test.
//   trace(s, site, "line", x1, y1, x2, y2);         "0 line 1 2 3 4"
//   trace(s, site, "textwidth", text, gives, 40);   "0 textwidth \"...\" -> 40"
#pragma once
#include "call_site.h"
#include "session/session.h"
#include "trace.h"

namespace rc {

// Where a trace line's result begins: the parts after it follow " -> ".
struct ResultMark {};
inline constexpr ResultMark gives{};

namespace traced {

// A part of a trace line: a whole number, a real, a text or the result mark.
inline void add(TraceLine& line, int value) { line.arg(value); }
inline void add(TraceLine& line, long value) { line.arg(value); }
inline void add(TraceLine& line, double value) { line.real(value); }
inline void add(TraceLine& line, const char* text) { line.text(text); }
inline void add(TraceLine& line, ResultMark) { line.result(); }

// Hands "<ms> <name> <parts>" with its site to the watchers, built where
// they keep it. Out of line, and not inlined, so that an unwatched call
// costs one test; not cold either, since a watched fill makes it by the
// hundred thousand.
template <class... Parts>
[[gnu::noinline]] void write(Session& s, long ms, const SourceLocation& site, const char* name, Parts... parts) {
  TraceLine& line = s.watchers().next_line(ms, name);
  (add(line, parts), ...);
  s.watchers().call(site);
}

}  // namespace traced

// A call's trace line, stamped with the program time now, when calls are
// watched. A call that only the call log keeps is not stamped: the teaching
// controls' clock is real time, and reading it would cost the call more
// than keeping it, for a time that no view shows.
template <class... Parts>
void trace(Session& s, const SourceLocation& site, const char* name, Parts... parts) {
  if (s.watchers().calls_watched()) [[unlikely]] traced::write(s, s.trace().on() ? s.ms() : 0, site, name, parts...);
}

// The same, stamped at `start`: a call that waits, or reads typed input,
// is stamped with the time it was made.
template <class... Parts>
void trace_since(Session& s, long start, const SourceLocation& site, const char* name, Parts... parts) {
  if (s.watchers().calls_watched()) [[unlikely]] traced::write(s, start, site, name, parts...);
}

}  // namespace rc
