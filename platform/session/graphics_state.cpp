/*
 * Keeps the two pixel views in step with the one current Graphics object. Mode switches, page
 * changes and watching end in expose(), which rebuilds both views, or returns at once when the
 * object is not current. The two picture methods read the visual page instead: picture() copies
 * it, kept_picture() lends a pointer to it.
 */
#include "session/graphics_state.h"

#include <utility>

namespace rc {

namespace {
// The graphics whose active page the views show.
Graphics* g_current = nullptr;
}  // namespace

Graphics::~Graphics() {
  // The views point into raster_, so they are emptied before it is destroyed.
  if (g_current == this) clear_current();
}

void Graphics::enter(ModeSize size) {
  raster_.reset(size.width, size.height, size.pages);
  draw_ = DrawState{};
  on_ = true;
  expose();
}

void Graphics::leave() {
  on_ = false;
  expose();
}

void Graphics::set_active_page(int page) {
  raster_.set_active_page(page);
  expose();
}

void Graphics::watch_calls(bool watched) {
  watched_ = watched;
  expose();
}

std::optional<int> Graphics::take_result() { return std::exchange(result_, std::nullopt); }

IndexedImage Graphics::picture() const {
  IndexedImage image;
  image.palette.assign(kStandardPalette.begin(), kStandardPalette.end());
  image.palette[0] = kStandardPalette[draw_.background];
  image.width = raster_.width();
  image.height = raster_.height();
  const uint8_t* pixels = raster_.page_pixels(raster_.visual_page());
  image.pixels.assign(pixels, pixels + image.width * image.height);
  return image;
}

KeptPicture Graphics::kept_picture(std::vector<Rgb>& palette) {
  palette.assign(kStandardPalette.begin(), kStandardPalette.end());
  palette[0] = kStandardPalette[draw_.background];
  const int page = raster_.visual_page();
  Raster::Rows changed = raster_.take_drawn_rows(page);
  // Pixels put straight through the view leave no record of their rows, so unwatched drawing
  // reports the full height; last_kept_page_ starts at -1, so the first request does too.
  if (page != last_kept_page_ || !watched_) changed = Raster::Rows{0, raster_.height()};
  last_kept_page_ = page;
  return KeptPicture{raster_.width(), raster_.height(), raster_.page_pixels(page), &palette, changed.first, changed.end};
}

void Graphics::make_current() {
  g_current = this;
  expose();
}

void Graphics::clear_current() {
  g_current = nullptr;
  g_reading_view = g_drawing_view = PixelView{};
}

void Graphics::expose() {
  if (g_current != this) return;
  PixelView view;
  // the raster's own page, which stays where it is until the next mode switch
  if (on_ && raster_.width() == PixelView::kWidth) view = PixelView{raster_.page_pixels(raster_.active_page()), raster_.height()};
  g_reading_view = view;
  // Reading stays direct while calls are watched; only drawing loses its view.
  g_drawing_view = watched_ ? PixelView{} : view;
}

}  // namespace rc
