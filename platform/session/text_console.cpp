#include "session/text_console.h"

#include <unistd.h>

#include <cstdio>

#include "cp866.h"
#include "fonts.h"
#include "pixels.h"

namespace rc {

namespace {

constexpr int kCellWidth = 8;
constexpr int kTallCell = 16;    // the text screen, and console text over 480 lines
constexpr int kShortCell = 14;   // console text over 350 lines
constexpr int kShortScreenHeight = 350;
constexpr int kTextScreenWidth = kTextColumns * kCellWidth;
constexpr int kTextScreenHeight = kTextRows * kTallCell;
// Console text is drawn as the PC's text cursor drew it: light grey
// glyphs on cells of colour 0.
constexpr int kConsoleInk = LIGHTGRAY;
constexpr int kConsolePaper = BLACK;

const uint8_t* cell_glyph(uint8_t code, int cell_height) {
  return cell_height == kShortCell ? kFont8x14[code] : kFont8x16[code];
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

TextConsole::TextConsole(bool echoes) : echoes_(echoes), stdout_is_terminal_(isatty(STDOUT_FILENO)) {
  text_.set_listener(this);
}

void TextConsole::echo(std::string_view cp866) {
  for (char c : cp866) {
    if (c == '\n') text_.write(kKeyEnter);
    text_.write(static_cast<uint8_t>(c));
  }
  if (!echoes_) return;
  std::fputs(cp866_to_utf8(cp866).c_str(), stdout);
  if (stdout_is_terminal_) std::fflush(stdout);
}

void TextConsole::write(std::string_view utf8) { echo(to_cp866(utf8)); }

void TextConsole::clear() {
  text_.reset(text_.rows());
  if (echoes_ && stdout_is_terminal_) {
    // the terminal is the text screen: clear it and home its cursor
    std::fputs("\x1b[2J\x1b[H", stdout);
    std::fflush(stdout);
  }
}

// A mode switch starts every mode afresh, as the adapter did: the
// console's cursor goes to the top left of a blank screen.
void TextConsole::show_over(Raster* page) {
  page_ = page;
  text_.reset(page ? page->height() / cell_height() : kTextRows);
}

int TextConsole::cell_height() const {
  return page_ && page_->height() == kShortScreenHeight ? kShortCell : kTallCell;
}

int TextConsole::cursor_x() const { return text_.column() * kCellWidth; }

int TextConsole::cursor_y() const { return text_.row() * cell_height(); }

// The text screen keeps its cells itself; over graphics they are drawn on the page.
void TextConsole::cell_written(int column, int row, uint8_t code) {
  if (!page_) return;
  const int height = cell_height();
  page_->glyph(page_->visual_page(), cell_glyph(code, height), height, column * kCellWidth, row * height, kConsoleInk,
               kConsolePaper);
}

void TextConsole::scrolled() {
  if (page_) page_->scroll_up(page_->visual_page(), cell_height());
  if (scrolled_) scrolled_(cell_height());
}

// --- typed input ---

void TextConsole::edit_line(const std::function<Key()>& next_key) {
  const size_t kLineCapacity = 127;  // the longest line the console buffer took
  line_.clear();
  for (;;) {
    const Key key = next_key();
    if (key.code == 0) continue;  // function and cursor keys type nothing
    if (key.code == kKeyEnter) {
      echo("\n");
      break;
    }
    if (key.code == kKeyBackspace) {
      if (line_.empty()) continue;
      line_.pop_back();
      text_.erase_back();
      if (echoes_) std::fputs("\b \b", stdout);
      continue;
    }
    if ((key.code < kKeySpace && key.code != kKeyTab) || line_.size() == kLineCapacity) continue;
    line_ += static_cast<char>(key.code);
    echo(std::string_view(line_).substr(line_.size() - 1));
  }
  line_pos_ = 0;
  line_pending_ = true;
}

// Blanks and tabs before a token are skipped; it ends at a blank, a tab
// or the line end.
std::optional<std::string> TextConsole::take_token() {
  while (line_pos_ < line_.size() && is_blank(line_[line_pos_])) ++line_pos_;
  if (line_pos_ == line_.size()) {
    line_pending_ = false;  // the line end is skipped too
    return std::nullopt;
  }
  const size_t start = line_pos_;
  while (line_pos_ < line_.size() && !is_blank(line_[line_pos_])) ++line_pos_;
  return line_.substr(start, line_pos_ - start);
}

char TextConsole::take_char() {
  const char kLineEnd = 13;  // what a character read at the end of a line gives
  return line_pos_ < line_.size() ? line_[line_pos_++] : kLineEnd;
}

IndexedImage TextConsole::picture() const {
  Raster text;
  text.reset(kTextScreenWidth, kTextScreenHeight, 1);
  for (int row = 0; row < text_.rows(); ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      text.glyph(0, kFont8x16[text_.cell(column, row)], kTallCell, column * kCellWidth, row * kTallCell, kConsoleInk,
                 kConsolePaper);
    }
  }
  IndexedImage image;
  image.palette.assign(kStandardPalette.begin(), kStandardPalette.end());
  image.width = text.width();
  image.height = text.height();
  image.pixels.assign(text.page_pixels(0), text.page_pixels(0) + image.width * image.height);
  return image;
}

}  // namespace rc
