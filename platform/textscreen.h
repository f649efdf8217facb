// The console's screen of character cells: a cursor that writes, wraps at
// the right edge and scrolls at the bottom, as a teletype console does.
// In text mode the cells are the 80 x 25 text screen; while graphics are
// shown the same cursor walks over the picture, and the owner draws each
// written cell there through the listener.
#pragma once
#include <cstdint>
#include <vector>

namespace rc {

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

class TextScreen {
 public:
  // Told of every cell written and of every scroll, to mirror them in pixels.
  struct Listener {
    virtual void cell_written(int column, int row, uint8_t code) = 0;
    virtual void scrolled() = 0;
   protected:
    ~Listener() = default;
  };

  explicit TextScreen(int rows = kTextRows) { reset(rows); }
  // Blank cells, `rows` rows, cursor at the top left.
  void reset(int rows);
  void set_listener(Listener* listener) { listener_ = listener; }

  // Writes one CP866 code: 13 returns the cursor to the line start, 10
  // moves it down a line (scrolling at the bottom), 8 moves it left, 9 to
  // the next tab stop, 7 rings no bell here; every other code is a glyph.
  void write(uint8_t code);
  // Moves the cursor one cell back and blanks that cell: erasing an echo.
  void erase_back();

  int rows() const { return rows_; }
  int column() const { return column_; }
  int row() const { return row_; }
  uint8_t cell(int column, int row) const { return cells_[row * kTextColumns + column]; }

 private:
  void put(int column, int row, uint8_t code);
  void new_line();

  int rows_ = kTextRows;
  int column_ = 0;
  int row_ = 0;
  std::vector<uint8_t> cells_;
  Listener* listener_ = nullptr;
};

}  // namespace rc
