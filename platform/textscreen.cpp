#include "textscreen.h"

#include <algorithm>

namespace rc {

namespace {
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kBell = 7, kBackspace = 8, kTab = 9, kLineFeed = 10, kReturn = 13;
constexpr int kTabStop = 8;
}  // namespace

void TextScreen::reset(int rows) {
  rows_ = rows;
  column_ = row_ = 0;
  cells_.assign(static_cast<size_t>(rows) * kTextColumns, kBlank);
}

void TextScreen::put(int column, int row, uint8_t code) {
  cells_[row * kTextColumns + column] = code;
  if (listener_) listener_->cell_written(column, row, code);
}

void TextScreen::new_line() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  // the top line leaves the screen and a blank one appears at the bottom
  std::copy(cells_.begin() + kTextColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kTextColumns, cells_.end(), kBlank);
  if (listener_) listener_->scrolled();
}

void TextScreen::write(uint8_t code) {
  switch (code) {
    case kReturn: column_ = 0; return;
    case kLineFeed: new_line(); return;
    case kBackspace: column_ = std::max(column_ - 1, 0); return;
    case kBell: return;
    case kTab:
      do write(kBlank);
      while (column_ % kTabStop != 0);
      return;
    default: break;
  }
  put(column_, row_, code);
  // the cursor wraps as soon as the last column is written, as the PC's did
  if (++column_ == kTextColumns) {
    column_ = 0;
    new_line();
  }
}

void TextScreen::erase_back() {
  if (column_ == 0) return;
  --column_;
  put(column_, row_, kBlank);
}

}  // namespace rc
