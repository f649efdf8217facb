#include "support/xdisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/programs.h"

extern char** environ;

namespace rc::test {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks again at what it waits for.
constexpr Milliseconds kPollInterval{10};
// The server's one screen, width x height x depth: room for a window at
// scale 2 (1280 x 960) with some to spare.
constexpr char kScreenGeometry[] = "1600x1200x24";
// Display numbers tried for the server: from kFirstDisplay, this many.
constexpr int kFirstDisplay = 90;
constexpr int kDisplaysTried = 100;
// How long a stopped server may take to end before it is killed.
constexpr Milliseconds kServerStopTimeout{2000};
// The longest title read, in the 32-bit units XGetWindowProperty counts.
constexpr long kTitleUnits = 1024;
// Text properties hold 8-bit units.
constexpr int kTextFormat = 8;
// Keysyms of this bit and up are a vendor's own (multimedia keys and such).
constexpr KeySym kVendorKeysyms = 0x10000000;

}  // namespace

// A child process started with its own environment, standard input at
// /dev/null and both outputs drained by a thread of its own, so that the
// child never blocks on a full pipe whatever the test is doing meanwhile.
class Process {
 public:
  // Starts argv[0] (a path, or a command on PATH) with DISPLAY set to
  // `display` in a copy of this process's environment.
  Process(const std::vector<std::string>& argv, const std::string& display) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
      const std::string variable = *entry;
      if (!variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_DISPLAY=")) env.push_back(variable);
    }
    env.push_back("DISPLAY=" + display);
    std::vector<char*> env_pointers;
    for (auto& variable : env) env_pointers.push_back(variable.data());
    env_pointers.push_back(nullptr);

    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out[2], err[2];
    if (in < 0 || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    try {
      pid_ = spawn_process(argv, env_pointers.data(), {in, out[1], err[1]});
    } catch (...) {
      for (int fd : {in, out[0], out[1], err[0], err[1]}) close(fd);
      throw;
    }
    for (int fd : {in, out[1], err[1]}) close(fd);
    reader_ = std::thread([this, out_fd = out[0], err_fd = err[0]] { drain(out_fd, err_fd); });
  }

  ~Process() { kill(); }

  pid_t pid() const { return pid_; }

  // The exit code once the process has ended within `timeout`, else nothing.
  std::optional<int> wait(Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!exit_code_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_)
        reap(status);
      else if (Clock::now() >= deadline)
        return std::nullopt;
      else
        std::this_thread::sleep_for(kPollInterval);
    }
    return exit_code_;
  }

  // Sends `signal` to the process if it still runs.
  void send(int signal) {
    if (!exit_code_) ::kill(pid_, signal);
  }

  // Ends the process at once and waits for it.
  void kill() {
    if (exit_code_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    reap(status);
  }

  std::string out() const {
    std::lock_guard lock(mutex_);
    return out_;
  }
  std::string err() const {
    std::lock_guard lock(mutex_);
    return err_;
  }

 private:
  // Takes the ended process's status; its pipes reach their end with it,
  // so the reader is done soon after.
  void reap(int status) {
    exit_code_ = exit_code_of(status);
    reader_.join();
  }

  // Reads both outputs into out_ and err_ until each reaches its end.
  void drain(int out_fd, int err_fd) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out_, &err_};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
      poll(fds, 2, -1);
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
        } else {
          std::lock_guard lock(mutex_);
          sinks[i]->append(buffer, n);
        }
      }
    }
  }

  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  mutable std::mutex mutex_;
  std::string out_, err_;
  std::thread reader_;
};

namespace {

// Xlib reports a failed request to one handler for the whole process, and
// the default handler ends the process. While a trap is set, errors are
// recorded instead, so that a window that has just gone fails one call
// and not the test run.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    first_error_ = Success;
    previous_ = XSetErrorHandler(record);
  }
  ~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }

  // Throws, saying what failed, if a request since the trap was set failed.
  void check(const std::string& what) {
    XSync(display_, False);
    if (first_error_ == Success) return;
    char text[256];
    XGetErrorText(display_, first_error_, text, sizeof text);
    throw std::runtime_error("cannot " + what + ": " + text);
  }

 private:
  static int record(Display*, XErrorEvent* error) {
    if (first_error_ == Success) first_error_ = error->error_code;
    return 0;
  }

  static inline int first_error_ = Success;
  Display* display_;
  XErrorHandler previous_;
};

// The process id in an X server's lock file, or -1 when there is none.
pid_t lock_owner(int number) {
  std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
  pid_t owner = -1;
  lock >> owner;
  return lock ? owner : -1;
}

// Whether anything claims display `number`: its socket or its lock file.
bool display_taken(int number) {
  const std::string suffix = std::to_string(number);
  return std::filesystem::exists("/tmp/.X11-unix/X" + suffix) || std::filesystem::exists("/tmp/.X" + suffix + "-lock");
}

