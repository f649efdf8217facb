#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace rc {

const std::array<Rgb, kColourCount> kStandardPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

void Raster::reset(int width, int height, int pages) {
  width_ = width;
  height_ = height;
  pages_.assign(pages, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0));
  // a new mode: every row is new to whoever counts them
  if (!drawn_.empty()) drawn_.assign(pages, Rows{0, height});
  active_ = visual_ = 0;
  active_pixels_ = pages_[0].data();
  active_drawn_ = drawn_.empty() ? nullptr : &drawn_[0];
}

// Pages that the mode does not have are ignored, as the adapter ignored them.
void Raster::set_active_page(int page) {
  if (page < 0 || page >= page_count()) return;
  active_ = page;
  active_pixels_ = pages_[page].data();
  if (active_drawn_) active_drawn_ = &drawn_[page];
}

void Raster::set_visual_page(int page) {
  if (page < 0 || page >= page_count()) return;
  visual_ = page;
}

void Raster::clear(int colour) {
  if (call_) [[unlikely]] mark_run(active_, 0, static_cast<size_t>(width_) * height_, colour);
  std::memset(active_pixels_, colour, static_cast<size_t>(width_) * height_);
  if (active_drawn_) drawn(*active_drawn_, 0, height_);
}

void Raster::hline(int x1, int x2, int y, int colour) {
  if (y < 0 || y >= height_) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, width_ - 1);
  if (x1 > x2) return;
  if (call_) [[unlikely]] mark_run(active_, static_cast<size_t>(y) * width_ + x1, x2 - x1 + 1, colour);
  std::memset(active_pixels_ + y * width_ + x1, colour, x2 - x1 + 1);
  if (active_drawn_) drawn(*active_drawn_, y, y + 1);
}

// Bresenham's line, always walked from the end with the smaller major
// coordinate: the rounding of every step then depends only on the two
// points, not on which one the caller named first.
void Raster::line(int x1, int y1, int x2, int y2, int colour) {
  if (y1 == y2) return hline(x1, x2, y1, colour);
  if (active_drawn_) drawn(*active_drawn_, std::max(std::min(y1, y2), 0), std::min(std::max(y1, y2), height_ - 1) + 1);
  const int64_t dx = std::llabs(static_cast<int64_t>(x2) - x1);
  const int64_t dy = std::llabs(static_cast<int64_t>(y2) - y1);
  const bool steep = dy > dx;
  // Walk along the major axis u; the minor axis v steps when the error allows.
  int64_t u1 = steep ? y1 : x1, v1 = steep ? x1 : y1;
  int64_t u2 = steep ? y2 : x2, v2 = steep ? x2 : y2;
  if (u1 > u2) {
    std::swap(u1, u2);
    std::swap(v1, v2);
  }
  const int64_t du = u2 - u1, dv = std::llabs(v2 - v1);
  const int step = v2 > v1 ? 1 : -1;
  const int64_t u_limit = steep ? height_ - 1 : width_ - 1;
  // Off-screen parts are skipped, not walked: start at the first on-screen
  // u, with the minor coordinate the walk would have reached there. After k
  // steps the walk has moved v by round(k * dv / du), halves rounding down.
  const int64_t k0 = std::max<int64_t>(0, -u1);
  const int64_t u_end = std::min(u2, u_limit);
  if (u1 + k0 > u_end) return;
  int64_t v = v1 + step * ((2 * dv * k0 + du - 1) / (2 * du));
  int64_t error = 2 * dv * (k0 + 1) - du - 2 * du * ((2 * dv * k0 + du - 1) / (2 * du));
  for (int64_t u = u1 + k0; u <= u_end; ++u) {
    const int x = static_cast<int>(steep ? v : u), y = static_cast<int>(steep ? u : v);
    if (inside(x, y)) plot(x, y, colour);
    if (error > 0) {
      v += step;
      error -= 2 * du;
    }
    error += 2 * dv;
  }
}

void Raster::rectangle(int left, int top, int right, int bottom, int colour) {
  line(left, top, right, top, colour);
  line(right, top, right, bottom, colour);
  line(right, bottom, left, bottom, colour);
  line(left, bottom, left, top, colour);
}

