// What the teaching view shows beside the picture, read from the run for
// the window's panel and the page's alike, so that both show the same: the
// line of the latest service call in the program's sources, that call and
// the seven before it, the English of the texts on the screen, and, while
// the program is held, the moment of the history the user has stepped back
// to, with its picture.
//
// The view lives on the back-end's thread; it reads the run through the
// watchers' thread-safe snapshots (the call log, the screen texts, the
// history under its lock), so the program runs on while it reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image.h"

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

// Where the history stands: positions count every picture kept, the
// oldest still kept at `first` (taken at `first_ms` of program time), the
// newest at `end - 1`; `shown` is the position of the picture shown, the
// newest while live.
struct HistorySpan {
  size_t first = 0;
  size_t end = 0;
  double first_ms = 0;
  size_t shown = 0;
  bool empty() const { return end == first; }
};

class TeachingView {
 public:
  explicit TeachingView(Watchers& watchers);

  // Reads what the running program has called and written since the last
  // look; true when what the view shows changed. While a moment of the
  // history is shown, the live calls are read but not shown.
  bool refresh();

  // --- what the view shows ---
  // The line to highlight.
  const SourcePlace& place() const { return in_history_ ? moment_place_ : live_place_; }
  // The latest call first ("putpixel 401 150 4"), then the ones before it:
  // eight at most while live, the moment's own call alone in the history.
  const std::vector<std::string>& calls() const { return in_history_ ? moment_calls_ : live_calls_; }
  // The English of the texts on the screen now that have one, in their order.
  const std::vector<std::string>& glosses() const { return glosses_; }

  // --- the history, while the program is held ---
  // Whether a moment of the history is shown, rather than the live picture.
  bool in_history() const { return in_history_; }
  // The picture of the moment shown; meaningful while in_history().
  const IndexedImage& picture() const { return picture_; }
  // The history's span and the moment shown; empty when none is kept.
  HistorySpan span() const;
  // Shows the picture before the one shown, or after it; false, with
  // nothing changed, when there is none that way. Forward from the newest
  // picture kept is the live picture again.
  bool back();
  bool forward();
  // Shows the picture at `position`, clamped into the span; the newest is live.
  bool go(size_t position);
  // The live picture again, as when the program is let go.
  void go_live();

 private:
  // Reads the moment at `position` of the history into the view.
  bool show_moment(size_t position);

  Watchers& watchers_;
  uint64_t calls_version_ = 0, texts_version_ = 0;
  std::vector<std::string> live_calls_;  // latest first
  SourcePlace live_place_;

  std::vector<std::string> glosses_;
  bool in_history_ = false;
  // the moment shown, while in the history
  size_t position_ = 0;
  IndexedImage picture_;
  SourcePlace moment_place_;
  std::vector<std::string> moment_calls_;
};

}  // namespace rc
