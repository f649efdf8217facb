#include "backends/backend.h"

#include "backends/headless/headless.h"
#ifdef __EMSCRIPTEN__
#include "backends/browser/browser.h"
#else
#include "backends/terminal/terminal.h"
#include "backends/window/window.h"
#endif
#include "options.h"
#include "program.h"

namespace rc {

namespace {

class PlainHost final : public Backend {
 public:
  explicit PlainHost(std::unique_ptr<Device> device) : device_(std::move(device)) {}
  Device& device() override { return *device_; }
  int run(Session& session, ProgramEntry entry) override { return run_program_and_wait(session, entry); }

 private:
  std::unique_ptr<Device> device_;
};

}  // namespace

std::unique_ptr<Backend> plain_host(std::unique_ptr<Device> device) {
  return std::make_unique<PlainHost>(std::move(device));
}

std::vector<std::string_view> backend_names() {
#ifdef __EMSCRIPTEN__
  return {"browser", "headless"};
#else
  return {"window", "terminal", "headless"};
#endif
}

std::unique_ptr<Backend> make_backend(std::string_view name, const Options& options, std::string* error) {
#ifdef __EMSCRIPTEN__
  if (name == "browser") return make_browser_backend(options);
#else
  if (name == "window") return make_window_backend(options, error);
  if (name == "terminal") return make_terminal_backend(options);
#endif
  if (name == "headless") return make_headless_backend(options);
  if (error) *error = "no back-end is called " + std::string(name);
  return nullptr;
}

std::unique_ptr<Backend> make_default_backend(Options& options) {
#ifdef __EMSCRIPTEN__
  // in the browser the page is the screen and the keyboard
  options.backend = "browser";
  return make_browser_backend(options);
#else
  options.backend = "window";
  if (auto window = make_window_backend(options, nullptr)) return window;
  options.backend = "terminal";
  return make_terminal_backend(options);
#endif
}

}  // namespace rc