namespace {

// The points of one quarter of an ellipse centred on the origin, from the top
// (0, ry) to the east end (rx, 0), with y up. The midpoint method steps one
// pixel at a time, so the quarter is 8-connected, and it begins and ends
// exactly on the axes, so quarters and arcs that meet there join.
std::vector<std::pair<int, int>> quarter_ellipse(int rx, int ry) {
  std::vector<std::pair<int, int>> points;
  const int64_t a2 = int64_t{rx} * rx, b2 = int64_t{ry} * ry;
  int64_t x = 0, y = ry;
  // Region 1, where the curve is flatter than 45 degrees: x steps every time.
  // The decision values are scaled by 4 to stay in integers.
  int64_t d1 = 4 * b2 - 4 * a2 * ry + a2;
  while (b2 * x < a2 * y) {
    points.emplace_back(x, y);
    ++x;
    if (d1 < 0) {
      d1 += 4 * b2 * (2 * x + 1);
    } else {
      --y;
      d1 += 4 * b2 * (2 * x + 1) - 8 * a2 * y;
    }
  }
  // Region 2, steeper than 45 degrees: y steps every time.
  int64_t d2 = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
  while (y > 0) {
    points.emplace_back(x, y);
    --y;
    if (d2 > 0) {
      d2 += 4 * a2 * (1 - 2 * y);
    } else {
      ++x;
      d2 += 8 * b2 * x + 4 * a2 * (1 - 2 * y);
    }
  }
  // A flat ellipse can reach y = 0 short of rx: the tip is a horizontal run.
  for (; x <= rx; ++x) points.emplace_back(x, 0);
  return points;
}

}  // namespace

// Angles are measured as on the screen, counter-clockwise from the east, on
// the ellipse's own parameter: a point (rx cos t, ry sin t) has angle t.
void Raster::ellipse(int cx, int cy, int a0, int a1, int rx, int ry, int colour) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  const int kFullTurn = 360;
  const bool whole = std::abs(a1 - a0) >= kFullTurn;
  const int start = ((a0 % kFullTurn) + kFullTurn) % kFullTurn;
  const int span = whole ? kFullTurn : (((a1 - a0) % kFullTurn) + kFullTurn) % kFullTurn;
  // With rx = 0 both arguments of atan2 below would be zero, every point of
  // the vertical segment would get the angle 0, and an arc such as (0, 180)
  // would draw the whole segment instead of its upper half. Measuring with a
  // radius of at least 1 keeps the side of the centre each point lies on, and
  // changes no angle of an ellipse whose radii are both at least 1.
  const int angle_rx = std::max(rx, 1), angle_ry = std::max(ry, 1);
  if (active_drawn_) drawn(*active_drawn_, static_cast<int>(std::max<int64_t>(int64_t{cy} - ry, 0)),
        static_cast<int>(std::min<int64_t>(int64_t{cy} + ry, height_ - 1)) + 1);
  for (auto [px, py] : quarter_ellipse(rx, ry)) {
    const std::pair<int, int> mirrored[4] = {{px, py}, {-px, py}, {-px, -py}, {px, -py}};
    for (auto [x, y] : mirrored) {
      if (!whole) {
        double t = std::atan2(double(y) * angle_rx, double(x) * angle_ry) * 180.0 / M_PI;
        double from_start = std::fmod(t - start + 2.0 * kFullTurn, double(kFullTurn));
        if (from_start > span) continue;
      }
      if (inside(cx + x, cy - y)) plot(cx + x, cy - y, colour);
    }
  }
}

// A scan-line fill: each popped seed grows into the longest run on its row,
// the run is painted at once, and the rows above and below are searched for
// runs still to fill. An explicit stack replaces recursion, so the size of
// the region does not matter; the visited mask keeps pixels that already
// have the fill colour from being taken up twice.
void Raster::flood_fill(int x, int y, int border, int colour) {
  if (!inside(x, y) || get(x, y) == border) return;
  visited_.assign(static_cast<size_t>(width_) * height_, 0);
  auto open = [&](int px, int py) {
    size_t i = static_cast<size_t>(py) * width_ + px;
    return !visited_[i] && active_pixels_[i] != border;
  };
  std::vector<std::pair<int, int>> seeds{{x, y}};
  while (!seeds.empty()) {
    auto [sx, sy] = seeds.back();
    seeds.pop_back();
    if (!open(sx, sy)) continue;
    int left = sx, right = sx;
    while (left > 0 && open(left - 1, sy)) --left;
    while (right < width_ - 1 && open(right + 1, sy)) ++right;
    hline(left, right, sy, colour);
    std::memset(visited_.data() + static_cast<size_t>(sy) * width_ + left, 1, right - left + 1);
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= height_) continue;
      // one seed at the start of every open run of the neighbouring row
      for (int nx = left; nx <= right; ++nx) {
        if (open(nx, ny) && (nx == left || !open(nx - 1, ny))) seeds.emplace_back(nx, ny);
      }
    }
  }
}

