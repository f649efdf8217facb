// What watches a run without changing it: the call trace, the snapshots,
// the recording of what the screen shows, the history of the pictures
// shown, the publication of the shown picture to a window or page that
// presents it, and for a view beside the picture the latest calls and the
// texts on the screen. None of them can stop the run: a snapshot or
// recording that cannot be written is reported once, and the run goes on
// without it.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "call_site.h"
#include "history.h"
#include "image.h"
#include "recorder.h"
#include "session/call_log.h"
#include "session/screen_texts.h"
#include "trace.h"

namespace rc {

struct Options;

class Watchers {
 public:
  // Opens the trace (a std::runtime_error when it cannot be made, which
  // stops the run before it starts), the snapshot folder and, unless the
  // back-end records what it shows itself, the recording; starts the
  // history when the options or the back-end ask for it. `shown` builds
  // the picture as it is shown now; `kept` gives it as the history keeps
  // it, with the rows drawn since it last gave it (history.h), drawing
  // into the scratch picture it is given what it must build.
  Watchers(const Options& options, bool backend_records, bool backend_wants_history,
           std::function<IndexedImage()> shown, std::function<KeptPicture(IndexedImage&)> kept);
  ~Watchers();

  Trace& trace() { return trace_; }
  CallLog& calls() { return calls_; }
  ScreenTexts& texts() { return texts_; }

  // Whether the services' calls are watched, by the trace or the call log:
  // only then do they build their trace lines.
  bool calls_watched() const { return trace_.on() || calls_.on(); }
  // The trace line of the next call, for the service to add its parts to:
  // the call log's own, where it keeps it, while the log is on.
  TraceLine& next_line(long ms, std::string_view name) {
    TraceLine& line = calls_.on() ? calls_.next_line() : unlogged_line_;
    line.restart(ms, name);
    return line;
  }
  // The call a service made from `site`, as the line next_line gave: into
  // the trace (ended by the site under --trace-sites) and the call log,
  // each when on.
  void call(const SourceLocation& site);

  // Writes the shown picture as the next snapshot, when snapshots are on.
  void snapshot();
  // Tells the recording what is on the screen from `from` until `until`.
  void record(double from, double until);

  // Keeps the shown picture in the history, when one is kept and the
  // picture changed, as shown at program time `at` after the latest call.
  void keep(double at);
  // Calls `read` with the history locked, so that another thread (a window
  // presenting while the program runs) reads it whole; false, without the
  // call, when no history is kept. The program's next wait waits until
  // `read` returns, so it should only read.
  bool read_history(const std::function<void(const History&)>& read);

  // From now on the shown picture is handed over at the program's waits, at
  // most once a frame, and `changed` is called (on the program's thread)
  // whenever a new one is waiting.
  void show_frames(std::function<void()> changed);
  // Hands the shown picture over if it changed and a frame's time has
  // passed since the last one, or at once when `now` is set.
  void publish(bool now);
  // The newest picture handed over, when newer than `version` (which it updates).
  bool latest_frame(uint64_t& version, IndexedImage& frame);

  // At the end of the run, at program time `at`: the last snapshot and
  // picture kept, the recording completed, the trace closed.
  void finish(double at);

 private:
  const Options& options_;
  std::function<IndexedImage()> shown_;
  std::function<KeptPicture(IndexedImage&)> kept_;
  Trace trace_;
  CallLog calls_;
  TraceLine unlogged_line_{0, {}};  // the trace's line while the log is off
  ScreenTexts texts_;

  int snapshot_count_ = 0;
  bool snapshot_failed_ = false;

  // The run's recording, when --record asks for one and no window records it.
  std::unique_ptr<Recorder> recorder_;

  // The pictures shown, when kept; the program's thread writes it, any
  // thread reads it under the lock.
  std::unique_ptr<History> history_;
  std::mutex history_mutex_;
  IndexedImage kept_scratch_;  // what kept_ builds, its buffers reused from wait to wait

  std::function<void()> frame_changed_;
  std::mutex frame_mutex_;
  IndexedImage frame_;
  uint64_t frame_version_ = 0;
  std::chrono::steady_clock::time_point last_frame_time_;
};

}  // namespace rc
