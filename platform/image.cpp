// Palette-indexed PNG files through libpng.
//
// libpng reports errors by calling back and jumping (longjmp) to the
// setjmp point of the frame that drives it. A jump skips C++ destructors
// and leaves locals changed after setjmp indeterminate, so the frames that
// call setjmp here own no C++ objects: libpng's structures, the row
// pointers and the reason live in a state object of the caller, whose
// destructor frees them on every path, whether the decode or encode
// returns normally or through the jump.
#include "image.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace rc {
namespace {

// Room for libpng's longest message; it is copied into a fixed buffer
// because the error callback must not allocate before it jumps.
constexpr size_t kMaxReason = 256;

// Every PNG file begins with the same eight signature bytes.
constexpr size_t kSignatureBytes = 8;

// Screens and golden pictures are a few hundred pixels a side; the limit
// turns a corrupt or hostile header into a reason instead of a huge
// allocation.
constexpr png_uint_32 kMaxReadSide = 8192;

// Where the error callback leaves libpng's reason before jumping back.
struct PngFailure {
  char reason[kMaxReason] = {};
};

// Puts a reason of our own where libpng would have put one.
void set_reason(PngFailure* failure, const char* reason) {
  std::snprintf(failure->reason, sizeof failure->reason, "%s", reason);
}

// libpng's error callback: keeps the reason and jumps back to the setjmp
// point of the frame that drives libpng. It never returns.
void on_png_error(png_structp png, png_const_charp message) {
  set_reason(static_cast<PngFailure*>(png_get_error_ptr(png)), message);
  constexpr int kJumped = 1;  // what setjmp returns when the jump lands
  png_longjmp(png, kJumped);
}

// libpng's warning callback. Warnings (an odd ancillary chunk, a colour
// profile libpng dislikes) do not change the indices we read or write, and
// printing them would clutter test and program output, so they are
// dropped.
void on_png_warning(png_structp, png_const_charp) {}

// Encoder state, owned outside the setjmp frame (see the top of the file).
struct PngWriter {
  PngFailure failure;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_color> colours;
  std::vector<png_bytep> rows;

  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// Decoder state, owned outside the setjmp frame (see the top of the file).
struct PngReader {
  PngFailure failure;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;

  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Puts `reason` in *error when the caller asked for it; returns false so
// that failure paths can return it directly.
bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

// Says what makes `image` unfit to be a palette PNG, or returns an empty
// string when it is fit. Writer and reader both hold images to it, so
// every index in an image handed on names a palette colour.
std::string find_fault(const IndexedImage& image) {
  const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
  if (image.width <= 0 || image.height <= 0) {
    return "image is " + size + "; a PNG needs at least one pixel a side";
  }
  const size_t pixel_count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (image.pixels.size() != pixel_count) {
    return "image holds " + std::to_string(image.pixels.size()) + " indices, but " + size +
           " needs " + std::to_string(pixel_count);
  }
  if (image.palette.empty() || image.palette.size() > PNG_MAX_PALETTE_LENGTH) {
    return "palette has " + std::to_string(image.palette.size()) + " colours; a PNG palette holds 1 to " +
           std::to_string(PNG_MAX_PALETTE_LENGTH);
  }
  for (size_t i = 0; i < pixel_count; ++i) {
    if (image.pixels[i] >= image.palette.size()) {
      return "pixel (" + std::to_string(i % image.width) + ", " + std::to_string(i / image.width) +
             ") has index " + std::to_string(image.pixels[i]) + ", beyond the " +
             std::to_string(image.palette.size()) + "-colour palette";
    }
  }
  return {};
}

// Names a PNG colour type for a reason given to people.
const char* colour_type_name(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY: return "greyscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "greyscale with alpha";
    case PNG_COLOR_TYPE_RGB: return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "RGB with alpha";
    default: return "unknown";
  }
}

// Encodes `image`, already found fit, into the open `file`; on failure
// returns false with the reason in writer->failure.
bool encode_png(FILE* file, const IndexedImage& image, PngWriter* writer) {
  writer->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer->failure, on_png_error, on_png_warning);
  if (writer->png) writer->info = png_create_info_struct(writer->png);
  if (!writer->info) {
    set_reason(&writer->failure, "libpng could not be set up (out of memory?)");
    return false;
  }
  for (const Rgb& colour : image.palette) writer->colours.push_back({colour.r, colour.g, colour.b});
  // libpng copies each row before any transformation, so handing it our
  // const pixels through its non-const row type is safe.
  auto* pixels = const_cast<png_bytep>(image.pixels.data());
  for (int y = 0; y < image.height; ++y) writer->rows.push_back(pixels + static_cast<size_t>(y) * image.width);

