// What a pixel is, to the screen services (screen.h) and to the session
// that keeps the screen (session/): a palette index of the 16 colours, of
// which the adapter keeps four bits, and the view of the running
// program's active page through which putpixel and getpixel reach it.
#pragma once
#include <cstdint>

// Colour numbers of the standard 16-colour palette.
enum Colour : int {
  BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
  DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};

namespace rc {

constexpr int kColourMask = 0x0F;  // the adapter keeps four bits of a colour

// A page's pixels as the pixel operations see them. The seed fills call
// those operations millions of times, so the running program's active page
// is kept where they reach it in one load (session/graphics_state.h keeps
// it up to date): its pixels and its height. The view is empty (no rows)
// while graphics are off, and the drawing view also while calls are
// watched (traced, or kept by the call log), so that those calls take the
// checked path.
struct PixelView {
  // Every mode of the adapter is 640 pixels wide, so a pixel's place is
  // found without a multiplication by a width loaded from memory.
  static constexpr int kWidth = 640;
  uint8_t* pixels = nullptr;
  int height = 0;  // 0 while the view is empty
  // One unsigned comparison an axis: a negative coordinate wraps to a large one.
  bool inside(int x, int y) const {
    return static_cast<unsigned>(x) < static_cast<unsigned>(kWidth) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(height);
  }
  uint8_t& at(int x, int y) const { return pixels[y * kWidth + x]; }
};

// What getpixel may read, and what putpixel may write without a trace line.
inline PixelView g_reading_view;
inline PixelView g_drawing_view;

}  // namespace rc
