// The texts the program has written that stand on the screen now, for a
// view that gives their English (program_texts.h): what outtextxy and
// outtext drew on a page, and what the console wrote, on the text screen or
// over the picture.
//
// Each text belongs to the surface it was written on: a graphics page, or
// the text screen. Clearing a surface (cleardevice its active page,
// cleartext the text screen) drops its texts, a mode switch drops them all,
// and the texts shown are those of the surface the screen shows. A text is
// kept as written, blanks and line ends around it cut off, and once for
// each surface however often it is written. A text drawn over by pixels,
// or scrolled off the text screen, still counts until its surface is
// cleared: the services cannot tell.
//
// The services tell it on the program's thread; any thread reads the
// texts, through a snapshot under a mutex.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

class ScreenTexts {
 public:
  // The surface of the text screen; graphics pages are numbered from 0.
  static constexpr int kTextScreen = -1;

  // A text written on `surface`.
  void written(std::string_view text, int surface);
  // `surface` was cleared.
  void cleared(int surface);
  // The screen shows `surface` from now on.
  void shown(int surface);
  // A mode switch: every surface blank, the screen showing `surface`.
  void reset(int surface);

  // The texts on the surface shown, in the order they were first written,
  // when anything changed since `version` was read (which it updates;
  // start from 0). Safe on any thread.
  bool latest(uint64_t& version, std::vector<std::string>& texts) const;

 private:
  struct Text {
    std::string text;
    int surface;
  };

  mutable std::mutex mutex_;
  std::vector<Text> texts_;
  int shown_ = kTextScreen;
  uint64_t version_ = 0;  // changes so far
};

}  // namespace rc
