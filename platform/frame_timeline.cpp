#include "frame_timeline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rc {

namespace {

constexpr double kMsPerDelayUnit = 10;

// Hundredths of a second since the start, rounded: a frame's delay is the
// difference of two of these, so the delays add up to the whole run.
long delay_units(double ms) { return std::lround(ms / kMsPerDelayUnit); }

bool same_picture(const IndexedImage& a, const IndexedImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.palette == b.palette;
}

}  // namespace

void FrameTimeline::Area::add(int x, int y) {
  if (empty()) {
    left = right = x;
    top = bottom = y;
    return;
  }
  left = std::min(left, x);
  right = std::max(right, x);
  top = std::min(top, y);
  bottom = std::max(bottom, y);
}

uint8_t FrameTimeline::index_at(const IndexedImage& picture, int x, int y) {
  const bool inside = x < picture.width && y < picture.height;
  return inside ? picture.pixels[y * picture.width + x] : 0;
}

double FrameTimeline::next_frame_at() const { return has_pending_ ? pending_.start + kMinFrameMs : 0; }

void FrameTimeline::shown(const IndexedImage& picture, double from, double until) {
  if (!same_picture(picture, shown_)) {
    shown_ = picture;
    shown_since_ = from;
    changed_ = true;
  }
  // a new picture becomes a frame once the last frame has had its 40 ms;
  // one that is gone before then is left out
  if (changed_ && until >= next_frame_at()) take(std::max(shown_since_, next_frame_at()));
}

void FrameTimeline::finish(const IndexedImage& picture, double until) {
  shown(picture, until, until);
  // the picture at the end is kept, however short the last frame before it
  if (changed_) take(until);
  if (has_pending_) complete(until);
}

std::vector<FrameTimeline::Frame> FrameTimeline::completed() { return std::exchange(completed_, {}); }

void FrameTimeline::take(double at) {
  if (has_pending_) complete(at);
  pending_.picture = shown_;
  pending_.start = at;
  pending_.area = rewritten_by(shown_);
  has_pending_ = true;
  changed_ = false;
  // the whole picture, not only what it rewrote: rows of colour 0 that no
  // frame changed are still rows of the screen
  covered_width_ = std::max(covered_width_, shown_.width);
  covered_height_ = std::max(covered_height_, shown_.height);
}

// The pending frame lasts until `until`: a frame holds at most so long, and
// the rest of its time goes to repeats.
void FrameTimeline::complete(double until) {
  long delay = delay_units(until) - delay_units(pending_.start);
  pending_.delays.clear();
  do {
    pending_.delays.push_back(std::min(delay, kLongestDelay));
    delay -= kLongestDelay;
  } while (delay > 0);
  completed_.push_back(std::move(pending_));
  pending_ = {};
  has_pending_ = false;
}

// Only the part that differs from the screen is rewritten, unless the
// colours changed; where a smaller picture follows a larger one, the rest
// of the larger one is cleared to colour 0. The screen then shows `picture`.
FrameTimeline::Area FrameTimeline::rewritten_by(const IndexedImage& picture) {
  const int extent_w = std::max(last_width_, picture.width), extent_h = std::max(last_height_, picture.height);
  const bool repaint = last_palette_ != picture.palette;
  Area area;
  for (int y = 0; y < extent_h; ++y) {
    for (int x = 0; x < extent_w; ++x) {
      const uint8_t index = index_at(picture, x, y);
      uint8_t& kept = screen_[y * kScreenWidth + x];
      if (kept != index || repaint) area.add(x, y);
      kept = index;
    }
  }
  // a picture like the last still takes its time, as one unchanged pixel
  if (area.empty()) area.add(0, 0);
  last_palette_ = picture.palette;
  last_width_ = picture.width;
  last_height_ = picture.height;
  return area;
}

}  // namespace rc
