// What the teaching view shows beside the picture, read from the run for
// the window's panel and the page's alike, so that both show the same: the
// line of the latest service call in the program's sources (the call the
// program waits in, while it waits for a key or in a long delay), that call
// and the seven before it, the English of the texts on the screen, the
// chain of the program's own routines that it stands in and how deep it
// has nested over the run, and, while the program is held, the moment of
// the history the user has stepped back to, with its picture, its call and
// the English of the texts that stood then.
//
// The view lives on the back-end's thread; it reads the run through the
// watchers' thread-safe snapshots (the call log, the screen texts, the
// history under its lock), so the program runs on while it reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image.h"
#include "session/routine_log.h"

namespace rc {

class Watchers;

// A call's place in the sources: "rasterfill/rasterfill.cpp" and line 97;
// no file (and line 0) before the first call.
struct SourcePlace {
  std::string file;
  unsigned line = 0;
};

// Reads "FILE:LINE", as the history names a call's site.
SourcePlace source_place(const std::string& site);

// A moment to go to, as typed: a call's number ("2113") or a program time
// in milliseconds, typed in seconds ("12.5s", "12.5 s").
struct MomentTarget {
  enum class Kind { Call, Time } kind;
  uint64_t call = 0;
  double ms = 0;
};

// Reads a moment to go to; none for text that is neither (blanks around
// it are allowed; no sign, no exponent).
std::optional<MomentTarget> read_moment_target(std::string_view text);

// A count in threes, as the views write counts: "2,113".
std::string grouped(uint64_t count);

// A row of the stack as both views label it: "Link4", or "Link4 × 2,401"
// for a row that folds 2,401 frames.
std::string routine_label(const StackRow& row);

// Where the history stands: positions count every picture kept, the
// oldest still kept at `first` (taken at `first_ms` of program time), the
// newest at `end - 1`, and those that thinning let go are missing between
// them (history.h); `shown` is the position of the picture shown, the
// newest while live.
struct HistorySpan {
  size_t first = 0;
  size_t end = 0;
  double first_ms = 0;
  size_t shown = 0;
  bool empty() const { return end == first; }
};

// Where a pixel of the picture shown got its colour.
struct PixelOrigin {
  int x = 0, y = 0;
  int colour = 0;  // its palette index in the picture shown
  // Not changed since the history starts (or since the view has kept
  // which call changes a pixel): `since_ms` is when that was.
  bool unchanged = false;
  double since_ms = 0;
  // Otherwise the last call, at or before the moment shown, that changed
  // it: its number, the call with its arguments, its site, and the program
  // time of the first picture kept after it.
  uint64_t call_number = 0;
  std::string call, site;
  double ms = 0;
  // The call that changed it before that one (0 for none, or before the
  // history starts): the pixel's own history, one step further back.
  uint64_t before = 0;
};

class TeachingView {
 public:
  explicit TeachingView(Watchers& watchers);

  // Reads what the running program has called and written since the last
  // look, and what the history let go; true when what the view shows
  // changed. While a moment of the history is shown, the live calls are
  // read but not shown.
  bool refresh();

  // --- what the view shows ---
  // The line to highlight.
  const SourcePlace& place() const { return in_history_ ? moment_place_ : live_place_; }
  // The latest call first ("putpixel 401 150 4"), then the ones before it:
  // eight at most while live, the moment's own call alone in the history.
  // While the program waits in a call that is written once it has waited
  // (getch, the readers), that call stands first, by its name alone.
  const std::vector<std::string>& calls() const { return in_history_ ? moment_calls_ : live_calls_; }
  // The number of the call shown, counting the run's calls from 1; 0 before the first.
  uint64_t call_number() const { return in_history_ ? moment_number_ : live_number_; }
  // Whether the program waits at the call shown, for a key or in a delay
  // of a frame or more; while live only.
  bool waiting() const { return !in_history_ && live_waiting_; }
  // The English of every text on the screen at the moment shown that has
  // one, in the order they stand on it: top to bottom, then left to right.
  const std::vector<std::string>& glosses() const { return in_history_ ? moment_glosses_ : live_glosses_; }

