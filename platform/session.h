// The state of one program run that the services share: the screen, the
// console, the keys, the program's clock, the trace and the snapshots, and
// the back-end beneath them. The public operations in screen.cpp and
// console.cpp are thin layers over it.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "keys.h"
#include "recorder.h"
#include "options.h"
#include "image.h"
#include "raster.h"
#include "screen.h"
#include "textscreen.h"
#include "trace.h"

namespace rc {

// Thrown to end the program from any depth of its routines; the run's
// entry catches it and exits with the code.
struct ProgramEnd {
  int code;
};

// Keys pressed on the program's clock: a parsed --keys script, or the
// characters of standard input in a headless run.
class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  // The next key, or none when the script has ended.
  virtual std::optional<ScriptKey> peek() = 0;
  virtual void pop() = 0;
};

// The drawing state that initgraph sets and the drawing calls use.
struct DrawState {
  int colour = WHITE;
  int background = BLACK;
  int fill_colour = WHITE;
  int fill_pattern = 1;  // solid
  int x = 0, y = 0;
};

class Session final : private TextScreen::Listener {
 public:
  // A run with these options on this back-end; the key script is parsed
  // here, so a bad script stops the run before the program starts.
  Session(Options options, std::unique_ptr<Backend> backend);
  ~Session();

  const Options& options() const { return options_; }
  Backend& backend() { return *backend_; }

  // --- clock ---
  // The program's clock in milliseconds since the start.
  double now() { return backend_->now(); }
  long ms() { return static_cast<long>(now()); }
  // Waits `ms` milliseconds by deadlines, so that short delays add up exactly.
  void delay(unsigned ms);

  // --- keys ---
  // Waits until a key code is there (pressing script keys when due).
  void await_key();
  // True when a key code is waiting; collects keys that have arrived.
  bool key_waiting();
  int take_code();
  Key take_key();

  // --- console ---
  // Writes UTF-8 text at the cursor; a line feed also returns the cursor.
  void write_console(std::string_view utf8);
  // Clears the text screen and homes its cursor.
  void clear_console();
  // Reads one line of keyboard input, echoed and editable, into the line buffer.
  void read_line();
  // The typed line being read from, and the reading position in it.
  std::string line;  // CP866
  size_t line_pos = 0;
  bool line_pending = false;

  // --- graphics ---
  // Ends the program with the message for drawing before graphics started.
  void require_graphics() {
    if (!graphics_on) fail_not_initialized();
  }
  bool graphics_on = false;
  int graph_result = 0;
  Raster raster;
  DrawState draw;
  // Switches to a graphics mode of this size, or back to the text screen.
  void enter_graphics(int width, int height, int pages);
  void leave_graphics();

  // --- recording ---
  Trace trace;
  // Writes the shown picture as the next snapshot, when snapshots are on.
  void snapshot();
  // The picture as it is shown: the text screen, or the visual page in the
  // palette as set by setbkcolor.
  IndexedImage shown_picture() const;

  // --- showing, for a window on another thread ---
  // From now on the shown picture is handed over at the program's waits, at
  // most once a frame, and `changed` is called (on the program's thread)
  // whenever a new one is waiting.
  void show_frames(std::function<void()> changed);
  // The newest picture handed over, when newer than `version` (which it updates).
  bool latest_frame(uint64_t& version, IndexedImage& frame);

  // --- random numbers ---
  uint64_t random_state = 0;

  // --- ending ---
  // Prints a message of the platform's own on standard error and ends the run.
  [[noreturn]] void end_run(int code, const std::string& message);
  // What the entry does after the program returns or ends: the last
  // snapshot, flushed output, the trace closed.
  void finish();

  // --- the program's stack ---
  char* stack_base = nullptr;
  size_t stack_size = 0;

 private:
  [[noreturn, gnu::cold]] void fail_not_initialized();
  void cell_written(int column, int row, uint8_t code) override;
  void scrolled() override;
  // Presses the next script key if every earlier key is taken and its time has come.
  bool press_due_script_key();
  void queue_key(Key key);
  void note_taken();
  // Waits on the back-end until `until`, queueing real keys that arrive,
  // and ends the run if the time limit comes first.
  void wait_until(double until, bool stop_at_key);
  int cell_height() const;
  void echo(std::string_view cp866);
  // Hands the shown picture over if it changed and a frame's time has
  // passed since the last one, or at once when `now` is set.
  void publish_frame(bool now);

  Options options_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<ScriptSource> script_;
  KeyQueue keys_;
  double taken_at_ = 0;       // when the program last took every waiting key
  double deadline_ = 0;       // where the delays' clock has got to
  double time_limit_ = kForever;
  TextScreen text_;
  int snapshot_count_ = 0;
  bool stdout_is_terminal_ = false;
  bool snapshot_failed_ = false;

  // The run's recording, when --record asks for one and no window records it.
  std::unique_ptr<Recorder> recorder_;
  // Tells the recording what is on the screen from `from` until `until`.
  void record(double from, double until);

  std::function<void()> frame_changed_;
  std::mutex frame_mutex_;
  IndexedImage frame_;
  uint64_t frame_version_ = 0;
  std::chrono::steady_clock::time_point last_frame_time_;
};

// The run's session, set by the entry (or by a test). Inline, so that the
// pixel operations reach the raster without a call.
inline Session* g_current_session = nullptr;
inline Session& session() { return *g_current_session; }
inline void set_session(Session* session) { g_current_session = session; }

}  // namespace rc
