#pragma once
#include <memory>

#include "backends/backend.h"

namespace rc {
// The console on the terminal that started the program, with no graphics.
std::unique_ptr<Backend> make_terminal_backend(const Options& options);
}  // namespace rc