  if (setjmp(png_jmpbuf(writer->png))) return false;
  png_init_io(writer->png, file);
  constexpr int kBitDepth = 8;  // one byte an index, as the image holds them
  png_set_IHDR(writer->png, writer->info, image.width, image.height, kBitDepth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(writer->png, writer->info, writer->colours.data(), static_cast<int>(writer->colours.size()));
  png_write_info(writer->png, writer->info);
  png_write_image(writer->png, writer->rows.data());
  png_write_end(writer->png, nullptr);
  return true;
}

// Decodes the palette PNG in `file`, whose signature has been read, into
// *image with one byte a pixel; on failure returns false with the reason in
// reader->failure.
bool decode_png(FILE* file, PngReader* reader, IndexedImage* image) {
  reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader->failure, on_png_error, on_png_warning);
  if (reader->png) reader->info = png_create_info_struct(reader->png);
  if (!reader->info) {
    set_reason(&reader->failure, "libpng could not be set up (out of memory?)");
    return false;
  }

  if (setjmp(png_jmpbuf(reader->png))) return false;
  png_init_io(reader->png, file);
  png_set_sig_bytes(reader->png, kSignatureBytes);
  png_set_user_limits(reader->png, kMaxReadSide, kMaxReadSide);
  png_read_info(reader->png, reader->info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  png_get_IHDR(reader->png, reader->info, &width, &height, &bit_depth, &colour_type, nullptr, nullptr, nullptr);
  if (colour_type != PNG_COLOR_TYPE_PALETTE) {
    std::snprintf(reader->failure.reason, sizeof reader->failure.reason,
                  "not a palette-indexed PNG (colour type %d, %s)", colour_type, colour_type_name(colour_type));
    return false;
  }
  // Indices of 1, 2 or 4 bits are spread to a byte each; a transparency
  // chunk is left aside, since only indices and colours are kept.
  png_set_packing(reader->png);
  png_set_interlace_handling(reader->png);
  png_read_update_info(reader->png, reader->info);

  png_colorp colours = nullptr;
  int colour_count = 0;
  png_get_PLTE(reader->png, reader->info, &colours, &colour_count);
  for (int i = 0; i < colour_count; ++i) image->palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pixels.resize(static_cast<size_t>(width) * height);
  for (png_uint_32 y = 0; y < height; ++y) reader->rows.push_back(image->pixels.data() + static_cast<size_t>(y) * width);
  png_read_image(reader->png, reader->rows.data());
  png_read_end(reader->png, nullptr);
  return true;
}

}  // namespace

bool write_png(const std::string& path, const IndexedImage& image, std::string* error) {
  const std::string context = "cannot write " + path + ": ";
  const std::string fault = find_fault(image);
  if (!fault.empty()) return fail(error, context + fault);

  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return fail(error, context + std::strerror(errno));
  std::string reason;
  {
    PngWriter writer;
    if (!encode_png(file, image, &writer)) reason = writer.failure.reason;
  }
  // Closing flushes the last buffered bytes, so a full disk may show only
  // here.
  if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno);
  if (reason.empty()) return true;
  // A half-written picture would pass for a damaged golden file later. Only
  // a regular file is removed: the path may name a device or a pipe.
  std::error_code ignored;  // the reason given is the write's, not this
  if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
  return fail(error, context + reason);
}

bool read_png(const std::string& path, IndexedImage* image, std::string* error) {
  const std::string context = "cannot read " + path + ": ";
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return fail(error, context + std::strerror(errno));

  png_byte signature[kSignatureBytes] = {};
  const size_t signature_read = std::fread(signature, 1, kSignatureBytes, file);
  IndexedImage decoded;
  std::string reason;
  if (std::ferror(file)) {
    reason = std::strerror(errno);  // a directory, for one
  } else if (signature_read != kSignatureBytes || png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
    reason = "not a PNG file";
  } else {
    PngReader reader;
    if (!decode_png(file, &reader, &decoded)) {
      // libpng says only "Read Error" when the data runs out.
      reason = std::feof(file) ? "the file ends early (truncated?)" : reader.failure.reason;
    }
  }
  std::fclose(file);
  if (reason.empty()) reason = find_fault(decoded);
  if (!reason.empty()) return fail(error, context + reason);
  *image = std::move(decoded);
  return true;
}

}  // namespace rc
