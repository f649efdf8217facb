// Recording what the screen shows as an animated GIF. The recorder is told
// which picture is on the screen and from when; its timeline keeps a frame
// at most every 40 ms and gives each frame the time it stayed on the screen
// as its delay (frame_timeline.h), and the recorder writes every frame as
// soon as that time is known, so a run of any length needs only a few
// pictures' worth of memory.
#pragma once
#include <memory>
#include <string>

#include "frame_timeline.h"
#include "image.h"

namespace rc {

class Recorder {
 public:
  // The shortest time a frame stays on the screen.
  static constexpr double kMinFrameMs = FrameTimeline::kMinFrameMs;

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
  void write_completed();

  std::string path_;
  std::unique_ptr<Encoder> encoder_;
  bool ok_ = false;
  std::string error_;
  FrameTimeline timeline_;
};

}  // namespace rc
