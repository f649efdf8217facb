#include "backends/window/window_loss.h"

#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace rc {

namespace {

// The window watched, and whether it is lost. SDL talks to X on the
// window's thread, and wakes it from the program's over a connection of
// its own: the handlers below may run on either.
std::atomic<Window> g_window{0};
std::atomic<bool> g_lost{false};
XErrorHandler g_next_handler = nullptr;
std::function<int()> g_end_run;

// A request about the window failed because the window is gone, or failed
// after that; any other error goes on to the X library's handler, which
// ends the process, as before.
int on_error(Display* display, XErrorEvent* error) {
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (gone && g_window != 0 && error->resourceid == g_window) g_lost = true;
  if (g_lost) return 0;
  return g_next_handler(display, error);
}

// The X library calls this once the connection is lost, and ends the
// process with code 1 should it return.
int on_connection_lost(Display*) {
  const int code = g_end_run();
  std::fflush(stdout);
  std::_Exit(code);
}

}  // namespace

void install_loss_handlers() {
  const XErrorHandler previous = XSetErrorHandler(on_error);
  // a back-end made again (--capabilities makes one and lets it go) keeps the first
  if (previous != on_error) g_next_handler = previous;
}

void watch_for_loss(SDL_Window* window, std::function<int()> end_run) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_end_run = std::move(end_run);
  g_window = info.info.x11.window;
  XSetIOErrorHandler(on_connection_lost);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void look_for_loss(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == g_window) g_lost = true;
}

bool window_lost() { return g_lost; }

}  // namespace rc
