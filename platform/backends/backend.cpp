#include "backends/backend.h"

#include "backends/headless/headless.h"
#include "backends/terminal/terminal.h"
#include "backends/window/window.h"
#include "options.h"

namespace rc {

std::vector<std::string_view> backend_names() { return {"window", "terminal", "headless"}; }

std::unique_ptr<Backend> make_backend(std::string_view name, const Options& options, std::string* error) {
  if (name == "window") return make_window_backend(options, error);
  if (name == "terminal") return make_terminal_backend(options);
  if (name == "headless") return make_headless_backend(options);
  if (error) *error = "no back-end is called " + std::string(name);
  return nullptr;
}

std::unique_ptr<Backend> make_default_backend(Options& options) {
  options.backend = "window";
  if (auto window = make_window_backend(options, nullptr)) return window;
  options.backend = "terminal";
  return make_terminal_backend(options);
}

}  // namespace rc
