#include "recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace rc {

namespace {

// The canvas is the largest screen; the file's own size is set to the
// largest picture shown when it is closed.
constexpr int kCanvasWidth = FrameTimeline::kScreenWidth, kCanvasHeight = FrameTimeline::kScreenHeight;
constexpr int kColourMapSize = 16;   // the palette, a power of two as the format wants
constexpr long kScreenSizeOffset = 6;  // where the logical screen's width and height stand in the file

}  // namespace

// The open file.
struct Recorder::Encoder {
  GifFileType* gif = nullptr;
  int error = 0;

  bool failed() const { return error != 0; }

  void note(int result) {
    if (result == GIF_ERROR && !error) error = gif->Error ? gif->Error : E_GIF_ERR_WRITE_FAILED;
  }

  // Writes the part `area` of the screen that shows `picture` as one frame
  // that stays `delay` hundredths, with the picture's colours.
  void put_frame(const IndexedImage& picture, const FrameTimeline::Area& area, long delay) {
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, static_cast<int>(delay), NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    note(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
    GifColorType map[kColourMapSize] = {};
    for (size_t i = 0; i < picture.palette.size() && i < kColourMapSize; ++i)
      map[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
    ColorMapObject* local = GifMakeMapObject(kColourMapSize, map);
    note(EGifPutImageDesc(gif, area.left, area.top, area.width(), area.height(), false, local));
    GifFreeMapObject(local);
    std::vector<GifByteType> line(area.width());
    for (int y = area.top; y <= area.bottom && !failed(); ++y) {
      for (int x = area.left; x <= area.right; ++x) line[x - area.left] = FrameTimeline::index_at(picture, x, y);
      note(EGifPutLine(gif, line.data(), area.width()));
    }
  }

  // A frame of the timeline: its area for its own delay, then one pixel for
  // each repeat that carries the rest of a long delay.
  void write(const FrameTimeline::Frame& frame) {
    put_frame(frame.picture, frame.area, frame.delays.front());
    FrameTimeline::Area pixel;
    pixel.add(0, 0);
    for (size_t i = 1; i < frame.delays.size() && !failed(); ++i) put_frame(frame.picture, pixel, frame.delays[i]);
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

double Recorder::next_frame_at() const { return timeline_.next_frame_at(); }

void Recorder::shown(const IndexedImage& picture, double from, double until) {
  if (!ok_) return;
  timeline_.shown(picture, from, until);
  write_completed();
}

void Recorder::write_completed() {
  for (const FrameTimeline::Frame& frame : timeline_.completed()) encoder_->write(frame);
}

bool Recorder::finish(const IndexedImage& picture, double until) {
  if (!ok_) return false;
  timeline_.finish(picture, until);
  write_completed();
  int error = 0;
  const bool closed = EGifCloseFile(encoder_->gif, &error) == GIF_OK;
  encoder_->gif = nullptr;
  ok_ = false;
  if (encoder_->failed() || !closed) {
    error_ = "cannot record to " + path_ + ": " + GifErrorString(encoder_->failed() ? encoder_->error : error);
    return false;
  }
  // the file's size is the largest picture shown, so a 640 x 350 run is not padded
  std::FILE* file = std::fopen(path_.c_str(), "r+b");
  const int width = timeline_.covered_width(), height = timeline_.covered_height();
  const uint8_t size[4] = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
  const bool patched = file && std::fseek(file, kScreenSizeOffset, SEEK_SET) == 0 &&
                       std::fwrite(size, 1, sizeof size, file) == sizeof size;
  if (file) std::fclose(file);
  if (!patched) error_ = "cannot record to " + path_ + ": the file could not be completed";
  return patched;
}

}  // namespace rc
