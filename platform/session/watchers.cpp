#include "session/watchers.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "backends/device.h"
#include "options.h"

namespace rc {

Watchers::Watchers(const Options& options, bool backend_records, bool backend_wants_history,
                   std::function<IndexedImage()> shown, std::function<KeptPicture(IndexedImage&)> kept)
    : options_(options), shown_(std::move(shown)), kept_(std::move(kept)) {
  std::string error;
  if (!options_.trace_path.empty() && !trace_.open(options_.trace_path, &error)) throw std::runtime_error(error);
  if (!options_.snapshot_dir.empty()) {
    std::error_code code;
    std::filesystem::create_directories(options_.snapshot_dir, code);
    if (code) {
      // the snapshots only watch the run: it goes on without them, and the
      // snapshots that then fail too are not reported again
      warn(options_, "cannot make the snapshot folder " + options_.snapshot_dir + ": " + code.message());
      snapshot_failed_ = true;
    }
  }
  // a window records what it shows itself, in real time
  if (!options_.record_path.empty() && !backend_records) {
    recorder_ = std::make_unique<Recorder>(options_.record_path);
    if (!recorder_->ok()) {
      // like the snapshots, the run goes on without it
      warn(options_, recorder_->error());
      recorder_.reset();
    }
  }
  if (options_.history || backend_wants_history) {
    history_ = std::make_unique<History>(static_cast<size_t>(options_.history_mb) * kBytesPerMb);
    // each picture names the call it followed, and where it was made
    calls_.set_on(true);
  }
}

Watchers::~Watchers() = default;

// The log keeps the line first: it may hold the program there, before the
// call's line is in the trace, as before the call is made.
void Watchers::call(const SourceLocation& site) {
  const TraceLine& line = calls_.on() ? calls_.keep(site) : unlogged_line_;
  if (trace_.on()) trace_.write(line, options_.trace_sites ? std::optional(call_site(site)) : std::nullopt);
}

void Watchers::snapshot() {
  if (options_.snapshot_dir.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "%03d.png", ++snapshot_count_);
  std::string error;
  if (!write_png((std::filesystem::path(options_.snapshot_dir) / name).string(), shown_(), &error) &&
      !snapshot_failed_) {
    // say it once; the run itself goes on
    warn(options_, error);
    snapshot_failed_ = true;
  }
}

// Building the picture costs a copy of the screen, so a wait that is over
// before the recording could take a frame does not build it.
void Watchers::record(double from, double until) {
  if (!recorder_ || until < recorder_->next_frame_at()) return;
  recorder_->shown(shown_(), from, until);
}

// The history compares only the rows drawn since the last picture, read
// where they lie, so a wait after one pixel costs a row, not a page.
void Watchers::keep(double at) {
  if (!history_) return;
  const KeptPicture picture = kept_(kept_scratch_);
  std::lock_guard lock(history_mutex_);
  const LoggedCall call = calls_.newest();
  const std::string site =
      call.site.file.empty() ? "" : std::string(call.site.file) + ":" + std::to_string(call.site.line);
  const size_t first = history_->first();
  history_->push(picture, at, call.text, site, call.number, texts_.keep());
  // the texts of pictures no longer held go with them
  if (history_->first() != first) texts_.forget_before(history_->first_texts_version());
}

bool Watchers::read_history(const std::function<void(const History&)>& read) {
  if (!history_) return false;
  std::lock_guard lock(history_mutex_);
  read(*history_);
  return true;
}

void Watchers::show_frames(std::function<void()> changed) {
  frame_changed_ = std::move(changed);
  publish(true);
}

// The picture is copied at the program's waits only, so a window never
// shows a page half-way through a drawing call, and drawing costs nothing
// extra; one copy a frame is a few microseconds.
void Watchers::publish(bool now) {
  if (!frame_changed_) return;
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - last_frame_time_ < std::chrono::duration<double, std::milli>(kFrameMs)) return;
  last_frame_time_ = time;
  IndexedImage picture = shown_();
  {
    std::lock_guard lock(frame_mutex_);
    if (picture.width == frame_.width && picture.pixels == frame_.pixels && picture.palette == frame_.palette) return;
    frame_ = std::move(picture);
    ++frame_version_;
  }
  frame_changed_();
}

bool Watchers::latest_frame(uint64_t& version, IndexedImage& frame) {
  std::lock_guard lock(frame_mutex_);
  if (frame_version_ == version) return false;
  version = frame_version_;
  frame = frame_;
  return true;
}

void Watchers::finish(double at) {
  snapshot();
  keep(at);
  calls_.publish();
  if (recorder_ && !recorder_->finish(shown_(), at)) warn(options_, recorder_->error());
  std::fflush(stdout);
  trace_.close();
}

}  // namespace rc
