// The back-ends of this build, a table of drivers each in a folder of its
// own (headless/, terminal/, window/, browser/), which only this factory
// knows; nothing else in the platform includes a driver.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/backend.h"

namespace rc {

struct Options;

// The back-ends by name, in order of preference for a plain run.
std::vector<std::string_view> backend_names();
// Makes the back-end of that name; null with a reason when it cannot start.
std::unique_ptr<Backend> make_backend(std::string_view name, const Options& options, std::string* error);
// The back-end of a run that names none, its name set in options.backend:
// the first in order of preference that can start, the window when a
// display can be opened, else the terminal; in the browser build, the
// page. Headless is never chosen on its own. Null when none can start.
std::unique_ptr<Backend> make_default_backend(Options& options);

}  // namespace rc
