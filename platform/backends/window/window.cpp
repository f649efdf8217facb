// The window back-end. The program runs on its own thread; this thread
// serves the window: it takes keys and hands them over, keeps the
// teaching controls and shows their state, and presents the picture that
// the program's thread publishes at its waits, at most once a frame and
// only when it changed, and at once when a wait finds the program held.
// Its parts: the keys and the teaching state (teaching_keys.h), presenting
// (presenter.h), saving and recording what is shown (capture.h), and here
// the events that bring them together.
#include "backends/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backends/controls.h"
#include "backends/teaching_view.h"
#include "backends/window/capture.h"
#include "backends/window/presenter.h"
#include "backends/window/teaching_keys.h"
#include "backends/window/window_loss.h"
#include "image.h"
#include "options.h"
#include "program.h"
#include "session/session.h"

namespace rc {

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// A closed window ends the program within this, even one that never waits.
constexpr int kCloseGraceMs = 80;

// The teaching controls as the window's device: the program's thread
// blocks in its waits until the deadline or a change of the controls, and
// the window's thread hears of a hold and of a dropped key by an event.
class WindowControls final : public TeachingControls {
 public:
  WindowControls(double speed, Uint32 wake_event) : TeachingControls(speed), wake_event_(wake_event) {}
  // The window says what is kept from the program: a drop flashes it, a hold shows in the title.
  bool records_itself() const override { return true; }
  // Held, the user steps back through the pictures shown.
  bool wants_history() const override { return true; }
  void key_dropped() override { wake(kDropped); }
  static constexpr Sint32 kDropped = 1;

 private:
  void sleep(std::unique_lock<std::mutex>& lock, std::optional<RealClock::time_point> until) override {
    if (until) changed_.wait_until(lock, *until);
    else changed_.wait(lock);
  }
  void held() override { wake(0); }
  // SDL_PushEvent may be called from any thread.
  void wake(Sint32 code) {
    SDL_Event event{};
    event.type = wake_event_;
    event.user.code = code;
    SDL_PushEvent(&event);
  }

  const Uint32 wake_event_;
};

// What a run in the window is made of once the run's session is there:
// the teaching view over it, the presenter that shows it, and the keys
// that work both.
struct WindowParts {
  WindowParts(const Options& options, Session& session, TeachingControls& controls, WindowCapture& capture,
              const IndexedImage& live)
      : view(session.watchers()),
        presenter(options, view, controls),
        teaching(options.program, controls, view, presenter, capture, live) {}

  TeachingView view;
  WindowPresenter presenter;
  WindowTeaching teaching;
};

class WindowBackend final : public Backend {
 public:
  WindowBackend(const Options& options, Uint32 first_event)
      : options_(options), frame_event_(first_event), end_event_(first_event + 1), wake_event_(first_event + 2),
        controls_(options.speed, wake_event_), capture_(options.program) {}

  // SDL goes last, once what it made has gone; the rest stays until after
  // it, since a connection lost as SDL closes it still ends the run here.
  ~WindowBackend() override {
    parts_.reset();
    SDL_Quit();
  }

  Device& device() override { return controls_; }

  int run(Session& session, ProgramEntry entry) override {
    parts_.emplace(options_, session, controls_, capture_, frame_);
    if (!parts_->presenter.open()) return kExitUsage;
    session_ = &session;
    window_thread_ = std::this_thread::get_id();
    watch_for_loss(parts_->presenter.window(), [this] { return connection_lost(); });
    session.watchers().show_frames([this] { push_event(frame_event_); });
    controls_.show_when_held([&session] { session.show_held(); });
    present_latest();
    // a file that cannot be made is reported, and the run goes on unrecorded
    if (!options_.record_path.empty()) capture_.start_recording(options_.record_path, frame_);
    parts_->teaching.show_state();
    // the program's clock starts with the program, not with the window
    controls_.start();
    if (!program_.start(session, entry, [this] { push_event(end_event_); })) {
      std::fprintf(stderr, "%s: cannot start the program's thread\n", options_.program.c_str());
      return kExitUsage;
    }
    serve();
    program_.join();
    if (capture_.recording()) {
      capture_.stop_recording(frame_);
      parts_->teaching.show_state();
    }
    return program_.exit_code();
  }

 private:
  // Wakes this thread from the program's: SDL_PushEvent may be called from any thread.
  void push_event(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  }