// The bytes of a window's text property, if it has it (and has not just gone).
std::optional<std::string> property_text(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, kTitleUnits, False, AnyPropertyType, &type, &format, &count,
                         &left, &data) != Success)
    return std::nullopt;
  std::optional<std::string> text;
  if (data && format == kTextFormat) text.emplace(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return text;
}

// Whether a window's title, in _NET_WM_NAME or in WM_NAME, names the
// program: its UTF-8 name alone, or followed by " - " and a state. WM_NAME
// is compared byte for byte, whatever type it claims: a client in the C
// locale stores its UTF-8 title there as it is, typed STRING, and sets no
// _NET_WM_NAME at all.
bool titled_for(Display* display, Window window, const std::string& program) {
  for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
    const auto title = property_text(display, window, XInternAtom(display, property, False));
    if (title && (*title == program || title->starts_with(program + " - "))) return true;
  }
  return false;
}

// Typing a letter that the keyboard map lacks makes xdotool bind it to a
// spare key, press that key and restore the map at once; a client that
// reads the press after the restoring (a busy program does) gets no letter
// or a wrong one. Switching to a second layout group has the same race. So
// each Cyrillic letter gets a key of its own in the first group for good,
// lower case plain and capital with Shift, as 'a' and 'A' have: keys that
// have no symbols or only vendor ones, which no test types.
void bind_cyrillic_letters(Display* display) {
  std::vector<std::array<KeySym, 2>> letters{{XK_Cyrillic_io, XK_Cyrillic_IO}};
  for (KeySym lower = XK_Cyrillic_yu; lower <= XK_Cyrillic_hardsign; ++lower)
    letters.push_back({lower, lower + (XK_Cyrillic_YU - XK_Cyrillic_yu)});
  int first = 0, last = 0, per_key = 0;
  XDisplayKeycodes(display, &first, &last);
  KeySym* map = XGetKeyboardMapping(display, first, last - first + 1, &per_key);
  size_t bound = 0;
  for (int code = first; code <= last && bound < letters.size(); ++code) {
    const KeySym* symbols = map + static_cast<size_t>(code - first) * per_key;
    if (!std::all_of(symbols, symbols + per_key, [](KeySym symbol) { return symbol == NoSymbol || symbol >= kVendorKeysyms; }))
      continue;
    XChangeKeyboardMapping(display, code, static_cast<int>(letters[bound].size()), letters[bound].data(), 1);
    ++bound;
  }
  XFree(map);
  XSync(display, False);
}

// The first viewable window under `parent` (depth first) titled for `program`.
std::optional<Window> search_tree(Display* display, Window parent, const std::string& program) {
  Window root, grandparent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &grandparent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    // an unviewable window has no viewable descendants either
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    if (titled_for(display, children[i], program))
      found = children[i];
    else
      found = search_tree(display, children[i], program);
  }
  if (children) XFree(children);
  return found;
}

// One colour channel of a true-colour visual: where its bits lie in a pixel.
struct Channel {
  unsigned long mask;

  uint8_t of(unsigned long pixel) const {
    const int shift = std::countr_zero(mask);
    const unsigned long top = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * UINT8_MAX / top);
  }
};

// Whether the window's client has read every event the server had sent it
// (the focus moving to it, say) once this returns: it is sent a ping
// (_NET_WM_PING), which a client that takes them answers, on the root
// window, when it reads it. True at once for a client that takes no pings;
// false when the answer never came.
bool caught_up(Display* connection, Window window) {
  const Atom protocols_atom = XInternAtom(connection, "WM_PROTOCOLS", False);
  const Atom ping_atom = XInternAtom(connection, "_NET_WM_PING", False);
  Atom* protocols = nullptr;
  int count = 0;
  bool takes_pings = false;
  {
    ErrorTrap trap(connection);
    if (XGetWMProtocols(connection, window, &protocols, &count)) {
      takes_pings = std::find(protocols, protocols + count, ping_atom) != protocols + count;
      XFree(protocols);
    }
  }
  if (!takes_pings) return true;

  const Window root = DefaultRootWindow(connection);
  // the answer goes to whoever hears of the root's children
  XSelectInput(connection, root, SubstructureNotifyMask);
  XEvent ping{};
  ping.xclient.type = ClientMessage;
  ping.xclient.window = window;
  ping.xclient.message_type = protocols_atom;
  ping.xclient.format = 32;  // the data are longs: the protocol, a time that names this ping, the window
  ping.xclient.data.l[0] = static_cast<long>(ping_atom);
  static long pings = 0;
  ping.xclient.data.l[1] = ++pings;
  ping.xclient.data.l[2] = static_cast<long>(window);
  {
    ErrorTrap trap(connection);
    XSendEvent(connection, window, False, NoEventMask, &ping);
  }
  bool answered = false;
  const auto deadline = Clock::now() + kHangTimeout;
  while (!answered && Clock::now() < deadline) {
    while (!answered && XPending(connection)) {
      XEvent event;
      XNextEvent(connection, &event);
      answered = event.type == ClientMessage && event.xclient.message_type == protocols_atom &&
                 static_cast<Atom>(event.xclient.data.l[0]) == ping_atom && event.xclient.data.l[1] == pings &&
                 static_cast<Window>(event.xclient.data.l[2]) == window;
    }
    pollfd readable{ConnectionNumber(connection), POLLIN, 0};
    if (!answered) poll(&readable, 1, static_cast<int>(kPollInterval.count()));
  }
  XSelectInput(connection, root, NoEventMask);
  XSync(connection, True);  // what else the root told meanwhile is of no use
  return answered;
}

