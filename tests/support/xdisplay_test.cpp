// The window-run harness on its own: the virtual display, and plain X
// windows made here standing in for a program's window.
#include <gtest/gtest.h>
// Xlib after the test framework: its macros must not rename anything there
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "support/xdisplay.h"

namespace rc::test {
namespace {

// How long a look for a window that is not there goes on: it may only
// miss one that comes later, never fail one that is there.
constexpr Milliseconds kAbsence{100};
// The size of the windows made here.
constexpr int kWidth = 64, kHeight = 48;

// A client of the display with one top-level window of its own, standing in
// for a program: it makes, titles, maps and paints the window and reads
// what the server sends it.
class Client {
 public:
  explicit Client(const VirtualDisplay& display) : connection_(XOpenDisplay(display.name().c_str())) {
    window_ = XCreateSimpleWindow(connection_, DefaultRootWindow(connection_), 0, 0, kWidth, kHeight, 0, 0, 0);
    XSelectInput(connection_, window_, ExposureMask | KeyPressMask);
    Atom close_request = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(connection_, window_, &close_request, 1);
  }
  ~Client() { XCloseDisplay(connection_); }

  Window window() const { return window_; }
  // The atom of this name, as this client knows it.
  Atom atom(const char* name) { return XInternAtom(connection_, name, False); }

  // The title as a client in the C locale sets it: its UTF-8 bytes in
  // WM_NAME, typed STRING, and no _NET_WM_NAME.
  void set_wm_name(const std::string& title) {
    XStoreName(connection_, window_, title.c_str());
    XSync(connection_, False);
  }
  // The title as UTF-8 in _NET_WM_NAME only.
  void set_net_wm_name(const std::string& title) {
    XChangeProperty(connection_, window_, atom("_NET_WM_NAME"), atom("UTF8_STRING"), kTextFormat, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XSync(connection_, False);
  }

  // Asks desktops to keep the window at least this large.
  void set_minimum_size(int width, int height) {
    XSizeHints hints{};
    hints.flags = PMinSize;
    hints.min_width = width;
    hints.min_height = height;
    XSetWMNormalHints(connection_, window_, &hints);
    XSync(connection_, False);
  }

  // Maps the window and waits until it can be drawn on.
  void show() {
    XMapWindow(connection_, window_);
    ASSERT_TRUE(next_event(Expose));
  }

  // Paints a rectangle of the window in this colour, done once this returns.
  void fill(Rgb colour, int x, int y, int width, int height) {
    XColor exact{};
    exact.red = colour.r * kByteTo16Bits;
    exact.green = colour.g * kByteTo16Bits;
    exact.blue = colour.b * kByteTo16Bits;
    XAllocColor(connection_, DefaultColormap(connection_, DefaultScreen(connection_)), &exact);
    GC gc = XCreateGC(connection_, window_, 0, nullptr);
    XSetForeground(connection_, gc, exact.pixel);
    XFillRectangle(connection_, window_, gc, x, y, width, height);
    XFreeGC(connection_, gc);
    XSync(connection_, False);
  }

  // The next event of this type, skipping others, or nothing within kHangTimeout.
  std::optional<XEvent> next_event(int type) {
    const auto deadline = std::chrono::steady_clock::now() + kHangTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(connection_)) {
        XEvent event;
        XNextEvent(connection_, &event);
        if (event.type == type) return event;
      }
      pollfd wakeup{ConnectionNumber(connection_), POLLIN, 0};
      const auto left = std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
      poll(&wakeup, 1, static_cast<int>(std::max<Milliseconds::rep>(0, left.count())));
    }
    return std::nullopt;
  }

 private:
  // Text properties hold 8-bit units.
  static constexpr int kTextFormat = 8;
  // An 8-bit colour channel scaled to the 16 bits an XColor holds.
  static constexpr unsigned short kByteTo16Bits = 257;

  Display* connection_;
  Window window_;
};

// One virtual display for every test here.
class Harness : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = new VirtualDisplay; }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (!display_->available()) GTEST_SKIP() << display_->reason();
  }
  static VirtualDisplay* display_;
};
VirtualDisplay* Harness::display_ = nullptr;

