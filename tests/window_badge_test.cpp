// The window's badge, in-process: its letters are the platform's 8 x 16
// glyphs of its text, in a line, centred on the badge.
#include <gtest/gtest.h>

#include <string>

#include "backends/window/badge.h"
#include "fonts.h"

namespace rc::test {
namespace {

TEST(Badge, SpellsItsTextInThe8x16Font) {
  const std::string text = "PAUSED REC 4x";
  const int kGlyphWidth = 8, kGlyphHeight = 16;
  const ArgbImage badge = badge_of(text);
  ASSERT_EQ(badge.pixels.size(), size_t(badge.width) * badge.height);
  const int left = (badge.width - kGlyphWidth * static_cast<int>(text.size())) / 2;
  const int top = (badge.height - kGlyphHeight) / 2;
  ASSERT_GT(left, 0);
  ASSERT_GT(top, 0);
  const uint32_t paper = badge.pixels[0];
  for (int y = 0; y < badge.height; ++y) {
    for (int x = 0; x < badge.width; ++x) {
      const int column = x - left, row = y - top;
      const size_t glyph = static_cast<size_t>(column / kGlyphWidth);
      const bool in_text = column >= 0 && row >= 0 && row < kGlyphHeight && glyph < text.size();
      const bool ink = in_text && (kFont8x16[uint8_t(text[glyph])][row] & (0x80 >> (column % kGlyphWidth)));
      ASSERT_EQ(badge.pixels[y * badge.width + x] != paper, ink) << "at (" << x << ", " << y << ")";
    }
  }
}

}  // namespace
}  // namespace rc::test