  // The event loop: blocks until something happens, so a program waiting
  // for a key or inside a long delay costs no processor time.
  void serve() {
    bool frame_waiting = false;
    auto last_present = Clock::now() - std::chrono::seconds(1);
    for (;;) {
      // destroyed from outside: the run ends as at a close
      if (window_lost()) {
        parts_->presenter.lose();
        close();
        return;
      }
      int timeout = -1;
      if (frame_waiting) {
        const double left = kFrameMs - Milliseconds(Clock::now() - last_present).count();
        timeout = std::max(0, static_cast<int>(left + 0.5));
      }
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, parts_->presenter.wait_ms(capture_.wait_ms(timeout)))) {
        do {
          if (event.type == end_event_) return;
          if (event.type == frame_event_) frame_waiting = true;
          else if (!handle(event)) return;
        } while (SDL_PollEvent(&event));
      }
      if (capture_.notice_ended()) parts_->teaching.show_state();
      if (parts_->presenter.turn_gloss_page()) parts_->presenter.present();
      if (frame_waiting && Milliseconds(Clock::now() - last_present).count() >= kFrameMs) {
        present_latest();
        frame_waiting = false;
        last_present = Clock::now();
      }
      capture_.shown(frame_);
    }
  }

  // One event of the window; false when the run is to end.
  bool handle(const SDL_Event& event) {
    WindowParts& parts = *parts_;
    switch (event.type) {
      case SDL_QUIT: return close();
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return close();
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) parts.presenter.keep_minimum_size();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          parts.presenter.present();
        return true;
      case SDL_KEYDOWN: parts.teaching.key_down(event.key.keysym); return true;
      case SDL_KEYUP: parts.teaching.key_up(); return true;
      case SDL_TEXTINPUT: parts.teaching.text(event.text.text); return true;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) parts.teaching.click(event.button.x, event.button.y);
        return true;
      case SDL_SYSWMEVENT: look_for_loss(event); return true;
      default:
        if (event.type == wake_event_) {
          if (event.user.code == WindowControls::kDropped) {
            parts.presenter.flash();
            std::fprintf(stderr, "%s: key dropped: the keyboard buffer is full\n", options_.program.c_str());
          }
          // held at the end of a step: the view shows where
          parts.teaching.show_state();
        }
        return true;
    }
  }

  // The live picture, when a newer one was handed over; in the history
  // the moment's picture stays shown, and the live one waits.
  void present_latest() {
    if (session_->watchers().latest_frame(frame_version_, frame_)) {
      if (!parts_->view.in_history()) parts_->presenter.show(frame_);
      capture_.shown(frame_);
    }
    parts_->presenter.present();
  }

  // Ends the program at once: its waits see the closing, and a program
  // that does not wait is cut off after a short grace.
  bool close() {
    controls_.close();
    if (!program_.join(kCloseGraceMs)) {
      std::fflush(stdout);
      std::_Exit(kExitInterrupted);
    }
    return false;
  }

  // The connection to the display is lost, on this thread or, in SDL's
  // wake-up of this one, on the program's: the run ends as at a close, the
  // recording completed, and gives the code the process ends with.
  int connection_lost() {
    if (parts_) parts_->presenter.lose();
    if (std::this_thread::get_id() != window_thread_) return kExitInterrupted;
    close();
    capture_.stop_recording(frame_);
    return program_.exit_code();
  }

  const Options options_;
  const Uint32 frame_event_, end_event_, wake_event_;
  // Shared with the program's thread, which waits in them.
  WindowControls controls_;
  Session* session_ = nullptr;
  ProgramThread program_;
  std::thread::id window_thread_;

  // This thread's own.
  WindowCapture capture_;
  IndexedImage frame_;  // the live picture, the newest handed over
  uint64_t frame_version_ = 0;
  std::optional<WindowParts> parts_;
};

}  // namespace

std::unique_ptr<Backend> make_window_backend(const Options& options, std::string* error) {
#if defined(__unix__) && !defined(__APPLE__)
  // Without either variable there is no desktop to ask, and asking would
  // only print the display libraries' complaints on a plain terminal.
  auto set = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    if (error) *error = "no display can be opened: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
#endif
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // before SDL, which hands the X errors it does not expect on to these
  install_loss_handlers();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("no display can be opened: ") + SDL_GetError();
    return nullptr;
  }
  // Only a desktop counts: drivers that draw off screen would leave a
  // program waiting for keys nobody can type.
  const std::string driver = SDL_GetCurrentVideoDriver();
  const char* const kDesktopDrivers[] = {"x11", "wayland", "cocoa", "windows"};
  if (std::find(std::begin(kDesktopDrivers), std::end(kDesktopDrivers), driver) == std::end(kDesktopDrivers)) {
    if (error) *error = "no display can be opened (only the " + driver + " video driver is there)";
    SDL_Quit();
    return nullptr;
  }
  const Uint32 kEvents = 3;  // a new frame, the program's end, a wake-up for the title
  const Uint32 first_event = SDL_RegisterEvents(kEvents);
  if (first_event == static_cast<Uint32>(-1)) {
    if (error) *error = "no window events are left";
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<WindowBackend>(options, first_event);
}

}  // namespace rc