// Runs xdotool with these arguments on the display and waits for it;
// throws if it fails or hangs.
void run_xdotool(const VirtualDisplay& display, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  Process tool(argv, display.name());
  const std::optional<int> code = tool.wait(kHangTimeout);
  if (!code) throw std::runtime_error("xdotool did not finish: " + tool.err());
  if (*code != 0) throw std::runtime_error("xdotool failed with code " + std::to_string(*code) + ": " + tool.err());
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
  for (int number = kFirstDisplay; number < kFirstDisplay + kDisplaysTried; ++number) {
    if (display_taken(number)) continue;
    try {
      if (start_on(number)) return;
    } catch (const std::exception& error) {
      // Xvfb itself is missing: no other number will do better
      reason_ = error.what();
      return;
    }
  }
  if (reason_.empty()) reason_ = "every display from :" + std::to_string(kFirstDisplay) + " on is taken";
}

VirtualDisplay::~VirtualDisplay() { stop(); }

bool VirtualDisplay::start_on(int number) {
  const std::string name = ":" + std::to_string(number);
  server_ = std::make_unique<Process>(
      std::vector<std::string>{"Xvfb", name, "-screen", "0", kScreenGeometry, "-nolisten", "tcp"}, name);
  const auto deadline = Clock::now() + kHangTimeout;
  while (Clock::now() < deadline) {
    // Another server that won this number in a race exits ours at once;
    // the lock file tells that the server answering is ours.
    if (const auto code = server_->wait(Milliseconds{0})) {
      reason_ = "Xvfb " + name + " exited with code " + std::to_string(*code) + ": " + server_->err();
      server_.reset();
      return false;
    }
    if (lock_owner(number) == server_->pid()) {
      connection_ = XOpenDisplay(name.c_str());
      if (connection_) {
        // while this connection lasts the server keeps the map (it resets
        // itself only when its last client goes)
        bind_cyrillic_letters(connection_);
        name_ = name;
        reason_.clear();
        return true;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  reason_ = "Xvfb " + name + " did not answer within " + std::to_string(kHangTimeout.count()) + " ms";
  server_.reset();
  return false;
}

void VirtualDisplay::stop() {
  if (connection_) XCloseDisplay(connection_);
  connection_ = nullptr;
  if (!server_) return;
  // asked to end, the server removes its socket and lock file
  server_->send(SIGTERM);
  if (!server_->wait(kServerStopTimeout)) server_->kill();
  server_.reset();
}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& display) {
  std::vector<std::string> argv{program.find('/') == std::string::npos ? std::string(RASTERCLASS_BIN_DIR) + "/" + program
                                                                       : program};
  argv.insert(argv.end(), args.begin(), args.end());
  process_ = std::make_unique<Process>(argv, display);
}

RunningProgram::~RunningProgram() = default;
RunningProgram::RunningProgram(RunningProgram&&) noexcept = default;
RunningProgram& RunningProgram::operator=(RunningProgram&&) noexcept = default;

std::optional<int> RunningProgram::wait(Milliseconds timeout) { return process_->wait(timeout); }
void RunningProgram::kill() { process_->kill(); }
pid_t RunningProgram::pid() const { return process_->pid(); }
std::string RunningProgram::out() const { return process_->out(); }
std::string RunningProgram::err() const { return process_->err(); }

std::vector<std::string> window_run_args(std::vector<std::string> own) {
  const bool panel = std::find(own.begin(), own.end(), "--source-panel") != own.end();
  own.insert(own.end(), {"--backend", "window", "--scale", "1"});
  if (!panel) own.push_back("--no-source-panel");
  return own;
}

std::optional<WindowId> find_window(const VirtualDisplay& display, const std::string& program, Milliseconds timeout) {
  Display* connection = display.connection();
  const auto deadline = Clock::now() + timeout;
  while (true) {
    std::optional<Window> found;
    {
      // windows may come and go during the search; those fail quietly
      ErrorTrap trap(connection);
      found = search_tree(connection, DefaultRootWindow(connection), program);
    }
    if (found || Clock::now() >= deadline) return found;
    std::this_thread::sleep_for(kPollInterval);
  }
}

void press_keys(const VirtualDisplay& display, WindowId window, const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  // With no window manager nobody moves the focus; keys typed through XTEST
  // go to the focus window, as a keyboard's do. A client that takes the
  // focus reads which keys are down at that moment, and takes any it
  // finds for keys pressed just then (Ctrl held for a later key makes an
  // earlier one Ctrl's), so the keys wait until the client has taken the
  // focus: from here, or from itself (SDL gives its window the focus when
  // it shows it without a window manager, and takes it once its events
  // are read, maybe much later).
  Display* connection = display.connection();
  Window focus = None;
  int revert = 0;
  XGetInputFocus(connection, &focus, &revert);
  if (focus != window) {
    ErrorTrap trap(connection);
    XSetInputFocus(connection, window, RevertToPointerRoot, CurrentTime);
    trap.check("give the input focus to window " + std::to_string(window));
  }
  if (!caught_up(connection, window))
    throw std::runtime_error("window " + std::to_string(window) + " did not answer a ping");
  std::vector<std::string> args{"key"};
  args.insert(args.end(), keys.begin(), keys.end());
  run_xdotool(display, args);
}

void click_at(const VirtualDisplay& display, WindowId window, int x, int y) {
  const std::string kLeftButton = "1";
  run_xdotool(display, {"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click",
                        kLeftButton});
}

Capture capture_window(const VirtualDisplay& display, WindowId window) {
  Display* connection = display.connection();
  ErrorTrap trap(connection);
  XWindowAttributes attributes;
  XGetWindowAttributes(connection, window, &attributes);
  trap.check("read window " + std::to_string(window));
  const Channel red{attributes.visual->red_mask}, green{attributes.visual->green_mask},
      blue{attributes.visual->blue_mask};
  if (!red.mask || !green.mask || !blue.mask) throw std::runtime_error("the window's visual is not true colour");
  XImage* image = XGetImage(connection, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  trap.check("capture window " + std::to_string(window) + " (it must be viewable and wholly on the screen)");
  if (!image) throw std::runtime_error("cannot capture window " + std::to_string(window));
  Capture capture{attributes.width, attributes.height, {}};
  capture.pixels.reserve(static_cast<size_t>(capture.width) * capture.height);
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      capture.pixels.push_back({red.of(pixel), green.of(pixel), blue.of(pixel)});
    }
  }
  XDestroyImage(image);
  return capture;
}

void close_window(const VirtualDisplay& display, WindowId window) {
  Display* connection = display.connection();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;  // the data are longs: the protocol's atom, then the time
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  ErrorTrap trap(connection);
  XSendEvent(connection, window, False, NoEventMask, &event);
  trap.check("send the close request to window " + std::to_string(window));
}

void destroy_window(const VirtualDisplay& display, WindowId window) {
  ErrorTrap trap(display.connection());
  XDestroyWindow(display.connection(), window);
  trap.check("destroy window " + std::to_string(window));
}

void kill_client(const VirtualDisplay& display, WindowId window) {
  ErrorTrap trap(display.connection());
  XKillClient(display.connection(), window);
  trap.check("end the client of window " + std::to_string(window));
}

std::optional<std::string> window_title(const VirtualDisplay& display, WindowId window) {
  Display* connection = display.connection();
  ErrorTrap trap(connection);
  return property_text(connection, window, XInternAtom(connection, "_NET_WM_NAME", False));
}

Size window_size(const VirtualDisplay& display, WindowId window) {
  ErrorTrap trap(display.connection());
  XWindowAttributes attributes;
  XGetWindowAttributes(display.connection(), window, &attributes);
  trap.check("read window " + std::to_string(window));
  return Size{attributes.width, attributes.height};
}

std::optional<Size> minimum_size(const VirtualDisplay& display, WindowId window) {
  ErrorTrap trap(display.connection());
  XSizeHints hints{};
  long given = 0;
  if (!XGetWMNormalHints(display.connection(), window, &hints, &given) || !(hints.flags & PMinSize))
    return std::nullopt;
  return Size{hints.min_width, hints.min_height};
}

void resize_window(const VirtualDisplay& display, WindowId window, int width, int height) {
  ErrorTrap trap(display.connection());
  XMoveResizeWindow(display.connection(), window, 0, 0, width, height);
  trap.check("resize window " + std::to_string(window));
}

}  // namespace rc::test

namespace rc {

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  return out << "(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ")";
}

std::ostream& test::operator<<(std::ostream& out, const Size& size) {
  return out << size.width << " x " << size.height;
}

}  // namespace rc
