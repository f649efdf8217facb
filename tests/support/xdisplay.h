// Real window runs for end-to-end tests: a private virtual X server, the
// programs started on it, and the few things a person does with a window
// (find it, type into it, look at it, resize it, close it).
//
// Xlib's own header is kept out of here: its macros (None, Bool, Status,
// ...) would leak into every test that includes this file.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image.h"
#include "support/programs.h"

struct _XDisplay;  // Xlib's Display

namespace rc::test {

// An X window id, as Xlib's Window.
using WindowId = unsigned long;

using Milliseconds = std::chrono::milliseconds;

class Process;  // a child process with its output collected; see xdisplay.cpp

// A virtual X server of its own for the test that makes it: Xvfb on the
// first free display number from :90 up, 1600 x 1200 at 24 bits, no TCP,
// no window manager, with the Cyrillic letters added to its keyboard.
// Every test process gets its own server, so tests may run in parallel.
// The server is stopped when the object goes.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Whether the server runs and answers; when not, reason() says why (no
  // Xvfb installed, every display number tried was taken, ...).
  bool available() const { return connection_ != nullptr; }
  const std::string& reason() const { return reason_; }
  // The display's name for DISPLAY, such as ":90".
  const std::string& name() const { return name_; }
  // The harness's own connection to the server, for the functions below
  // and for tests that make windows of their own.
  _XDisplay* connection() const { return connection_; }

 private:
  // Starts Xvfb on display `number`; true once it is ours and answers.
  bool start_on(int number);
  // Stops the server, if one runs.
  void stop();

  std::unique_ptr<Process> server_;
  _XDisplay* connection_ = nullptr;
  std::string name_;
  std::string reason_;
};

// A program started on a display, running while the test goes on. Standard
// input is /dev/null; standard output and error are collected as they come,
// so the program never blocks on a full pipe. A program still running when
// the object goes is killed.
class RunningProgram {
 public:
  // Starts build/bin/<program> (or `program` itself when it is a path) with
  // these arguments and DISPLAY set to `display` in a copy of this
  // process's environment (WAYLAND_DISPLAY left out, so the program can
  // only reach that X display).
  RunningProgram(const std::string& program, const std::vector<std::string>& args, const std::string& display);
  ~RunningProgram();
  RunningProgram(RunningProgram&&) noexcept;
  RunningProgram& operator=(RunningProgram&&) noexcept;

  // Waits up to `timeout` for the program to end: its exit code (128 + the
  // signal's number when a signal ended it), or nothing if it still runs.
  std::optional<int> wait(Milliseconds timeout);
  // Ends the program at once (SIGKILL) and waits for it.
  void kill();
  // The program's process id, for reading what the system knows of it
  // (/proc/<pid>/stat); once wait() has given a code the system may reuse it.
  pid_t pid() const;
  // What the program has written so far; all of it once wait() has given a code.
  std::string out() const;
  std::string err() const;

 private:
  std::unique_ptr<Process> process_;
};

// The arguments of a window run as the tests and benchmarks start one:
// `own`, then the window back-end at scale 1 (it fits the virtual screen
// whatever the desktop would choose) and, unless `own` asks for the source
// panel, without it, so that the window shows the picture alone.
std::vector<std::string> window_run_args(std::vector<std::string> own);

// The window of the program named `program`: the one whose title, in
// _NET_WM_NAME or in WM_NAME, is the UTF-8 name alone or the name, " - "
// and the state the window shows ("rasterfill - paused - 4x"), since the
// state may change before anyone looks. Searched through the whole window
// tree once it is mapped and viewable; waits up to `timeout` for it to
// appear. Nothing on timeout.
std::optional<WindowId> find_window(const VirtualDisplay& display, const std::string& program, Milliseconds timeout);

// Types the keys, named as xdotool names them ("a", "A", "Return", "F1",
// "Cyrillic_a", "Cyrillic_YA", "shift+Tab"), into `window`: gives it the
// input focus, if it has not got it, and waits until its client has taken
// it (answered a ping, when it takes them); then presses and releases each
// key through the XTEST extension, as a keyboard would, so the window's
// client cannot tell them from real keys. The display's keyboard has every
// Cyrillic letter on a key of its own, so those arrive as surely as Latin
// ones. Returns once every key has been sent, not when the client has read
// them; throws if the window cannot take the focus or xdotool fails.
void press_keys(const VirtualDisplay& display, WindowId window, const std::vector<std::string>& keys);

// Clicks the left mouse button at (x, y) of `window`'s client area
// through the XTEST extension, as a mouse would: the pointer moves there,
// then the button goes down and up. Returns once the click is sent, not
// when the client has read it; throws if xdotool fails.
void click_at(const VirtualDisplay& display, WindowId window, int x, int y);

// The pixels of a window's client area, rows top to bottom.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // width * height colours

  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// What the window shows now. The window must be viewable and lie wholly on
// the screen (resize_window puts it at the top-left corner), or this throws;
// parts of it that another window covers come out undefined.
Capture capture_window(const VirtualDisplay& display, WindowId window);

// Asks the window to close as a window manager would when its close button
// is pressed: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
void close_window(const VirtualDisplay& display, WindowId window);

// Destroys the window from the harness's own connection, as any other
// client of the display may.
void destroy_window(const VirtualDisplay& display, WindowId window);

// Ends the connection of the client that made the window, as xkill and
// `xdotool windowkill` do: to that client the display is lost.
void kill_client(const VirtualDisplay& display, WindowId window);

// The window's title as desktops read it: _NET_WM_NAME, in UTF-8; nothing
// when it has none (or has just gone).
std::optional<std::string> window_title(const VirtualDisplay& display, WindowId window);

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The window's size as the server has it now.
Size window_size(const VirtualDisplay& display, WindowId window);

// The smallest size that the window asks desktops to keep it at
// (WM_NORMAL_HINTS), if it asks for one.
std::optional<Size> minimum_size(const VirtualDisplay& display, WindowId window);

// Moves the window to the screen's top-left corner and gives it this size,
// as a person dragging its edge would. The client learns of it through its
// event queue, a moment later.
void resize_window(const VirtualDisplay& display, WindowId window, int width, int height);

}  // namespace rc::test

namespace rc {
// For readable test failures: (r, g, b).
std::ostream& operator<<(std::ostream& out, const Rgb& colour);
namespace test {
// And: width x height.
std::ostream& operator<<(std::ostream& out, const Size& size);
}  // namespace test
}  // namespace rc
