// Small pictures for the fill tests, drawn from rows of letters, one pixel
// a letter, and read back the same way, so a test shows its fixture and
// its expected result as pictures.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "screen.h"

namespace rc::test {

using Art = std::vector<std::string>;

inline const std::map<char, int>& colour_of_letter() {
  static const std::map<char, int> colours = {{'.', BLACK},   {'B', BLUE},      {'G', GREEN},  {'R', RED},
                                              {'M', MAGENTA}, {'L', LIGHTBLUE}, {'Y', YELLOW}, {'W', WHITE}};
  return colours;
}

// Draws the art with its top left at (left, top).
inline void draw_art(const Art& art, int left, int top) {
  for (size_t y = 0; y < art.size(); ++y)
    for (size_t x = 0; x < art[y].size(); ++x) putpixel(left + x, top + y, colour_of_letter().at(art[y][x]));
}

// The rectangle of `like` at (left, top) read back as letters, with a
// margin of that many pixels round it, so whatever leaked out shows too;
// '?' stands for a colour with no letter.
inline Art read_art(const Art& like, int left, int top, int margin = 0) {
  std::map<int, char> letter_of;
  for (auto [letter, colour] : colour_of_letter()) letter_of[colour] = letter;
  Art art;
  for (int y = -margin; y < static_cast<int>(like.size()) + margin; ++y) {
    std::string row;
    for (int x = -margin; x < static_cast<int>(like[0].size()) + margin; ++x) {
      const auto found = letter_of.find(getpixel(left + x, top + y));
      row += found == letter_of.end() ? '?' : found->second;
    }
    art.push_back(row);
  }
  return art;
}

// The art inside a margin of one letter, as read_art gives it with a
// margin of 1 when nothing leaked.
inline Art framed(const Art& art, char margin) {
  Art result{std::string(art[0].size() + 2, margin)};
  for (const auto& row : art) result.push_back(margin + row + margin);
  result.push_back(result[0]);
  return result;
}

}  // namespace rc::test
