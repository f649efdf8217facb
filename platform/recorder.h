// Recording what the screen shows as an animated GIF. The recorder is told
// which picture is on the screen and from when; it keeps a frame at most
// every 40 ms, gives each frame the time it stayed on the screen as its
// delay, and writes every frame as soon as that time is known, so a run of
// any length needs only a few pictures' worth of memory.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "image.h"

namespace rc {

class Recorder {
 public:
  // The shortest time a frame stays on the screen.
  static constexpr double kMinFrameMs = 40;

  // Opens `path` for writing; on failure `ok()` is false and `error()` says why.
  explicit Recorder(const std::string& path);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

  // `picture` is on the screen from `from` (ms) and still is at `until`.
  void shown(const IndexedImage& picture, double from, double until);
  // Until when nothing that is shown could become a frame: a caller may
  // leave out a picture that it knows will be gone by then.
  double next_frame_at() const;
  // The last frame ends at `until`; the file is completed and closed.
  // Gives false, with error() saying why, when the file could not be written.
  bool finish(const IndexedImage& picture, double until);

 private:
  struct Encoder;
  void take(const IndexedImage& picture, double at);
  void write_pending(double until);

  std::string path_;
  std::unique_ptr<Encoder> encoder_;
  bool ok_ = false;
  std::string error_;

  // The picture on the screen, and whether it is newer than the last frame.
  IndexedImage shown_;
  double shown_since_ = 0;
  bool changed_ = false;
  // The last frame taken: it is written once the next one is taken, when
  // its delay is known.
  IndexedImage pending_;
  double pending_since_ = 0;
  bool has_pending_ = false;
};

}  // namespace rc
