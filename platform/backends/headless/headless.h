#pragma once
#include <memory>
#include <string>

#include "backends/backend.h"

namespace rc {

struct Options;

// No window and no keyboard: a virtual clock that a wait moves at once, so
// runs are quick and repeat exactly. It always starts.
std::unique_ptr<Backend> make_headless_backend(const Options& options, std::string* error = nullptr);

}  // namespace rc
