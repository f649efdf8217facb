// The generated glyph tables and the CP866 -> Unicode table.
#include "fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kFullRow = 0xFF;
constexpr uint8_t kLeftmostPixel = 0x80;
constexpr int kFullBlockCode = 0xDB;
constexpr int kZheCode = 0x86;  // Cyrillic capital Zhe
// The letters leave column 7 as the gap to the next cell, so they are
// centred on column 3 of the seven columns 0-6.
constexpr int kLetterColumns = 7;
// Narrowest run of ink that counts as the crossbar of an 'A'.
constexpr int kCrossbarMinWidth = 5;

// The rows of one code's glyph in a table of any height.
template <const auto& kTable>
std::span<const uint8_t> glyph_in(int code) {
  return kTable[code];
}

// One of the three fonts, so that a test can run over all of them.
struct Font {
  int height;
  std::span<const uint8_t> (*glyph)(int code);
};

// Names a font in failure messages.
void PrintTo(const Font& font, std::ostream* out) { *out << "8x" << font.height; }

const Font kFonts[] = {
    {8, glyph_in<rc::kFont8x8>},
    {14, glyph_in<rc::kFont8x14>},
    {16, glyph_in<rc::kFont8x16>},
};

// Number of separate horizontal runs of ink in a row (bit 7 leftmost):
// a run starts at a set pixel whose left neighbour is clear.
int runs(uint8_t row) {
  return std::popcount(static_cast<unsigned>(row & ~(row >> 1)));
}

// The row mirrored about the centre of columns 0-6; column 7 is dropped,
// so a row using it cannot equal its mirror.
uint8_t mirrored(uint8_t row) {
  uint8_t out = 0;
  for (int column = 0; column < kLetterColumns; ++column) {
    if (row & (kLeftmostPixel >> column)) {
      out |= kLeftmostPixel >> (kLetterColumns - 1 - column);
    }
  }
  return out;
}

// The rows that have any ink, top to bottom.
std::vector<uint8_t> inked_rows(std::span<const uint8_t> glyph) {
  std::vector<uint8_t> rows;
  std::copy_if(glyph.begin(), glyph.end(), std::back_inserter(rows),
               [](uint8_t row) { return row != 0; });
  return rows;
}

class FontShapes : public testing::TestWithParam<Font> {};

// Code 0, space and the no-break space (0xFF) show an empty cell.
TEST_P(FontShapes, BlankCodesHaveNoInk) {
  for (int code : {0x00, 0x20, 0xFF}) {
    auto glyph = GetParam().glyph(code);
    EXPECT_TRUE(std::ranges::all_of(glyph, [](uint8_t row) { return row == 0; }))
        << "code 0x" << std::hex << code;
  }
}

// The full block (0xDB) is solid, so that blocks tile without gaps.
TEST_P(FontShapes, FullBlockFillsEveryRow) {
  auto glyph = GetParam().glyph(kFullBlockCode);
  EXPECT_TRUE(std::ranges::all_of(glyph, [](uint8_t row) { return row == kFullRow; }));
}

// Both letters are mirror-symmetric; the ink must not run off the cell.
TEST_P(FontShapes, SymmetricLettersMirrorAboutTheirCentre) {
  for (int code : {int{'A'}, kZheCode}) {
    auto glyph = GetParam().glyph(code);
    EXPECT_FALSE(inked_rows(glyph).empty()) << "code 0x" << std::hex << code;
    for (uint8_t row : glyph) {
      EXPECT_EQ(mirrored(row), row) << "code 0x" << std::hex << code;
    }
  }
}

// 'A': a single apex on top, two legs at the bottom, a solid crossbar
// between them.
TEST_P(FontShapes, LetterAHasApexCrossbarAndTwoLegs) {
  auto rows = inked_rows(GetParam().glyph('A'));
  ASSERT_GE(rows.size(), 3u);  // a top, a middle and a bottom row
  EXPECT_EQ(runs(rows.front()), 1);
  EXPECT_EQ(runs(rows.back()), 2);
  EXPECT_TRUE(std::any_of(rows.begin() + 1, rows.end() - 1, [](uint8_t row) {
    return runs(row) == 1 && std::popcount(row) >= kCrossbarMinWidth;
  }));
}

// 'Ж': three prongs at the top and the bottom, joined by one stroke in
// the middle.
TEST_P(FontShapes, ZheHasThreeProngsJoinedInTheMiddle) {
  auto rows = inked_rows(GetParam().glyph(kZheCode));
  ASSERT_GE(rows.size(), 3u);  // a top, a middle and a bottom row
  EXPECT_EQ(runs(rows.front()), 3);
  EXPECT_EQ(runs(rows.back()), 3);
  EXPECT_TRUE(std::any_of(rows.begin() + 1, rows.end() - 1,
                          [](uint8_t row) { return runs(row) == 1; }));
}

INSTANTIATE_TEST_SUITE_P(AllFonts, FontShapes, testing::ValuesIn(kFonts),
                         [](const testing::TestParamInfo<Font>& info) {
                           return "h" + std::to_string(info.param.height);
                         });

// Codes 32-126 are plain ASCII.
TEST(Cp866Unicode, PrintableAsciiMapsToItself) {
  constexpr int kFirstPrintable = 0x20;  // space
  constexpr int kLastPrintable = 0x7E;   // tilde
  for (int code = kFirstPrintable; code <= kLastPrintable; ++code) {
    EXPECT_EQ(rc::kCp866Unicode[code], static_cast<char32_t>(code)) << code;
  }
}

// Every code shows its own character, so Unicode text maps back to one code.
TEST(Cp866Unicode, NoTwoCodesShowTheSameCharacter) {
  std::vector<char32_t> chars(std::begin(rc::kCp866Unicode), std::end(rc::kCp866Unicode));
  std::ranges::sort(chars);
  EXPECT_EQ(std::ranges::adjacent_find(chars), chars.end());
}

// 0xB0-0xDF are the shades, frames and half blocks of text-mode windows.
TEST(Cp866Unicode, FrameCodesAreBoxDrawingOrBlocks) {
  constexpr int kFirstFrameCode = 0xB0;
  constexpr int kLastFrameCode = 0xDF;
  constexpr char32_t kFirstBox = 0x2500;   // start of Box Drawing
  constexpr char32_t kLastBlock = 0x259F;  // end of Block Elements
  for (int code = kFirstFrameCode; code <= kLastFrameCode; ++code) {
    EXPECT_GE(rc::kCp866Unicode[code], kFirstBox) << std::hex << code;
    EXPECT_LE(rc::kCp866Unicode[code], kLastBlock) << std::hex << code;
  }
}

}  // namespace
