#include "backends/factory.h"

#include "backends/headless/headless.h"
#ifdef __EMSCRIPTEN__
#include "backends/browser/browser.h"
#else
#include "backends/terminal/terminal.h"
#include "backends/window/window.h"
#endif
#include "options.h"

namespace rc {

namespace {

// One back-end of the build: its name, how it is made (null with a reason
// when it cannot start), and whether a run that names none may get it.
struct Driver {
  std::string_view name;
  std::unique_ptr<Backend> (*make)(const Options& options, std::string* error);
  bool by_name_only;
};

// In order of preference.
constexpr Driver kDrivers[] = {
#ifdef __EMSCRIPTEN__
    // in the browser the page is the screen and the keyboard
    {"browser", make_browser_backend, false},
#else
    {"window", make_window_backend, false},
    {"terminal", make_terminal_backend, false},
#endif
    {"headless", make_headless_backend, true},
};

}  // namespace

std::vector<std::string_view> backend_names() {
  std::vector<std::string_view> names;
  for (const Driver& driver : kDrivers) names.push_back(driver.name);
  return names;
}

std::unique_ptr<Backend> make_backend(std::string_view name, const Options& options, std::string* error) {
  for (const Driver& driver : kDrivers) {
    if (driver.name == name) return driver.make(options, error);
  }
  if (error) *error = "no back-end is called " + std::string(name);
  return nullptr;
}

std::unique_ptr<Backend> make_default_backend(Options& options) {
  for (const Driver& driver : kDrivers) {
    if (driver.by_name_only) continue;
    options.backend = driver.name;
    if (auto backend = driver.make(options, nullptr)) return backend;
  }
  return nullptr;
}

}  // namespace rc