// A raw connection to the display's socket, with no X protocol spoken on
// it: it shows when the server goes, even if a new server takes the same
// number at once, as a parallel test's may.
int connect_socket(const std::string& display_name) {
  const std::string path = "/tmp/.X11-unix/X" + display_name.substr(1);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  return fd;
}

// Whether the other end closed the connection within kHangTimeout.
bool closed_by_server(int fd) {
  pollfd hangup{fd, POLLIN, 0};
  char byte;
  return poll(&hangup, 1, static_cast<int>(kHangTimeout.count())) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(VirtualDisplayTest, TwoRunSideBySideAndEachStopsWithItsObject) {
  std::vector<int> sockets;
  {
    VirtualDisplay first, second;
    if (!first.available()) GTEST_SKIP() << first.reason();
    ASSERT_TRUE(second.available()) << second.reason();
    EXPECT_NE(first.name(), second.name());
    for (const VirtualDisplay* display : {&first, &second}) {
      Display* connection = XOpenDisplay(display->name().c_str());
      EXPECT_NE(connection, nullptr) << display->name();
      if (connection) XCloseDisplay(connection);
      sockets.push_back(connect_socket(display->name()));
    }
  }
  for (int fd : sockets) {
    EXPECT_TRUE(closed_by_server(fd));
    close(fd);
  }
}

// How a window's title is set.
struct TitleCase {
  const char* how;
  void (Client::*set_title)(const std::string&);
};

void PrintTo(const TitleCase& title_case, std::ostream* out) { *out << title_case.how; }

class FindWindowTest : public Harness, public ::testing::WithParamInterface<TitleCase> {};

// A program's window is titled with its name, alone or followed by the
// state it shows; another program's name that only begins the same is not it.
TEST_P(FindWindowTest, FindsTheProgramsWindowByItsNameOnceItIsMapped) {
  // a name beyond ASCII
  const std::string program = "растр";
  Client other(*display_), sought(*display_);
  (other.*GetParam().set_title)(program + "2 - paused");
  other.show();
  (sought.*GetParam().set_title)(program + " - paused - 4x");
  EXPECT_EQ(find_window(*display_, program, kAbsence), std::nullopt) << "found before it was mapped";
  sought.show();
  EXPECT_EQ(find_window(*display_, program, kHangTimeout), sought.window());
  (sought.*GetParam().set_title)(program);
  EXPECT_EQ(find_window(*display_, program, kHangTimeout), sought.window());
}

INSTANTIATE_TEST_SUITE_P(Titles, FindWindowTest,
                         ::testing::Values(TitleCase{"WmName", &Client::set_wm_name},
                                           TitleCase{"NetWmName", &Client::set_net_wm_name}),
                         [](const auto& info) { return std::string(info.param.how); });

// Desktops show _NET_WM_NAME: a title only in WM_NAME is not the one they read.
TEST_F(Harness, WindowTitleIsTheOneDesktopsRead) {
  const std::string title = "rasterfill — paused";
  Client client(*display_);
  client.set_wm_name(title);
  EXPECT_EQ(window_title(*display_, client.window()), std::nullopt);
  client.set_net_wm_name(title);
  EXPECT_EQ(window_title(*display_, client.window()), title);
}

TEST_F(Harness, MinimumSizeIsTheOneTheWindowAsksFor) {
  Client client(*display_);
  EXPECT_EQ(minimum_size(*display_, client.window()), std::nullopt);
  client.set_minimum_size(kWidth / 2, kHeight / 2);
  EXPECT_EQ(minimum_size(*display_, client.window()), (Size{kWidth / 2, kHeight / 2}));
  EXPECT_EQ(window_size(*display_, client.window()), (Size{kWidth, kHeight}));
}

TEST_F(Harness, CaptureGivesTheColoursDrawnAtTheirPlaces) {
  const Rgb background{0x12, 0x34, 0x56}, box{0xff, 0x55, 0x00};
  constexpr int kLeft = 10, kTop = 5, kBoxWidth = 20, kBoxHeight = 8;
  Client client(*display_);
  client.show();
  client.fill(background, 0, 0, kWidth, kHeight);
  client.fill(box, kLeft, kTop, kBoxWidth, kBoxHeight);

  const Capture capture = capture_window(*display_, client.window());
  ASSERT_EQ(capture.width, kWidth);
  ASSERT_EQ(capture.height, kHeight);
  ASSERT_EQ(capture.pixels.size(), size_t(kWidth * kHeight));
  EXPECT_EQ(capture.at(0, 0), background);
  EXPECT_EQ(capture.at(kLeft, kTop), box);
  EXPECT_EQ(capture.at(kLeft + kBoxWidth - 1, kTop + kBoxHeight - 1), box);
  EXPECT_EQ(capture.at(kLeft - 1, kTop), background);
  EXPECT_EQ(capture.at(kLeft + kBoxWidth, kTop + kBoxHeight - 1), background);
  EXPECT_EQ(capture.at(kLeft, kTop + kBoxHeight), background);
  EXPECT_EQ(capture.at(kWidth - 1, kHeight - 1), background);
}

TEST_F(Harness, ResizedWindowIsCapturedAtItsNewSize) {
  constexpr int kNewWidth = 100, kNewHeight = 70;
  Client client(*display_);
  client.show();
  resize_window(*display_, client.window(), kNewWidth, kNewHeight);
  const Capture capture = capture_window(*display_, client.window());
  EXPECT_EQ(capture.width, kNewWidth);
  EXPECT_EQ(capture.height, kNewHeight);
}

TEST_F(Harness, CloseRequestArrivesAsTheWindowManagersDeleteMessage) {
  Client client(*display_);
  client.show();
  close_window(*display_, client.window());
  const std::optional<XEvent> message = client.next_event(ClientMessage);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->xclient.window, client.window());
  EXPECT_EQ(message->xclient.message_type, client.atom("WM_PROTOCOLS"));
  EXPECT_EQ(static_cast<Atom>(message->xclient.data.l[0]), client.atom("WM_DELETE_WINDOW"));
}

