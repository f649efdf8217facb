#pragma once
#include <memory>
#include <string>

#include "backends/backend.h"

namespace rc {

struct Options;

// The console on the terminal that started the program, with no graphics.
// It always starts.
std::unique_ptr<Backend> make_terminal_backend(const Options& options, std::string* error);

}  // namespace rc