void Raster::glyph(int page, const uint8_t* bits, int rows, int x, int y, int ink, int paper) {
  const int kGlyphWidth = 8;
  uint8_t* pixels = pages_[page].data();
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < kGlyphWidth; ++col) {
      if (!inside(x + col, y + row)) continue;
      bool set = bits[row] & (0x80 >> col);
      if (!set && paper < 0) continue;
      const size_t index = static_cast<size_t>(y + row) * width_ + x + col;
      if (call_) [[unlikely]] mark(page, index, set ? ink : paper);
      pixels[index] = static_cast<uint8_t>(set ? ink : paper);
    }
  }
  if (active_drawn_) drawn(drawn_[page], std::max(y, 0), std::min(y + rows, height_));
}

void Raster::scroll_up(int page, int rows) {
  uint8_t* pixels = pages_[page].data();
  rows = std::min(rows, height_);
  const size_t kept = static_cast<size_t>(height_ - rows) * width_;
  if (call_) [[unlikely]] {
    // a pixel changes where the one that moves into its place differs
    const size_t shift = static_cast<size_t>(rows) * width_;
    for (size_t i = 0; i < kept; ++i) mark(page, i, pixels[i + shift]);
    mark_run(page, kept, shift, 0);
  }
  std::memmove(pixels, pixels + static_cast<size_t>(rows) * width_, kept);
  std::memset(pixels + kept, 0, static_cast<size_t>(rows) * width_);
  if (active_drawn_) drawn(drawn_[page], 0, height_);
}

void Raster::keep_changes(const uint64_t* call) {
  call_ = call;
  changing_.clear();
  runs_.clear();
}

// A pixel is found in a call's runs by one comparison a run; the calls are
// scanned newest first.
std::vector<uint64_t> Raster::changes(int page, int x, int y, uint64_t up_to, size_t most) const {
  std::vector<uint64_t> numbers;
  if (!inside(x, y)) return numbers;
  const auto index = static_cast<uint32_t>(static_cast<size_t>(y) * width_ + x);
  for (auto call = changing_.rbegin(); call != changing_.rend() && numbers.size() < most; ++call) {
    if (call->number > up_to || call->page != page) continue;
    for (size_t r = call->first_run; r < call->end_run; ++r) {
      if (index - runs_[r].start < runs_[r].length) {
        // a call that changed the page twice, between pages, is one change
        if (numbers.empty() || numbers.back() != call->number) numbers.push_back(call->number);
        break;
      }
    }
  }
  return numbers;
}

void Raster::forget_changes_before(uint64_t number) {
  const auto kept =
      std::find_if(changing_.begin(), changing_.end(), [&](const ChangingCall& c) { return c.number >= number; });
  if (kept == changing_.begin()) return;
  const size_t first_run = kept == changing_.end() ? runs_.size() : kept->first_run;
  changing_.erase(changing_.begin(), kept);
  runs_.erase(runs_.begin(), runs_.begin() + static_cast<ptrdiff_t>(first_run));
  for (ChangingCall& call : changing_) {
    call.first_run -= first_run;
    call.end_run -= first_run;
  }
}

void Raster::mark(int page, size_t index, int colour) {
  if (pages_[page][index] == colour) return;
  changed_ = true;
  const auto at = static_cast<uint32_t>(index);
  if (changing_.empty() || changing_.back().number != *call_ || changing_.back().page != page)
    changing_.push_back(ChangingCall{*call_, page, runs_.size(), runs_.size()});
  ChangingCall& call = changing_.back();
  if (call.end_run > call.first_run && runs_.back().start + runs_.back().length == at) {
    ++runs_.back().length;
    return;
  }
  runs_.push_back(ChangedRun{at, 1});
  call.end_run = runs_.size();
}

void Raster::mark_run(int page, size_t index, size_t count, int colour) {
  for (size_t i = index; i < index + count; ++i) mark(page, i, colour);
}

Raster::Rows Raster::take_drawn_rows(int page) {
  if (drawn_.empty()) {
    drawn_.assign(pages_.size(), Rows{0, height_});
    active_drawn_ = &drawn_[active_];
  }
  Rows& rows = drawn_[page];
  const Rows taken{std::max(rows.first, 0), std::min(rows.end, height_)};
  // none: a span that any row drawn on widens
  rows = Rows{height_, 0};
  return taken;
}

}  // namespace rc