// The client reads the keys only after xdotool has ended, as a busy program
// would: a letter bound to a key just for its press would be lost by then.
TEST_F(Harness, PressedKeysReachTheWindowInOrder) {
  const std::vector<KeySym> keys{XK_a, XK_A, XK_Return, XK_F1, XK_Cyrillic_a, XK_Cyrillic_YA};
  Client client(*display_);
  client.show();
  press_keys(*display_, client.window(), {"a", "A", "Return", "F1", "Cyrillic_a", "Cyrillic_YA"});
  std::vector<KeySym> typed;
  while (typed.size() < keys.size()) {
    std::optional<XEvent> press = client.next_event(KeyPress);
    ASSERT_TRUE(press) << "keys typed so far: " << typed.size();
    KeySym symbol = NoSymbol;
    XLookupString(&press->xkey, nullptr, 0, &symbol, nullptr);
    // capitals come with Shift pressed first
    if (!IsModifierKey(symbol)) typed.push_back(symbol);
  }
  EXPECT_EQ(typed, keys);
}

TEST(RunningProgramTest, RunsWithTheDisplaySetAndCollectsBothOutputs) {
  RunningProgram program("/bin/sh", {"-c", "echo \"$DISPLAY\"; echo oops >&2; exit 3"}, ":123");
  EXPECT_EQ(program.wait(kHangTimeout), 3);
  EXPECT_EQ(program.out(), ":123\n");
  EXPECT_EQ(program.err(), "oops\n");
}

TEST(RunningProgramTest, WaitGivesNothingWhileItRunsAndKillEndsIt) {
  RunningProgram program("/bin/sleep", {"60"}, ":123");
  EXPECT_EQ(program.wait(kAbsence), std::nullopt);
  program.kill();
  EXPECT_EQ(program.wait(Milliseconds{0}), 128 + SIGKILL);
}

}  // namespace
}  // namespace rc::test
