// The window's badge: the teaching state (PAUSED, STEP, REC, the speed
// when it is not 1x) as a small label in the platform's own 8 x 16 font,
// so that it is seen on any desktop and in full screen, where no title is.
// It goes in the window's top-right corner, in the letterbox when there is
// room and over the picture's edge when not (left of the source panel while
// that is shown), and is drawn over what the window shows, never into the
// picture: snapshots, saved pictures and recordings never hold it.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace rc {

// What the window draws of its own over or beside the picture (the badge,
// the source panel): pixels as 0xAARRGGBB, rows top to bottom, a pixel a
// font pixel.
struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Draws `codes` (a glyph a byte, CP866; ASCII reads as itself) in the 8 x 16
// font with its top-left corner at (x, y), the glyphs' set pixels in `ink`
// and the others left as they are; what falls outside the image is cut.
void draw_text(ArgbImage& image, int x, int y, std::string_view codes, uint32_t ink);

// The label of `text`, a glyph a byte: white letters on red, with a margin
// round them.
ArgbImage badge_of(std::string_view text);

// Where a badge goes in a drawable: in the top-right corner of its part
// left of `right` (the drawable's width, or where the source panel begins,
// so that the badge never covers the panel), each of its pixels `scale` x
// `scale` drawable pixels.
SDL_Rect badge_place(const ArgbImage& badge, int scale, int right);

}  // namespace rc
