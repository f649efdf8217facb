/*
 * Saves pictures, feeds the recording and reports on both through one timed notice. Holding a
 * recorder is what marks a recording as under way, so at most one runs. Times come from the steady
 * clock, so setting the system's clock moves neither a notice's end nor a frame.
 */
#include "backends/window/capture.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace rc {

namespace {
using Milliseconds = std::chrono::duration<double, std::milli>;
// How long the title shows where a saved picture went.
constexpr double kNoticeMs = 3000;
}  // namespace

WindowCapture::WindowCapture(std::string program) : program_(std::move(program)) {}

std::string WindowCapture::stamped_name(const char* extension) const {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  const std::string base = program_ + "-" + stamp;
  std::string name = base + extension;
  // A second file in the same second ends in -2, the next in -3.
  for (int n = 2; std::filesystem::exists(name); ++n) name = base + "-" + std::to_string(n) + extension;
  return name;
}

void WindowCapture::notify(const std::string& notice, const std::string& message) {
  notice_ = notice;
  std::fprintf(stderr, "%s: %s\n", program_.c_str(), message.c_str());
  notice_until_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(Milliseconds(kNoticeMs));
}

// True once for each notice, since it is cleared here.
bool WindowCapture::notice_ended() {
  if (!notice_ || Clock::now() < notice_until_) return false;
  notice_.reset();
  return true;
}

int WindowCapture::wait_ms(int timeout) const {
  // A negative timeout has to be replaced, as std::min would keep it and wait for ever: -1 with
  // 1200 ms of notice left gives 1200. For the same reason an overdue notice counts as 0, not as a
  // negative wait.
  const auto narrow = [&timeout](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
  if (notice_) narrow(std::max(0, static_cast<int>(Milliseconds(notice_until_ - Clock::now()).count())));
  if (recorder_) narrow(static_cast<int>(Recorder::kMinFrameMs));
  return timeout;
}

void WindowCapture::save_picture(const IndexedImage& picture) {
  const std::string name = stamped_name(".png");
  std::string error;
  if (write_png(name, picture, &error))
    notify("saved " + name, "saved the screen as " + std::filesystem::absolute(name).string());
  else
    notify("could not save the screen", error);
}

double WindowCapture::recording_time() const { return Milliseconds(Clock::now() - recording_start_).count(); }

void WindowCapture::start_recording(const std::string& path, const IndexedImage& picture) {
  // Held locally until it proves good, so a failure leaves recorder_ untouched. The clock starts
  // after the file is made, which puts the first picture at 0.
  auto recorder = std::make_unique<Recorder>(path);
  if (!recorder->ok()) return notify("could not record", recorder->error());
  recorder_ = std::move(recorder);
  recording_start_ = Clock::now();
  recorder_->shown(picture, 0, 0);
}

void WindowCapture::stop_recording(const IndexedImage& picture) {
  if (!recorder_) return;
  // Path and error are copied because the recorder that holds them is gone before the notice is
  // built.
  const std::string path = recorder_->path();
  const bool saved = recorder_->finish(picture, recording_time());
  const std::string error = recorder_->error();
  recorder_.reset();
  if (saved) notify("recorded " + path, "recorded the screen as " + std::filesystem::absolute(path).string());
  else notify("could not record", error);
}

void WindowCapture::toggle_recording(const IndexedImage& picture) {
  if (recorder_) stop_recording(picture);
  else start_recording(stamped_name(".gif"), picture);
}

void WindowCapture::shown(const IndexedImage& picture) {
  if (recorder_) recorder_->shown(picture, recording_time(), recording_time());
}

}  // namespace rc
