// One program run: the parts that the services share, and the waits that
// bring them together. Each part keeps its own rules and state:
//   Clock        the program's clock, the delays' deadlines, the time limit
//   Keyboard     the key buffer, key scripts, standard input as keys
//   TextConsole  the text screen, its echo, the line editor, the typed line
//   Graphics     the raster, the drawing state, the result code, the mode
//   Watchers     the trace, snapshots, recording, the history of the
//                pictures shown, published frames, the latest calls and
//                the texts on the screen
// and every service talks to the part it needs. The session itself only
// holds them, switches modes (which concerns the graphics and the
// console at once) and runs the waits, where the program's time passes,
// keys arrive and the watchers look at the screen.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "backends/device.h"
#include "options.h"
#include "program_end.h"
#include "session/clock.h"
#include "session/graphics_state.h"
#include "session/keyboard.h"
#include "session/random.h"
#include "session/text_console.h"
#include "session/watchers.h"

namespace rc {

class Session final {
 public:
  // A run with these options on a back-end's device, which outlives the
  // session; the key script is parsed and the trace opened here, so a bad
  // script or trace file stops the run before the program starts.
  Session(Options options, Device& device);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const Options& options() const { return options_; }

  Clock& clock() { return clock_; }
  Keyboard& keyboard() { return keyboard_; }
  TextConsole& console() { return console_; }
  Graphics& graphics() { return graphics_; }
  const Graphics& graphics() const { return graphics_; }
  Watchers& watchers() { return watchers_; }
  Random& random() { return random_; }

  // The program's clock, as the services stamp their trace lines.
  double now() const { return clock_.now(); }
  long ms() const { return clock_.ms(); }
  Trace& trace() { return watchers_.trace(); }

  // Keeps the latest calls in watchers().calls() from now on, or no
  // longer; while kept, every putpixel takes its checked path to be kept
  // too. On the program's thread (at a wait), or before the program starts.
  void log_calls(bool on);

  // --- the waits ---
  // Waits `ms` milliseconds by deadlines, so that short delays add up exactly.
  void delay(unsigned ms);
  // Waits until a key code is there (pressing script keys when due).
  void await_key();
  // True when a key code is waiting; collects keys that have arrived.
  bool key_waiting();
  // Takes the next key code, or the next whole key, from the buffer.
  int take_code() { return keyboard_.take_code(now()); }
  Key take_key() { return keyboard_.take_key(now()); }
  // Reads one line of keyboard input, echoed and editable, for the readers.
  void read_line();

  // Keeps the picture as it stands in the history and hands it over at
  // once: for a back-end whose controls hold the program, at a wait or
  // between two calls. On the program's thread.
  void show_held();

  // --- mode switches ---
  // Starts a graphics mode, the console writing over its picture.
  void start_graphics(ModeSize size);
  // Back to the text screen.
  void stop_graphics();

  // The picture as it is shown: the text screen, or the visual page in the
  // palette as set by setbkcolor.
  IndexedImage shown_picture() const;
  // The same as the history keeps it, the text screen drawn into `scratch`.
  KeptPicture kept_picture(IndexedImage& scratch);

  // A file the program opened: it stays open until the run ends, as the
  // course's programs left their files.
  void keep_open(std::FILE* file) { open_files_.emplace_back(file); }

  // --- ending ---
  // Prints a message of the platform's own on standard error and ends the run.
  [[noreturn]] void end_run(int code, const std::string& message);
  // What the entry does after the program returns or ends: the last
  // snapshot, flushed output, the recording completed, the trace and the
  // program's files closed.
  void finish();

 private:
  // Waits on the device until `until`, collecting real keys that arrive,
  // and ends the run if the time limit comes first.
  void wait_until(double until, bool stop_at_key);
  // Moves the keys that arrived into the buffer, which drops what does not
  // fit, or leaves it in a device that holds its unread keys.
  void collect_keys();
  // Whether the device is to hand over keys now.
  bool wants_keys();

  Options options_;
  Device& device_;
  Keyboard keyboard_;
  Clock clock_;
  TextConsole console_;
  Watchers watchers_;
  Graphics graphics_;
  Random random_;
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::vector<std::unique_ptr<std::FILE, FileCloser>> open_files_;
};

// The run's session, set by the entry (or by a test), whose graphics the
// pixel operations then reach directly.
inline Session* g_current_session = nullptr;
inline Session& session() { return *g_current_session; }
inline void set_session(Session* session) {
  g_current_session = session;
  if (session) session->graphics().make_current();
  else Graphics::clear_current();
}

}  // namespace rc
