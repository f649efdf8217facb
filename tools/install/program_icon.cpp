/*
 * Takes the last PNG, in sorted order, whose size differs from the text screen's and shrinks it
 * once for each requested size. The picture's commonest palette index becomes the background,
 * which fills the square and is left out of the vote for each pixel. Colours stay palette indices
 * throughout, so none are blended.
 */
#include "program_icon.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "image.h"
#include "textscreen.h"

namespace rc::install {
namespace {

namespace fs = std::filesystem;

// The text screen's picture: its cells of the 8 x 16 font.
constexpr int kCellWidth = 8, kCellHeight = 16;
constexpr int kTextWidth = kTextColumns * kCellWidth, kTextHeight = kTextRows * kCellHeight;
// Every mode fills a 4:3 picture, as on a monitor of the time.
constexpr int kAspectWidth = 4, kAspectHeight = 3;
constexpr size_t kIndices = 256;  // a palette's most colours

// The index that most of the picture's pixels hold.
uint8_t most_common(const IndexedImage& picture) {
  std::array<size_t, kIndices> counts{};
  for (const uint8_t index : picture.pixels) ++counts[index];
  return static_cast<uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// The picture drawn into a square of `size` pixels, as the header says.
IndexedImage scaled(const IndexedImage& picture, int size, uint8_t background) {
  IndexedImage icon{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size, background), picture.palette};
  // Size 48 gives a picture 36 rows high with 6 background rows above it.
  const int shown = size * kAspectHeight / kAspectWidth, top = (size - shown) / 2;
  for (int y = 0; y < shown; ++y) {
    const int from_row = y * picture.height / shown;
    // Bands meet without gaps: 350 rows shown as 36 give rows 0 to 8, then 9 to 18. The maximum
    // keeps one row in the band when the icon is larger than the picture.
    const int to_row = std::max(from_row + 1, (y + 1) * picture.height / shown);
    for (int x = 0; x < size; ++x) {
      const int from_column = x * picture.width / size;
      const int to_column = std::max(from_column + 1, (x + 1) * picture.width / size);
      std::array<size_t, kIndices> counts{};
      for (int row = from_row; row < to_row; ++row) {
        for (int column = from_column; column < to_column; ++column) ++counts[picture.pixels[row * picture.width + column]];
      }
      // Cleared after counting, so a single line pixel outvotes any amount of background; a block
      // of background alone keeps the fill. Ties go to the lowest index.
      counts[background] = 0;
      const auto most = std::max_element(counts.begin(), counts.end());
      if (*most > 0) icon.pixels[static_cast<size_t>(top + y) * size + x] = static_cast<uint8_t>(most - counts.begin());
    }
  }
  return icon;
}

}  // namespace

bool write_icons(const std::string& snapshots, const std::string& out, const std::string& icon,
                 const std::vector<int>& sizes, std::string* error) {
  std::vector<fs::path> names;
  std::error_code failure;
  // A folder that cannot be opened yields no entries, so it ends in the no-graphics error below.
  for (const auto& entry : fs::directory_iterator(snapshots, failure)) {
    if (entry.path().extension() == ".png") names.push_back(entry.path());
  }
  // Directory order is unspecified, and this sort compares text: 10.png comes before 9.png unless
  // the numbers are padded.
  std::sort(names.begin(), names.end());
  IndexedImage picture;
  for (auto name = names.rbegin(); name != names.rend() && picture.pixels.empty(); ++name) {
    IndexedImage snapshot;
    if (!read_png(name->string(), &snapshot, error)) return false;
    if (snapshot.width != kTextWidth || snapshot.height != kTextHeight) picture = snapshot;
  }
  if (picture.pixels.empty()) {
    *error = "the demo's snapshots in " + snapshots + " hold no picture of graphics";
    return false;
  }
  const uint8_t background = most_common(picture);
  for (const int size : sizes) {
    const std::string side = std::to_string(size);
    const fs::path folder = fs::path(out) / (side + "x" + side) / "apps";
    fs::create_directories(folder, failure);
    if (!write_png((folder / (icon + ".png")).string(), scaled(picture, size, background), error)) return false;
  }
  return true;
}

}  // namespace rc::install
