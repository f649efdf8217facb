// The graphics state of a run: whether graphics are shown, the pages of the
// raster, the drawing state that initgraph sets and the drawing calls use,
// and the result code that graphresult reports.
//
// The pixel operations are called millions of times by the fills, so the
// active page of the running program's graphics is also kept where they
// reach it in one load, as a view (pixels.h): its pixels and its height.
// The view is empty (no rows) while graphics are off, so the one bounds
// test that every pixel needs anyway also sends a call before initgraph
// down the checked path, which reports it. The drawing view is empty too
// while calls are watched (traced, or kept by the call log), since a
// watched pixel has its trace line to write first.
#pragma once
#include <cstdint>
#include <optional>

#include "image.h"
#include "history.h"
#include "pixels.h"
#include "raster.h"

namespace rc {

// The drawing state that initgraph sets and the drawing calls use.
struct DrawState {
  int colour = WHITE;
  int background = BLACK;
  int fill_colour = WHITE;
  // The fill pattern is empty: floodfill paints with the background, not
  // with fill_colour. Only the empty and the solid pattern are offered.
  bool empty_fill = false;
  int x = 0, y = 0;
};

// A graphics mode: its size and how many pages it has.
struct ModeSize {
  int width, height, pages;
};

class Graphics {
 public:
  // `available`: a screen can be shown, so initgraph can start graphics.
  explicit Graphics(bool available) : available_(available) {}
  ~Graphics();

  bool available() const { return available_; }
  bool on() const { return on_; }

  // Switches to a graphics mode, or back to the text screen. A mode
  // switch starts every mode afresh, as the adapter did: black pages and
  // the default drawing state.
  void enter(ModeSize size);
  void leave();

  Raster& raster() { return raster_; }
  const Raster& raster() const { return raster_; }
  DrawState& draw() { return draw_; }
  void set_active_page(int page);

  // The result code of the last initgraph or refused request.
  void report(int code) { result_ = code; }
  // The code reported since the result was last taken, if any; taking it
  // resets it, so each failure is reported once.
  std::optional<int> take_result();

  // The shown page in the palette as setbkcolor set it.
  IndexedImage picture() const;
  // The same for the history, without a copy: the shown page where it
  // lies, its palette built into `palette`, and the rows that drawing may
  // have changed since the last time it was asked. Every row after a switch
  // of the shown page, or while putpixel draws straight into the page,
  // unwatched.
  KeptPicture kept_picture(std::vector<Rgb>& palette);

  // Whether the drawing calls are watched, and so every putpixel takes the
  // checked path that writes its trace line.
  void watch_calls(bool watched);

  // Makes these the graphics that the pixel views show (the running
  // program's), or none at all.
  void make_current();
  static void clear_current();

 private:
  // Puts the active page into the views, when these are the current graphics.
  void expose();

  bool available_;
  bool watched_ = false;
  bool on_ = false;
  int last_kept_page_ = -1;  // the page shown when kept_picture was last asked
  std::optional<int> result_;
  Raster raster_;
  DrawState draw_;
};

}  // namespace rc
