// The raster core: pages of palette indices and the primitives that draw on
// them. It knows nothing of windows, keys or clocks, so every back-end shows
// the same pixels and tests can draw on small canvases directly.
#pragma once
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "image.h"

namespace rc {

constexpr int kColourCount = 16;
// The colours the 16 palette indices show on a standard colour monitor.
extern const std::array<Rgb, kColourCount> kStandardPalette;

// Pixels are one byte each, a palette index, rows top to bottom.
class Raster {
 public:
  // Makes `pages` black pages of the given size; page 0 is active and shown.
  void reset(int width, int height, int pages);

  int width() const { return width_; }
  int height() const { return height_; }
  int page_count() const { return static_cast<int>(pages_.size()); }
  // One unsigned comparison an axis: a negative coordinate wraps to a large one.
  bool inside(int x, int y) const {
    return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(height_);
  }

  // The page that drawing, clearing and reading act on, and the one shown.
  int active_page() const { return active_; }
  int visual_page() const { return visual_; }
  void set_active_page(int page);
  void set_visual_page(int page);
  const uint8_t* page_pixels(int page) const { return pages_[page].data(); }
  uint8_t* page_pixels(int page) { return pages_[page].data(); }

  // Single pixels of the active page; off the screen, put does nothing and get gives 0.
  void put(int x, int y, int colour) {
    if (!inside(x, y)) return;
    plot(x, y, colour);
    if (active_drawn_) drawn(*active_drawn_, y, y + 1);
  }
  int get(int x, int y) const { return inside(x, y) ? active_pixels_[y * width_ + x] : 0; }

  void clear(int colour);
  // A row of pixels from x1 to x2 inclusive, in either order, clipped.
  void hline(int x1, int x2, int y, int colour);
  // An 8-connected line with both ends, the same pixels in either direction.
  void line(int x1, int y1, int x2, int y2, int colour);
  void rectangle(int left, int top, int right, int bottom, int colour);
  // An elliptic arc from a0 to a1 degrees, counter-clockwise as seen on the screen.
  void ellipse(int cx, int cy, int a0, int a1, int rx, int ry, int colour);
  // Fills the 4-connected region around (x, y) up to pixels of colour `border`.
  void flood_fill(int x, int y, int border, int colour);
  // Draws an 8-pixel-wide glyph of `rows` rows on `page` with its top left at
  // (x, y): set bits in `ink`, clear bits in `paper`, or left alone when paper is -1.
  void glyph(int page, const uint8_t* bits, int rows, int x, int y, int ink, int paper);
  // Moves a page's picture up by `rows` pixel rows, filling the bottom with 0.
  void scroll_up(int page, int rows);

  // The rows of `page` that drawing may have changed since they were last
  // taken, as [first, end); empty when none, and every row the first time
  // and after reset. A history of the pictures shown compares only these
  // rows, so keeping a picture after one pixel costs one row, not the page.
  // The rows are counted from the first take on: until then drawing pays
  // nothing for them.
  struct Rows {
    int first = 0;
    int end = 0;
    bool empty() const { return first >= end; }
  };
  Rows take_drawn_rows(int page);

  // --- which calls changed each pixel ---
  // While kept, every pixel that drawing changes on any page is noted
  // with *call, the number of the call under way: each call that changes
  // pixels keeps the runs of them it changed, so that a pixel's changes
  // can be read back, newest first. A pixel drawn in the colour it has is
  // not changed. Off (null) by default: the primitives then test one
  // pointer a pixel.
  void keep_changes(const uint64_t* call);
  // The numbers of the calls numbered at most `up_to` that changed the
  // pixel at (x, y) of `page`, newest first, at most `most` of them.
  std::vector<uint64_t> changes(int page, int x, int y, uint64_t up_to, size_t most) const;
  // Forgets the changes of the calls numbered below `number`.
  void forget_changes_before(uint64_t number);
  // Whether drawing changed a pixel since this was last asked.
  bool take_changed() { return std::exchange(changed_, false); }

 private:
  // A pixel known to be inside, not counted as drawn: the primitives count
  // the rows they span once, rather than a pixel at a time.
  void plot(int x, int y, int colour) {
    if (call_) [[unlikely]] mark(active_, static_cast<size_t>(y) * width_ + x, colour);
    active_pixels_[y * width_ + x] = static_cast<uint8_t>(colour);
  }
  // Notes the pixel at `index` of `page` about to be drawn in `colour`, and
  // a run of `count` from there.
  void mark(int page, size_t index, int colour);
  void mark_run(int page, size_t index, size_t count, int colour);

  // A run of pixels one call changed, by their index on the page.
  struct ChangedRun {
    uint32_t start, length;
  };
  // A call that changed pixels of one page, and where its runs stand.
  struct ChangingCall {
    uint64_t number;
    int page;
    size_t first_run, end_run;
  };
  static void drawn(Rows& rows, int first_row, int end_row) {
    if (first_row < rows.first) rows.first = first_row;
    if (end_row > rows.end) rows.end = end_row;
  }

  int width_ = 0;
  int height_ = 0;
  int active_ = 0;
  int visual_ = 0;
  std::vector<std::vector<uint8_t>> pages_;
  std::vector<Rows> drawn_;       // a page's rows drawn on since taken, unclipped; empty until counted
  Rows* active_drawn_ = nullptr;  // the active page's, null until counted
  uint8_t* active_pixels_ = nullptr;
  std::vector<uint8_t> visited_;  // scratch mask of flood_fill, kept to avoid reallocating
  // while changes are kept: the call under way, the calls that changed pixels, oldest first, and their runs
  const uint64_t* call_ = nullptr;
  std::vector<ChangingCall> changing_;
  std::vector<ChangedRun> runs_;
  bool changed_ = false;
};

}  // namespace rc
