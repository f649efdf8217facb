#include "backends/window/badge.h"

#include "fonts.h"

namespace rc {

namespace {

constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
// Room round the letters, and between the badge and the window's edges.
constexpr int kPaddingX = 4, kPaddingY = 2;
constexpr int kMargin = 4;
// Opaque white on the palette's red, which no desktop's frame is.
constexpr uint32_t kInk = 0xFFFFFFFF, kPaper = 0xFFAA0000;

}  // namespace

void draw_text(ArgbImage& image, int x, int y, std::string_view codes, uint32_t ink) {
  for (size_t i = 0; i < codes.size(); ++i) {
    const uint8_t* glyph = kFont8x16[static_cast<uint8_t>(codes[i])];
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // bit 7 is the glyph's leftmost pixel
        if (!(glyph[row] & (0x80 >> column))) continue;
        const int px = x + static_cast<int>(i) * kGlyphWidth + column, py = y + row;
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
        image.pixels[static_cast<size_t>(py) * image.width + px] = ink;
      }
    }
  }
}

ArgbImage badge_of(std::string_view text) {
  ArgbImage badge;
  badge.width = static_cast<int>(text.size()) * kGlyphWidth + 2 * kPaddingX;
  badge.height = kGlyphHeight + 2 * kPaddingY;
  badge.pixels.assign(static_cast<size_t>(badge.width) * badge.height, kPaper);
  draw_text(badge, kPaddingX, kPaddingY, text, kInk);
  return badge;
}

SDL_Rect badge_place(const ArgbImage& badge, int scale, int right) {
  const int width = badge.width * scale, height = badge.height * scale;
  return SDL_Rect{right - kMargin * scale - width, kMargin * scale, width, height};
}

}  // namespace rc
