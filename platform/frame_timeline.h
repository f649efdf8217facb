// The timeline of a recording: which of the pictures shown become frames of
// the animated GIF, when each starts, how long it lasts in the file's
// hundredths of a second, what part of the screen it rewrites and what all
// the frames covered. It knows nothing of files: the recorder encodes the
// frames it hands over. The page's recording follows the same rules
// (web/recording.js), and both are held to one table of cases
// (tests/recording_cases.json).
//
// The rules:
// - a frame at most every kMinFrameMs: a new picture becomes a frame once
//   the last frame has had its time, and one that is gone before then is
//   left out; the picture shown at the end is always kept;
// - a frame's delay is the difference of the times since the start rounded
//   to whole hundredths, so the delays add up to the run's time;
// - a delay longer than one frame holds is split into repeats;
// - a frame rewrites only what differs from the screen the frames before it
//   left, unless the colours changed (setbkcolor changes colour 0), which a
//   viewer would not apply to the pixels it keeps; where a smaller picture
//   follows a larger one, the rest of the larger one is cleared to colour 0;
// - the file's screen is the largest picture shown.
#pragma once
#include <cstdint>
#include <vector>

#include "image.h"

namespace rc {

class FrameTimeline {
 public:
  // The shortest time a frame stays on the screen.
  static constexpr double kMinFrameMs = 40;
  // The longest delay one GIF frame holds, in hundredths of a second.
  static constexpr long kLongestDelay = 65535;
  // Every picture fits the largest screen.
  static constexpr int kScreenWidth = 640, kScreenHeight = 480;

  // A rectangle of the screen, its edges inclusive; empty when right < left.
  struct Area {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    // Grows the rectangle to hold the pixel (x, y).
    void add(int x, int y);
    bool operator==(const Area&) const = default;
  };

  // A frame whose delay is known.
  struct Frame {
    IndexedImage picture;
    double start = 0;          // ms since the recording started
    // In hundredths of a second: the first is the frame's own, any further
    // ones are repeats of it that carry the rest of a long delay.
    std::vector<long> delays;
    // What the frame rewrites: the picture there, colour 0 outside it.
    Area area;
  };

  // `picture` is on the screen from `from` (ms) and still is at `until`.
  void shown(const IndexedImage& picture, double from, double until);
  // Until when nothing that is shown could become a frame.
  double next_frame_at() const;
  // The recording ends at `until` with `picture` on the screen: the last
  // frames are handed over by completed().
  void finish(const IndexedImage& picture, double until);

  // The frames whose delays became known since the last call, oldest first.
  std::vector<Frame> completed();

  // The file's screen: the largest picture of the frames so far.
  int covered_width() const { return covered_width_; }
  int covered_height() const { return covered_height_; }

  // The index a frame shows at (x, y) of the screen: outside its picture, colour 0.
  static uint8_t index_at(const IndexedImage& picture, int x, int y);

 private:
  void take(double at);
  void complete(double until);
  Area rewritten_by(const IndexedImage& picture);

  // The picture on the screen, and whether it is newer than the last frame.
  IndexedImage shown_;
  double shown_since_ = 0;
  bool changed_ = false;
  // The last frame taken: it is completed once the next one is taken, when
  // its delay is known.
  Frame pending_;
  bool has_pending_ = false;
  std::vector<Frame> completed_;

  // The screen as a viewer shows it after the frames taken so far, and the
  // size and colours of the last of them.
  std::vector<uint8_t> screen_ = std::vector<uint8_t>(kScreenWidth * kScreenHeight);
  int last_width_ = 0, last_height_ = 0;
  std::vector<Rgb> last_palette_;
  int covered_width_ = 0, covered_height_ = 0;
};

}  // namespace rc
