#pragma once
#include <memory>

#include "backends/backend.h"

namespace rc {
// No window and no keyboard: a virtual clock that a wait moves at once, so
// runs are quick and repeat exactly.
std::unique_ptr<Backend> make_headless_backend(const Options& options);
}  // namespace rc
