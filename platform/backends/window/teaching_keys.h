// The window's keys, on its thread: the teaching controls' own keys come
// first and never reach the program (Pause, the steps, the history, the
// source panel, the captures, full screen, the speed); any other key is
// the program's. And the teaching state they leave, in the title and on
// the badge, so that it is seen in full screen too.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <optional>
#include <string>

#include "backends/controls.h"
#include "backends/teaching_view.h"
#include "backends/window/capture.h"
#include "backends/window/keymap.h"
#include "backends/window/presenter.h"
#include "image.h"

namespace rc {

// Where Page Up (`back`) or Page Down goes from the moment shown: a tenth
// of the history's pictures that way, one at least, and no further than
// its oldest or newest picture.
size_t tenth_away(const HistorySpan& span, bool back);

// What is typed into the source panel, while held, to go to a moment of
// the history: a call's number then Enter, or a program time in seconds
// (digits and a decimal point) then `s`. Backspace takes back the last
// character, Esc clears them.
class MomentEntry {
 public:
  struct Typed {
    bool taken = false;                 // false: the key is none of the entry's, and does what it did
    std::optional<std::string> target;  // once ended: "2113", "12.5s"
  };
  // Takes a key as moment_key_of() gives it. With nothing typed yet only a
  // digit or a decimal point is taken, so that Enter, Esc and the others
  // still let a held program go on.
  Typed type(char key);
  // What is typed so far.
  const std::string& text() const { return text_; }
  // Forgets what is typed.
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

class WindowTeaching {
 public:
  // The keys work `controls` and the history of `view`, shown through
  // `presenter`, and save and record through `capture` the live picture,
  // `live`, which the window updates; the title starts with `program`.
  WindowTeaching(std::string program, TeachingControls& controls, TeachingView& view, WindowPresenter& presenter,
                 WindowCapture& capture, const IndexedImage& live);

  // A key pressed: a teaching control's, while held with the panel shown
  // one typing a moment to go to, else the program's.
  void key_down(const SDL_Keysym& keysym);
  // Text typed, as keys for the program; none of the text that a teaching
  // control's key-down typed, nor of a key that let a held program go on.
  void text(const char* utf8);
  // The left mouse button pressed at (x, y) of the window, in its units:
  // while held with the panel shown, a pixel of the picture shows where it
  // came from in the panel, and Enter, Up and Esc then work from it; while
  // the program runs, the panel says to hold it first.
  void click(int x, int y);
  // A key let go: the next text typed is the program's again.
  void key_up() { swallow_text_ = false; }

  // The teaching state in the title and on the badge, and in the title the
  // latest notice while it is new: PAUSED (or STEP), HISTORY, REC, and the
  // speed when it is not 1x.
  void show_state();

 private:
  void teach(TeachingKey key);
  bool type_moment(const SDL_Keysym& keysym);
  void forget_moment_typed();
  bool origin_key(const SDL_Keysym& keysym);
  void forget_origin();
  void show_moment();
  void go_live();

  const std::string program_;
  TeachingControls& controls_;
  TeachingView& view_;
  WindowPresenter& presenter_;
  WindowCapture& capture_;
  const IndexedImage& live_;
  bool swallow_text_ = false;
  MomentEntry entry_;
  bool moment_said_ = false;  // the panel's status says what is typed, or what came of it
  // the pixel clicked and where it came from, while the panel shows it
  SDL_Point clicked_{};
  std::optional<PixelOrigin> origin_;
};

}  // namespace rc
