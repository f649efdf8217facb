#include "session/session.h"

#include <cstdio>

namespace rc {

Session::Session(Options options, Device& device)
    : options_(std::move(options)),
      device_(device),
      keyboard_(options_),
      clock_(device_, options_.time_limit_ms, options_.headless()),
      console_(device_.echoes_console()),
      watchers_(options_, device_.records_itself(), device_.wants_history(), [this] { return shown_picture(); },
                [this](IndexedImage& scratch) { return kept_picture(scratch); }),
      graphics_(device_.has_display()) {
  graphics_.watch_calls(watchers_.calls_watched());
  watchers_.watch_writers(graphics_.raster());
  // the console scrolls the screen it writes on, and the texts on it with the pixels
  console_.on_scroll([this](int pixels) {
    watchers_.texts().scrolled(graphics_.on() ? graphics_.raster().visual_page() : ScreenTexts::kTextScreen, pixels);
  });
  // a device that steps the program a call at a time holds it between calls
  watchers_.calls().set_listener([this] { device_.before_call(); }, &device_.steps_calls());
}

Session::~Session() {
  if (g_current_session == this) set_session(nullptr);
}

void Session::log_calls(bool on) {
  watchers_.calls().set_on(on);
  graphics_.watch_calls(watchers_.calls_watched());
  watchers_.watch_writers(graphics_.raster());
}

// --- the waits ---

namespace {
// Tells the call log that the program waits for as long as the object
// lives: a view shows the wait where it stands, even when it ends the run.
class Waiting {
 public:
  explicit Waiting(CallLog& log) : log_(log) { log_.set_waiting(true); }
  ~Waiting() { log_.set_waiting(false); }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

 private:
  CallLog& log_;
};
}  // namespace

void Session::delay(unsigned ms) {
  const double start = now();
  watchers_.keep(start);
  const double end = clock_.delay_end(ms);
  watchers_.record(start, end);
  if (ms < kFrameMs) {
    watchers_.publish(false);
    return wait_until(end, false);
  }
  // a wait of a frame or more shows the picture as it is now, and that it
  // waits; the picture is handed over last, so that a window showing it
  // reads a history and a call log that already say so
  const Waiting waiting(watchers_.calls());
  watchers_.publish(true);
  wait_until(end, false);
}

void Session::wait_until(double until, bool stop_at_key) {
  trace().flush();
  const bool limited = until > clock_.time_limit();
  const double stop = limited ? clock_.time_limit() : until;
  while (device_.wait(stop, wants_keys()) == WaitEnd::Key) {
    collect_keys();
    if (stop_at_key) return;
  }
  if (limited) {
    end_run(kExitTimeLimit, "the run has passed its time limit of " +
                                std::to_string(static_cast<long>(clock_.time_limit())) + " ms of program time");
  }
}

bool Session::wants_keys() { return keyboard_.has_room() || !device_.holds_unread_keys(); }

void Session::collect_keys() {
  Key key;
  while (wants_keys() && device_.next_key(key)) {
    if (!keyboard_.arrive(key)) device_.key_dropped();
  }
}

void Session::await_key() {
  std::fflush(stdout);
  const double start = now();
  watchers_.keep(start);
  const Waiting waiting(watchers_.calls());
  // handed over last, as in delay
  watchers_.publish(true);
  bool waited = false;
  while (!keyboard_.has_code()) {
    if (keyboard_.press_due(now())) continue;
    const auto due = keyboard_.next_due();
    if (!due && !device_.has_keyboard()) {
      end_run(kExitNoKeysLeft, "the program waits for a key at " + std::to_string(ms()) +
                                   " ms of program time, and no key is left to press");
    }
    wait_until(due.value_or(kForever), true);
    waited = true;
  }
  if (waited) clock_.restart_deadlines();
  watchers_.record(start, now());
}

bool Session::key_waiting() {
  watchers_.keep(now());
  watchers_.publish(false);
  watchers_.record(now(), now());
  if (device_.wait(now(), wants_keys()) == WaitEnd::Key) collect_keys();
  keyboard_.press_due(now());
  return keyboard_.has_code();
}

void Session::read_line() {
  watchers_.snapshot();
  console_.edit_line([this] {
    await_key();
    return take_key();
  });
}

// --- mode switches ---

void Session::start_graphics(ModeSize size) {
  graphics_.enter(size);
  console_.show_over(&graphics_.raster());
  watchers_.texts().reset(graphics_.raster().visual_page());
}

void Session::stop_graphics() {
  graphics_.leave();
  console_.show_over(nullptr);
  watchers_.texts().reset(ScreenTexts::kTextScreen);
}

void Session::show_held() {
  watchers_.keep(now());
  watchers_.calls().publish();
  watchers_.publish(true);
}

IndexedImage Session::shown_picture() const {
  return graphics_.on() ? graphics_.picture() : console_.picture();
}

KeptPicture Session::kept_picture(IndexedImage& scratch) {
  if (graphics_.on()) return graphics_.kept_picture(scratch.palette);
  scratch = console_.picture();
  return KeptPicture::whole(scratch);
}

// --- ending ---

void Session::end_run(int code, const std::string& message) {
  warn(options_, message);
  throw ProgramEnd{code};
}

void Session::finish() {
  watchers_.finish(now());
  open_files_.clear();
}

}  // namespace rc
