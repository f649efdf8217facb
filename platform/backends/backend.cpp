#include "backends/backend.h"

#include "backends/headless/headless.h"
#include "backends/terminal/terminal.h"

namespace rc {

std::vector<std::string_view> backend_names() { return {"terminal", "headless"}; }

// Headless is never chosen on its own: a run is headless only by name.
std::string_view default_backend_name() { return "terminal"; }

std::unique_ptr<Backend> make_backend(std::string_view name, const Options& options, std::string* error) {
  if (name == "headless") return make_headless_backend(options);
  if (name == "terminal") return make_terminal_backend(options);
  if (error) *error = "no back-end is called " + std::string(name);
  return nullptr;
}

}  // namespace rc
