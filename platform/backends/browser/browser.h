// The browser back-end, in the build made with emscripten: the page shows
// the screen and gives the keys, and the program runs on the page's own
// thread, yielding to it at every wait (through Asyncify).
//
// The page's side, on the module object:
//   Module.rcFrame(width, height, indices, palette)  a new picture: pointers
//       into the module's memory to width * height palette indices and to
//       16 RGB triples, valid only during the call
//   Module.rcEnded(exitCode)  the program has ended
// and what the page may call while the program runs (see browser.cpp):
//   rc_type(script), rc_pause(on), rc_step(), rc_set_speed(x), rc_paused(),
//   rc_close(). Called while the program sleeps, ccall gives a Promise in
//   place of a result; call them directly (Module._rc_paused()) instead.
#pragma once
#include <memory>
#include <string>

#include "backends/backend.h"

namespace rc {

struct Options;

// The page as the screen and keyboard, the real clock scaled by --speed.
// It always starts.
std::unique_ptr<Backend> make_browser_backend(const Options& options, std::string* error);

}  // namespace rc