  // --- the program's own routines, as the program stands now ---
  // These are the live program's, in the history too: exact while it is
  // held (before the call it is held at, or in the wait it is held in), and
  // while it runs as of the latest picture shown.
  // The chain from program_main to the innermost routine, innermost first,
  // each row with the line it stands at (the innermost at its latest call's
  // line) and the frames it folds; empty before the program's first routine.
  const std::vector<StackRow>& stack() const { return routines_.rows; }
  // How many routines are active now (program_main counts 1), and the most
  // that have been at once in the run.
  uint32_t depth() const { return routines_.depth; }
  uint32_t deepest() const { return routines_.deepest; }
  // The program time at which the deepest was first seen, as of the wait
  // that followed it, in milliseconds.
  double deepest_ms() const { return routines_.deepest_at; }
  // The depth over program time, for a meter: spans of the run in order,
  // each with the shallowest and deepest depth it saw.
  const std::vector<DepthSpan>& depth_series() const { return routines_.series; }

  // --- the history, while the program is held ---
  // Whether a moment of the history is shown, rather than the live picture.
  bool in_history() const { return in_history_; }
  // The picture of the moment shown; meaningful while in_history().
  const IndexedImage& picture() const { return picture_; }
  // The history's span and the moment shown; empty when none is kept.
  HistorySpan span() const;
  // What the history no longer holds: "" while it holds every picture
  // since the run began; "history from 12.8 s: older pictures dropped at
  // the 1 MB cap" once the cap let the oldest go, "... some older pictures
  // dropped ..." while it only thinned them.
  std::string kept_note() const;
  // Shows the picture before the one shown, or after it; false, with
  // nothing changed, when there is none that way. Forward from the newest
  // picture kept is the live picture again.
  bool back();
  bool forward();
  // Shows the picture at `position`, clamped into the span, or the one
  // kept before it when thinning let it go; the newest is live.
  bool go(size_t position);
  // Shows the moment of `target` (read_moment_target): the newest picture
  // kept after the call of that number ended, or at or before that program
  // time; the oldest kept for one before it. False, with nothing changed,
  // for text that names no moment or when no history is kept.
  bool go_to(std::string_view target);
  // Shows the first picture kept once the call numbered `call_number`,
  // one that changed pixels, was made (where its change first shows),
  // with that call as the moment's: its number, the call and its line.
  // False, with nothing changed, when the history holds no picture since.
  bool go_after(uint64_t call_number);
  // The live picture again, as when the program is let go.
  void go_live();

  // --- where a pixel came from, while the program is held ---
  // The origin of the pixel at (x, y) of the picture shown, live or at the
  // moment of the history shown; none off the picture, or while the
  // program is not held. Exact to the call: of several calls between two
  // pictures kept, the last that changed the pixel.
  std::optional<PixelOrigin> pixel_origin(int x, int y) const;
  // The text both views show for it: "(420, 150) colour 9 · call 2,113
  // putpixel 420 150 9 · rasterfill/rasterfill.cpp:111 · 3.752 s", or
  // "(420, 150) colour 0 · unchanged since 12.8 s, where the history starts".
  static std::string origin_text(const PixelOrigin& origin);

 private:
  // Reads the moment at `position` of the history into the view.
  bool show_moment(size_t position);
  // The first picture kept once the call numbered `call_number` was made:
  // its position and program time; none before the history starts.
  std::optional<std::pair<size_t, double>> first_kept_after(uint64_t call_number) const;

  Watchers& watchers_;
  uint64_t calls_version_ = 0, texts_version_ = 0, routines_version_ = 0;
  RoutineView routines_;
  std::vector<std::string> live_calls_;  // latest first
  SourcePlace live_place_;
  uint64_t live_number_ = 0;
  bool live_waiting_ = false;
  // what the history had let go at the last look, for kept_note()
  size_t kept_first_ = 0;
  bool kept_thinned_ = false;
  std::vector<std::string> live_glosses_;

  bool in_history_ = false;
  // the moment shown, while in the history
  size_t position_ = 0;
  IndexedImage picture_;
  SourcePlace moment_place_;
  std::vector<std::string> moment_calls_;
  uint64_t moment_number_ = 0;
  std::vector<std::string> moment_glosses_;
};

}  // namespace rc
