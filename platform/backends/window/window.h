#pragma once
#include <memory>
#include <string>

#include "backends/backend.h"

namespace rc {

struct Options;

// A window on the desktop: the screen as a sharp 4:3 picture, real keys in
// any keyboard layout, the real clock (scaled by --speed, held by Pause).
// Null, with a reason in *error when given, if no display can be opened.
std::unique_ptr<Backend> make_window_backend(const Options& options, std::string* error);

}  // namespace rc
