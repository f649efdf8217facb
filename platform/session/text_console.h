// The console: the text screen and its cursor, the copy of its text on
// standard output where the back-end echoes it, the line editor of typed
// input and the typed line that the readers take their values from. While
// graphics are shown the same cursor writes over the shown page, in the
// PC's text cells: 8 x 16 over 480 lines, 8 x 14 over 350.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "image.h"
#include "keys.h"
#include "raster.h"
#include "textscreen.h"

namespace rc {

class TextConsole final : private TextScreen::Listener {
 public:
  explicit TextConsole(bool echoes);

  // Whether the text also goes to standard output (a terminal or headless run).
  bool echoes() const { return echoes_; }

  // Writes UTF-8 text at the cursor; a line feed also returns the cursor.
  void write(std::string_view utf8);
  // Clears the text screen and homes its cursor.
  void clear();
  // Where the cursor stands, in pixels of the screen it writes on.
  int cursor_x() const;
  int cursor_y() const;
  // From now on `scrolled` is told of every scroll, with how many pixels
  // the lines moved up, so that the texts on the screen move with them.
  void on_scroll(std::function<void(int pixels)> scrolled) { scrolled_ = std::move(scrolled); }

  // From now on the cursor writes over `page` (its visual page), with the
  // cells and rows of its height; null: the text screen again. Either way
  // the screen starts blank with the cursor at the top left.
  void show_over(Raster* page);

  // --- typed input ---
  // Reads one line, echoed and editable, from the keys that `next_key`
  // waits for, until Enter; the line is then pending for the readers.
  void edit_line(const std::function<Key()>& next_key);
  // Whether a typed line is being read from.
  bool line_pending() const { return line_pending_; }
  // The next blank-separated token of the pending line; none at its end,
  // and then the line (its line end too) is used up.
  std::optional<std::string> take_token();
  // The next character of the pending line, or the line end (13) once it
  // is used up; the line stays pending.
  char take_char();
  // Drops the rest of the pending line.
  void drop_line() { line_pending_ = false; }

  // The text screen as the PC showed it: 80 x 25 cells of 8 x 16, light
  // grey on black.
  IndexedImage picture() const;

 private:
  void echo(std::string_view cp866);
  int cell_height() const;
  void cell_written(int column, int row, uint8_t code) override;
  void scrolled() override;

  bool echoes_ = false;
  bool stdout_is_terminal_ = false;
  TextScreen text_;
  Raster* page_ = nullptr;  // the graphics the console writes over, if any
  std::function<void(int)> scrolled_;

  std::string line_;  // CP866
  size_t line_pos_ = 0;
  bool line_pending_ = false;
};

}  // namespace rc
