// The browser back-end. There is one thread, the page's: the program runs
// on it, and every wait of the program sleeps through Asyncify, which
// unwinds the program's stack to the page and rebuilds it when the sleep
// is over. While the program sleeps the page paints, and its calls below
// hand over keys and the teaching controls. Every picture the program
// publishes goes to the page at once, so the page is shown the picture of
// every key wait, even of one that a key already waiting ends at once.
#include "backends/browser/browser.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "options.h"
#include "program.h"
#include "backends/controls.h"
#include "session/session.h"

namespace rc {

namespace {

constexpr size_t kPaletteColours = 16;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Hands a picture to the page, which copies it before it returns.
EM_JS(void, page_frame, (int width, int height, const uint8_t* indices, const uint8_t* palette), {
  if (Module.rcFrame) Module.rcFrame(width, height, indices, palette);
});

// Tells the page that the program has ended, and how.
EM_JS(void, page_ended, (int exit_code), {
  if (Module.rcEnded) Module.rcEnded(exit_code);
});

// The teaching controls as the page's device. There is one thread, so a
// wait that must sleep gives the thread to the page instead, for a frame
// at most, so keys and controls that come meanwhile are seen soon. A
// deadline that has passed ends the wait at once, so short delays catch
// up on a late wake-up (the page cannot sleep for one millisecond), but a
// program that has not let the page in for a frame does so then, however
// late it is.
class PageControls final : public TeachingControls {
 public:
  explicit PageControls(const std::string& program, double speed) : TeachingControls(speed), program_(program) {}

  void key_dropped() override {
    std::fprintf(stderr, "%s: key dropped: the keyboard buffer is full\n", program_.c_str());
  }

 private:
  void sleep(std::unique_lock<std::mutex>& lock, std::optional<RealClock::time_point> until) override {
    double real_ms = kFrameMs;
    if (until) real_ms = std::clamp(Milliseconds(*until - RealClock::now()).count(), 0.0, kFrameMs);
    yield_to_page(lock, real_ms);
  }

  void deadline_passed(std::unique_lock<std::mutex>& lock) override {
    if (RealClock::now() - last_yield_ >= Milliseconds(kFrameMs)) yield_to_page(lock, 0);
  }

  // The page runs while the program sleeps, and may work the controls.
  void yield_to_page(std::unique_lock<std::mutex>& lock, double real_ms) {
    lock.unlock();
    emscripten_sleep(static_cast<unsigned>(std::ceil(real_ms)));
    lock.lock();
    last_yield_ = RealClock::now();
  }

  const std::string program_;
  RealClock::time_point last_yield_ = RealClock::now();
};

class BrowserBackend;
// The back-end of the module's run, for the page's calls; none before the
// run starts or after it has ended.
BrowserBackend* g_page_backend = nullptr;

class BrowserBackend final : public Backend {
 public:
  explicit BrowserBackend(const Options& options) : controls_(options.program, options.speed) {
    g_page_backend = this;
  }
  ~BrowserBackend() override { g_page_backend = nullptr; }

  Device& device() override { return controls_; }
  TeachingControls& controls() { return controls_; }

  int run(Session& session, ProgramEntry entry) override {
    session.watchers().show_frames([this, &session] {
      if (session.watchers().latest_frame(frame_version_, frame_)) hand(frame_);
    });
    // the program's clock starts with the program
    controls_.start();
    const int code = run_program_and_wait(session, entry);
    // what the program wrote last, a runtime error's message among it,
    // came after its last wait
    hand(session.shown_picture());
    page_ended(code);
    return code;
  }

 private:
  // Shows a picture on the page.
  void hand(const IndexedImage& picture) {
    for (size_t i = 0; i < kPaletteColours && i < picture.palette.size(); ++i) {
      palette_[3 * i] = picture.palette[i].r;
      palette_[3 * i + 1] = picture.palette[i].g;
      palette_[3 * i + 2] = picture.palette[i].b;
    }
    page_frame(picture.width, picture.height, picture.pixels.data(), palette_.data());
  }

  PageControls controls_;
  IndexedImage frame_;
  uint64_t frame_version_ = 0;
  std::array<uint8_t, 3 * kPaletteColours> palette_{};
};

}  // namespace

std::unique_ptr<Backend> make_browser_backend(const Options& options) {
  return std::make_unique<BrowserBackend>(options);
}

}  // namespace rc

// The page's calls, exported from the module. Each acts on the running
// program and does nothing before it starts or after it has ended.

// Types keys written as a key script ("a", "{Enter}", "{F1}", "{{" ...);
// {wait N} has no meaning here and is passed over. A script that cannot be
// read is reported on standard error and types nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_type(const char* script) {
  if (!rc::g_page_backend) return;
  try {
    for (const rc::ScriptKey& key : rc::parse_key_script(script, "rc_type")) rc::g_page_backend->controls().give(key.key);
  } catch (const rc::KeyScriptError& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
}

// Holds the program (1) or lets it go on (0).
extern "C" EMSCRIPTEN_KEEPALIVE void rc_pause(int on) {
  if (rc::g_page_backend) rc::g_page_backend->controls().pause(on != 0);
}

// Runs the program to the end of its current wait, then holds it.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_step() {
  if (rc::g_page_backend) rc::g_page_backend->controls().step();
}

// Runs the program's clock x times as fast as real time, within --speed's range.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_set_speed(double x) {
  if (rc::g_page_backend) rc::g_page_backend->controls().set_speed(x);
}

// 1 while the program is held, by rc_pause or at the end of a step.
extern "C" EMSCRIPTEN_KEEPALIVE int rc_paused() { return rc::g_page_backend && rc::g_page_backend->controls().paused(); }

// Ends the program within a frame, held or not, as closing the window does
// (exit code 130), so that its instance stops and can be let go.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_close() {
  if (rc::g_page_backend) rc::g_page_backend->controls().close();
}
