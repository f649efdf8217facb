// Palette-indexed PNG files: snapshots of the screen, and the golden
// pictures that tests compare them with.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rc {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// An image of palette indices, one byte a pixel, rows top to bottom.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height indices
  std::vector<Rgb> palette;     // the colour each index shows
};

// Writes an 8-bit palette-indexed PNG. Returns false, with a reason in
// *error when given, if the image is unfit (pixels that do not fill
// width x height, a palette that is empty or over 256 colours, an index
// beyond the palette; then no file is made) or if the file cannot be
// written (the system's reason, such as a missing directory; a
// half-written file is removed).
bool write_png(const std::string& path, const IndexedImage& image, std::string* error = nullptr);

// Reads a palette-indexed PNG of bit depth 1 to 8 into indices, one byte
// a pixel, and its palette; transparency is not kept. Returns false with a
// reason in *error for a missing file, a file that is not PNG, a damaged or
// truncated PNG, a PNG that is not palette-indexed, or one with an index
// beyond its palette; *image is left as it was.
bool read_png(const std::string& path, IndexedImage* image, std::string* error = nullptr);

}  // namespace rc
