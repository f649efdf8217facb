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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "call_site.h"
#include "history.h"
#include "image.h"
#include "recorder.h"
#include "session/call_log.h"
#include "session/screen_texts.h"
#include "trace.h"

namespace rc {

struct Options;
class Raster;

// A pixel of the shown page and the calls that changed it, newest first.
struct PixelWriters {
  int colour = 0;
  std::vector<uint64_t> calls;
};

// A call that changed pixels, as the teaching view names it.
struct WriterCall {
  uint64_t number = 0;
  std::string call;  // "putpixel 420 150 9"
  std::string site;  // "rasterfill/rasterfill.cpp:111"
};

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
  // picture changed, as shown at program time `at` after the latest call;
  // samples the depth of the program's routines for the depth meter.
  void keep(double at);
  // Calls `read` with the history locked, so that another thread (a window
  // presenting while the program runs) reads it whole; false, without the
  // call, when no history is kept. The program's next wait waits until
  // `read` returns, so it should only read.
  bool read_history(const std::function<void(const History&)>& read);

  // --- which call gave a pixel its colour ---
  // Keeps, while the call log is on, which calls changed every pixel of
  // `raster` (Raster::keep_changes), and the calls that changed any, to
  // name them; as far back as the history of pictures reaches. On the
  // program's thread, as the log is turned on or off.
  void watch_writers(Raster& raster);
  // The call numbered `number` if it changed a pixel. Safe on any thread.
  std::optional<WriterCall> writer_call(uint64_t number) const;
  // The pixel at (x, y) of the shown page in graphics, and the calls
  // numbered at most `up_to` that changed it, `most` of them; none off the
  // page or without graphics. Only while the program is held, or from its
  // own thread.
  std::optional<PixelWriters> pixel_writers(int x, int y, uint64_t up_to, size_t most) const;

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

  // The call before the latest, kept if it changed a pixel.
  void note_writer();
  Raster* writers_raster_ = nullptr;
  mutable std::mutex writers_mutex_;
  std::vector<WriterCall> writer_calls_;  // by number, ascending

  std::function<void()> frame_changed_;
  std::mutex frame_mutex_;
  IndexedImage frame_;
  uint64_t frame_version_ = 0;
  std::chrono::steady_clock::time_point last_frame_time_;
};

}  // namespace rc
