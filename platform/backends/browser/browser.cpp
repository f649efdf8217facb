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
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "options.h"
#include "program.h"
#include "session.h"

namespace rc {

namespace {

// The page gets the thread back at least this often, so it stays live.
constexpr double kFrameMs = 1000.0 / 60;
constexpr size_t kPaletteColours = 16;

// Hands a picture to the page, which copies it before it returns.
EM_JS(void, page_frame, (int width, int height, const uint8_t* indices, const uint8_t* palette), {
  if (Module.rcFrame) Module.rcFrame(width, height, indices, palette);
});

// Tells the page that the program has ended, and how.
EM_JS(void, page_ended, (int exit_code), {
  if (Module.rcEnded) Module.rcEnded(exit_code);
});

class BrowserBackend;
// The back-end of the module's run, for the page's calls; none before the
// run starts or after it has ended.
BrowserBackend* g_page_backend = nullptr;

class BrowserBackend final : public Backend {
 public:
  explicit BrowserBackend(const Options& options) : program_(options.program), speed_(options.speed) {
    g_page_backend = this;
  }
  ~BrowserBackend() override { g_page_backend = nullptr; }

  bool has_display() const override { return true; }
  // The console is drawn on the page's screen, as in the window.
  bool echoes_console() const override { return false; }
  bool has_keyboard() const override { return true; }

  double now() override { return program_time(); }

  // While paused every wait sleeps, so the program does not run on; a step
  // lets the current wait end at its deadline and then holds again. A
  // deadline that has passed ends the wait at once, so short delays catch
  // up on a late wake-up (the page cannot sleep for one millisecond).
  WaitEnd wait(double until, Key& key) override {
    for (;;) {
      if (closing_) throw ProgramEnd{kExitInterrupted};
      if (!paused_ && !inbox_.empty()) {
        key = inbox_.front();
        inbox_.pop_front();
        return WaitEnd::Key;
      }
      if (!paused_ && until <= program_time()) {
        if (stepping_) {
          stepping_ = false;
          hold_at(until);
        } else if (emscripten_get_now() - last_yield_ >= kFrameMs) {
          // a program that has not waited for a frame lets the page in, however late it is
          yield_to_page(until);
        }
        return WaitEnd::Deadline;
      }
      yield_to_page(until);
    }
  }

  void key_dropped() override {
    std::fprintf(stderr, "%s: key dropped: the keyboard buffer is full\n", program_.c_str());
  }

  int run(Session& session, ProgramEntry entry) override {
    session.show_frames([this, &session] {
      if (session.latest_frame(frame_version_, frame_)) hand(frame_);
    });
    // the program's clock starts with the program
    real_base_ = last_yield_ = emscripten_get_now();
    const int code = run_program_and_wait(session, entry);
    // what the program wrote last, a runtime error's message among it,
    // came after its last wait
    hand(session.shown_picture());
    page_ended(code);
    return code;
  }

  // --- the page's calls ---

  // Hands a key to the program; the buffer holds as many keys as the PC's.
  void give(Key key) {
    if (inbox_.size() >= KeyQueue::kCapacity) return key_dropped();
    inbox_.push_back(key);
  }

  // Pausing holds the clock where it is; going on starts it from there.
  // Either way a step under way is forgotten.
  void pause(bool on) {
    stepping_ = false;
    if (on && !paused_) hold_at(program_time());
    else if (!on && paused_) release();
  }

  // The program runs to the end of its current wait and is held again.
  void step() {
    stepping_ = true;
    if (paused_) release();
  }

  // Later program time passes x times as fast as real time.
  void set_speed(double speed) {
    clock_base_ = program_time();
    real_base_ = emscripten_get_now();
    speed_ = std::clamp(speed, kSlowestSpeed, kFastestSpeed);
  }

  bool paused() const { return paused_; }

  // Ends the program at its next wait, as closing the window does.
  void close() { closing_ = true; }

 private:
  // --- the program's clock: real time times the speed, stopped while held ---
  double program_time() const {
    if (paused_) return clock_base_;
    return clock_base_ + (emscripten_get_now() - real_base_) * speed_;
  }
  void hold_at(double program_ms) {
    clock_base_ = program_ms;
    paused_ = true;
  }
  void release() {
    real_base_ = emscripten_get_now();
    paused_ = false;
  }

  // Gives the thread to the page until the clock reaches `until`, for a
  // frame at most, so keys and controls that come meanwhile are seen soon.
  void yield_to_page(double until) {
    double real_ms = kFrameMs;
    if (!paused_ && until != kForever) real_ms = std::clamp((until - program_time()) / speed_, 0.0, kFrameMs);
    emscripten_sleep(static_cast<unsigned>(std::ceil(real_ms)));
    last_yield_ = emscripten_get_now();
  }

  // Shows a picture on the page.
  void hand(const IndexedImage& picture) {
    for (size_t i = 0; i < kPaletteColours && i < picture.palette.size(); ++i) {
      palette_[3 * i] = picture.palette[i].r;
      palette_[3 * i + 1] = picture.palette[i].g;
      palette_[3 * i + 2] = picture.palette[i].b;
    }
    page_frame(picture.width, picture.height, picture.pixels.data(), palette_.data());
  }

  const std::string program_;
  double speed_;

  std::deque<Key> inbox_;
  bool paused_ = false;
  bool stepping_ = false;
  bool closing_ = false;
  double clock_base_ = 0;
  double real_base_ = 0;
  double last_yield_ = 0;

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
    for (const rc::ScriptKey& key : rc::parse_key_script(script, "rc_type")) rc::g_page_backend->give(key.key);
  } catch (const rc::KeyScriptError& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
}

// Holds the program (1) or lets it go on (0).
extern "C" EMSCRIPTEN_KEEPALIVE void rc_pause(int on) {
  if (rc::g_page_backend) rc::g_page_backend->pause(on != 0);
}

// Runs the program to the end of its current wait, then holds it.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_step() {
  if (rc::g_page_backend) rc::g_page_backend->step();
}

// Runs the program's clock x times as fast as real time, within --speed's range.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_set_speed(double x) {
  if (rc::g_page_backend) rc::g_page_backend->set_speed(x);
}

// 1 while the program is held, by rc_pause or at the end of a step.
extern "C" EMSCRIPTEN_KEEPALIVE int rc_paused() { return rc::g_page_backend && rc::g_page_backend->paused(); }

// Ends the program within a frame, held or not, as closing the window does
// (exit code 130), so that its instance stops and can be let go.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_close() {
  if (rc::g_page_backend) rc::g_page_backend->close();
}
