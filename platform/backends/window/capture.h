// What the window keeps of what it shows, in real time: the picture saved
// as a PNG (PrintScreen), the screen recorded as a GIF (--record, or
// Shift+PrintScreen), and the short notices that tell where they went or
// why they failed, in the title and, in full, on standard error. Only the
// program's pictures are kept: never the badge or the panel.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "image.h"
#include "recorder.h"

namespace rc {

class WindowCapture {
 public:
  // Files are named after `program`, and so are the messages.
  explicit WindowCapture(std::string program);

  // Saves `picture`, the one shown, at its native size as palette
  // indices, in a new file of the current folder.
  void save_picture(const IndexedImage& picture);

  // Starts recording into `path` what is shown from now on, `picture`
  // first; a file that cannot be made is told of, and nothing is recorded.
  void start_recording(const std::string& path, const IndexedImage& picture);
  // Completes the recording under way, if any, `picture` shown until now,
  // and tells where it went.
  void stop_recording(const IndexedImage& picture);
  // Shift+PrintScreen: starts a recording into a new file of the current
  // folder, or stops the one under way.
  void toggle_recording(const IndexedImage& picture);
  bool recording() const { return recorder_ != nullptr; }
  // Tells the recording that `picture` is shown now (it keeps a frame at
  // most every Recorder::kMinFrameMs).
  void shown(const IndexedImage& picture);

  // The notice to show while it is new, if any.
  const std::optional<std::string>& notice() const { return notice_; }
  // Forgets a notice whose time has passed; true when it did.
  bool notice_ended();
  // How long the window's event loop may wait for an event, `timeout` ms
  // at most (for ever when negative), so that a notice ends on time and a
  // recording looks again at the picture that waits for its frame.
  int wait_ms(int timeout) const;

 private:
  using Clock = std::chrono::steady_clock;

  // A notice for the title; the same in full, `message`, on standard error.
  void notify(const std::string& notice, const std::string& message);
  // A new file in the current folder, named after the program and the time.
  std::string stamped_name(const char* extension) const;
  // Milliseconds since the recording began.
  double recording_time() const;

  const std::string program_;
  std::optional<std::string> notice_;
  Clock::time_point notice_until_;
  std::unique_ptr<Recorder> recorder_;
  Clock::time_point recording_start_;
};

}  // namespace rc
