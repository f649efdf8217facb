#include "recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace rc {

namespace {

// Every picture fits the largest screen, 640 x 480; the file's own size is
// set to what the frames really covered when it is closed.
constexpr int kCanvasWidth = 640, kCanvasHeight = 480;
constexpr int kColourMapSize = 16;   // the palette, a power of two as the format wants
constexpr int kLongestDelay = 65535;  // in hundredths of a second, the most one frame can hold
constexpr long kScreenSizeOffset = 6;  // where the logical screen's width and height stand in the file
constexpr double kMsPerDelayUnit = 10;

// A frame's area on the canvas.
struct Area {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
  bool empty() const { return right < left; }
  void add(int x, int y) {
    if (empty()) {
      left = right = x;
      top = bottom = y;
      return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

// Hundredths of a second since the start, rounded: a frame's delay is the
// difference of two of these, so the delays add up to the whole run.
long delay_units(double ms) { return std::lround(ms / kMsPerDelayUnit); }

}  // namespace

// The file and what a viewer's canvas shows after the frames written so far.
struct Recorder::Encoder {
  GifFileType* gif = nullptr;
  std::vector<uint8_t> canvas = std::vector<uint8_t>(kCanvasWidth * kCanvasHeight);
  std::vector<Rgb> palette;    // of the last frame written
  int width = 0, height = 0;   // of the last frame written
  int covered_width = 0, covered_height = 0;
  int error = 0;

  bool failed() const { return error != 0; }

  void note(int result) {
    if (result == GIF_ERROR && !error) error = gif->Error ? gif->Error : E_GIF_ERR_WRITE_FAILED;
  }

  // Writes the part `area` of the canvas as one frame that stays `delay` hundredths.
  void put_frame(const Area& area, long delay, const std::vector<Rgb>& colours) {
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, static_cast<int>(delay), NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    note(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
    GifColorType map[kColourMapSize] = {};
    for (size_t i = 0; i < colours.size() && i < kColourMapSize; ++i) map[i] = {colours[i].r, colours[i].g, colours[i].b};
    ColorMapObject* local = GifMakeMapObject(kColourMapSize, map);
    const int w = area.right - area.left + 1, h = area.bottom - area.top + 1;
    note(EGifPutImageDesc(gif, area.left, area.top, w, h, false, local));
    GifFreeMapObject(local);
    for (int y = area.top; y <= area.bottom && !failed(); ++y)
      note(EGifPutLine(gif, canvas.data() + y * kCanvasWidth + area.left, w));
    covered_width = std::max(covered_width, area.right + 1);
    covered_height = std::max(covered_height, area.bottom + 1);
  }

  // The picture as the next frame: only the part that differs from the
  // canvas is written, unless the colours changed, which a viewer would
  // not apply to the pixels it keeps. Where a smaller picture follows a
  // larger one, the rest of the larger one is cleared to colour 0.
  void write(const IndexedImage& picture, long delay) {
    const int extent_w = std::max(width, picture.width), extent_h = std::max(height, picture.height);
    const bool repaint = palette != picture.palette;
    Area area;
    for (int y = 0; y < extent_h; ++y) {
      for (int x = 0; x < extent_w; ++x) {
        const bool inside = x < picture.width && y < picture.height;
        const uint8_t index = inside ? picture.pixels[y * picture.width + x] : 0;
        uint8_t& kept = canvas[y * kCanvasWidth + x];
        if (kept != index || repaint) area.add(x, y);
        kept = index;
      }
    }
    // a picture like the last still takes its time, as one unchanged pixel
    if (area.empty()) area.add(0, 0);
    palette = picture.palette;
    width = picture.width;
    height = picture.height;
    // a frame holds at most so long; the rest of its time goes to repeats of one pixel
    put_frame(area, std::min<long>(delay, kLongestDelay), palette);
    for (delay -= kLongestDelay; delay > 0 && !failed(); delay -= kLongestDelay) {
      Area pixel;
      pixel.add(0, 0);
      put_frame(pixel, std::min<long>(delay, kLongestDelay), palette);
    }
  }
};

Recorder::Recorder(const std::string& path) : path_(path), encoder_(std::make_unique<Encoder>()) {
  // made like any other file the user writes, readable as the umask allows
  const int kFileMode = 0666;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    error_ = "cannot record to " + path + ": " + std::strerror(errno);
    return;
  }
  int error = 0;
  encoder_->gif = EGifOpenFileHandle(fd, &error);
  if (!encoder_->gif) {
    close(fd);
    error_ = "cannot record to " + path + ": " + GifErrorString(error);
    return;
  }
  EGifSetGifVersion(encoder_->gif, true);
  // the palette goes with every frame, since setbkcolor may change it
  const int kColourBits = 4;
  encoder_->note(EGifPutScreenDesc(encoder_->gif, kCanvasWidth, kCanvasHeight, kColourBits, 0, nullptr));
  ok_ = !encoder_->failed();
  if (!ok_) error_ = "cannot record to " + path + ": " + GifErrorString(encoder_->error);
}

Recorder::~Recorder() {
  if (encoder_->gif) EGifCloseFile(encoder_->gif, nullptr);
}

double Recorder::next_frame_at() const { return has_pending_ ? pending_since_ + kMinFrameMs : 0; }

void Recorder::shown(const IndexedImage& picture, double from, double until) {
  if (!ok_) return;
  const bool same = picture.width == shown_.width && picture.height == shown_.height &&
                    picture.pixels == shown_.pixels && picture.palette == shown_.palette;
  if (!same) {
    shown_ = picture;
    shown_since_ = from;
    changed_ = true;
  }
  // a new picture becomes a frame once the last frame has had its 40 ms;
  // one that is gone before then is left out
  if (changed_ && until >= next_frame_at()) take(shown_, std::max(shown_since_, next_frame_at()));
}

void Recorder::take(const IndexedImage& picture, double at) {
  if (has_pending_) write_pending(at);
  pending_ = picture;
  pending_since_ = at;
  has_pending_ = true;
  changed_ = false;
}

void Recorder::write_pending(double until) {
  encoder_->write(pending_, delay_units(until) - delay_units(pending_since_));
}

bool Recorder::finish(const IndexedImage& picture, double until) {
  if (!ok_) return false;
  shown(picture, until, until);
  // the picture at the end is kept, however short the last frame before it
  if (changed_) take(shown_, until);
  if (has_pending_) write_pending(until);
  int error = 0;
  const bool closed = EGifCloseFile(encoder_->gif, &error) == GIF_OK;
  encoder_->gif = nullptr;
  ok_ = false;
  if (encoder_->failed() || !closed) {
    error_ = "cannot record to " + path_ + ": " + GifErrorString(encoder_->failed() ? encoder_->error : error);
    return false;
  }
  // the file's size is what the frames covered, so a 640 x 350 run is not padded
  std::FILE* file = std::fopen(path_.c_str(), "r+b");
  const uint8_t size[4] = {uint8_t(encoder_->covered_width), uint8_t(encoder_->covered_width >> 8),
                           uint8_t(encoder_->covered_height), uint8_t(encoder_->covered_height >> 8)};
  const bool patched = file && std::fseek(file, kScreenSizeOffset, SEEK_SET) == 0 &&
                       std::fwrite(size, 1, sizeof size, file) == sizeof size;
  if (file) std::fclose(file);
  if (!patched) error_ = "cannot record to " + path_ + ": the file could not be completed";
  return patched;
}

}  // namespace rc
