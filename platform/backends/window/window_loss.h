// How the window learns that it was taken away from outside, which ends
// the run as closing the window does: another client destroyed it, or the
// connection to the X display was lost (the server went, or the window's
// client was killed, as xkill does). SDL sends no event for either, and
// the X library's default is to end the process at once with code 1, at
// the first request about the window or on the connection.
#pragma once
#include <SDL.h>

#include <functional>

namespace rc {

// Before SDL starts: the X errors that SDL does not expect itself come
// here first. SDL hands them on to the handler it found at its start, and
// puts that one back as it closes its connections, when the requests about
// a lost window still owe their errors.
void install_loss_handlers();

// Watches `window` from now on, on X11; other desktops close a window
// through SDL's own events. When the connection is lost, `end_run` is
// called on the thread that found it: it ends the run and gives the exit
// code, and the process then ends with that code, since the X library lets
// no call on a lost connection return. Asks SDL for the desktop's own
// events (SDL_SYSWMEVENT), for look_for_loss.
void watch_for_loss(SDL_Window* window, std::function<int()> end_run);

// Looks at one of the desktop's own events for the window's destruction.
void look_for_loss(const SDL_Event& event);

// True once the window has been destroyed from outside: an event said so,
// or a request about it failed because it was gone. Requests that fail
// after that are let pass: the window is ending anyway.
bool window_lost();

}  // namespace rc
