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
// each surface however often it is written, where it stands highest. The
// console scrolling its surface moves its texts up with the pixels, and a
// text scrolled off the top is gone (where it was written only there). A
// text drawn over by pixels still counts until its surface is cleared:
// the services cannot tell.
//
// Every change counts as a version, and the history names the version of
// each picture it keeps, so that a view of a past moment reads the texts
// that stood then: the texts shown at each version a picture was kept at
// are logged, until the history no longer holds a picture that old.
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

  // A text written on `surface`, its first character at pixel (x, y).
  void written(std::string_view text, int surface, int x, int y);
  // `surface` was cleared.
  void cleared(int surface);
  // The console scrolled `surface` up by `pixels`.
  void scrolled(int surface, int pixels);
  // The screen shows `surface` from now on.
  void shown(int surface);
  // A mode switch: every surface blank, the screen showing `surface`.
  void reset(int surface);

  // The texts on the surface shown, in the order they stand on it (top to
  // bottom, then left to right), when anything changed since `version`
  // was read (which it updates; start from 0). Safe on any thread.
  bool latest(uint64_t& version, std::vector<std::string>& texts) const;

  // --- for the history of the pictures shown ---
  // Logs the texts shown now, for a picture kept now, and gives their
  // version. The program's thread only.
  uint64_t keep();
  // The texts shown at `version`, as logged by keep(): those of the
  // latest version logged at or before it. Safe on any thread.
  std::vector<std::string> kept(uint64_t version) const;
  // No picture older than `version` is held any more: the texts logged
  // before the one in force then go.
  void forget_before(uint64_t version);

 private:
  // Where a text's first character stands, in pixels.
  struct Place {
    int x, y;
    bool operator==(const Place&) const = default;
    // Higher on the screen, or as high and further left.
    bool operator<(const Place& other) const { return y != other.y ? y < other.y : x < other.x; }
  };
  struct Text {
    std::string text;
    int surface;
    std::vector<Place> places;  // every place it was written at, the first the highest
  };
  // The texts shown at a version that a picture was kept at.
  struct Logged {
    uint64_t version;
    std::vector<std::string> texts;
  };

  // The texts on the surface shown, in their order on it. With the lock held.
  std::vector<std::string> shown_texts() const;

  mutable std::mutex mutex_;
  std::vector<Text> texts_;
  int shown_ = kTextScreen;
  uint64_t version_ = 0;  // changes so far
  std::vector<Logged> log_;  // oldest first
};

}  // namespace rc
