// The window back-end. The program runs on its own thread; this thread
// serves the window: it takes keys and hands them over, keeps the
// teaching controls and shows their state, and presents the picture that
// the program's thread publishes at its waits, at most once a frame and
// only when it changed, and at once when a wait finds the program held.
#include "backends/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/controls.h"
#include "backends/teaching_view.h"
#include "backends/window/badge.h"
#include "backends/window/keymap.h"
#include "backends/window/source_panel.h"
#include "backends/window/window_loss.h"
#include "image.h"
#include "options.h"
#include "program.h"
#include "program_texts.h"
#include "recorder.h"
#include "session/session.h"

namespace rc {

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// A closed window ends the program within this, even one that never waits.
constexpr int kCloseGraceMs = 80;
// How long the title shows where a saved picture went.
constexpr double kNoticeMs = 3000;
// Room left around the window for the desktop's panels and the title bar.
constexpr double kDesktopShare = 0.9;

// A speed as the title and the badge write it: 4, 0.5, 0.25.
std::string speed_text(double speed) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", speed);
  return text;
}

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

class WindowBackend final : public Backend {
 public:
  WindowBackend(const Options& options, Uint32 first_event)
      : options_(options), frame_event_(first_event), end_event_(first_event + 1), wake_event_(first_event + 2),
        controls_(options.speed, wake_event_) {}

  ~WindowBackend() override {
    if (badge_texture_) SDL_DestroyTexture(badge_texture_);
    if (panel_texture_) SDL_DestroyTexture(panel_texture_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  Device& device() override { return controls_; }

  int run(Session& session, ProgramEntry entry) override {
    if (!open_window()) return kExitUsage;
    session_ = &session;
    view_.emplace(session.watchers());
    window_thread_ = std::this_thread::get_id();
    watch_for_loss(window_, [this] { return connection_lost(); });
    session.watchers().show_frames([this] { push_event(frame_event_); });
    controls_.show_when_held([&session] { session.show_held(); });
    present_latest();
    // a file that cannot be made is reported, and the run goes on unrecorded
    if (!options_.record_path.empty()) start_recording(options_.record_path);
    show_state();
    // the program's clock starts with the program, not with the window
    controls_.start();
    if (!program_.start(session, entry, [this] { push_event(end_event_); })) {
      std::fprintf(stderr, "%s: cannot start the program's thread\n", options_.program.c_str());
      return kExitUsage;
    }
    serve();
    program_.join();
    if (recorder_) stop_recording();
    return program_.exit_code();
  }

 private:
  // Wakes this thread from the program's: SDL_PushEvent may be called from any thread.
  void push_event(Uint32 type, Sint32 code = 0) {
    SDL_Event event{};
    event.type = type;
    event.user.code = code;
    SDL_PushEvent(&event);
  }

  bool open_window() {
    int factor = options_.scale.value_or(0);
    if (factor == 0) {
      SDL_Rect desktop;
      factor = 1;
      if (SDL_GetDisplayUsableBounds(0, &desktop) == 0) {
        factor = std::max(1, std::min(static_cast<int>(desktop.w * kDesktopShare) / kPictureWidth,
                                      static_cast<int>(desktop.h * kDesktopShare) / kPictureHeight));
      }
    }
    // Hidden until the renderer is made: making one may replace the window
    // with a new one, and a window that came and went would confuse anyone
    // (or any test) that found it first.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options_.program.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kPictureWidth * factor, kPictureHeight * factor, flags);
    if (window_) {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
      if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
      std::fprintf(stderr, "%s: cannot open the window: %s\n", options_.program.c_str(), SDL_GetError());
      return false;
    }
    set_minimum_size();
    SDL_ShowWindow(window_);
    return true;
  }

  // The window is never smaller than the picture at 1x, 640 x 480 of its
  // drawable's pixels (and the panel beside it while shown), however many
  // of them a window unit is on a high-DPI desktop.
  void set_minimum_size() {
    int window_width, window_height, drawable_width, drawable_height;
    SDL_GetWindowSize(window_, &window_width, &window_height);
    SDL_GetRendererOutputSize(renderer_, &drawable_width, &drawable_height);
    const auto units = [](int pixels, int window, int drawable) { return (pixels * window + drawable - 1) / drawable; };
    const int minimum_width = kPictureWidth + (panel_shown_ ? kPanelWidth : 0);
    SDL_SetWindowMinimumSize(window_, units(minimum_width, window_width, drawable_width),
                             units(kPictureHeight, window_height, drawable_height));
  }

  // A desktop that ignores the minimum (or none at all, or another client)
  // may still make the window smaller; it is given its minimum back.
  void keep_minimum_size() {
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return;
    int width, height, min_width, min_height;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_GetWindowMinimumSize(window_, &min_width, &min_height);
    if (width < min_width || height < min_height)
      SDL_SetWindowSize(window_, std::max(width, min_width), std::max(height, min_height));
  }

  // The event loop: blocks until something happens, so a program waiting
  // for a key or inside a long delay costs no processor time.
  void serve() {
    bool frame_waiting = false;
    auto last_present = Clock::now() - std::chrono::seconds(1);
    for (;;) {
      // destroyed from outside: the run ends as at a close
      if (window_lost()) {
        window_gone_ = true;
        close();
        return;
      }
      int timeout = -1;
      if (frame_waiting) {
        const double left = kFrameMs - Milliseconds(Clock::now() - last_present).count();
        timeout = std::max(0, static_cast<int>(left + 0.5));
      }
      if (notice_until_) {
        const double left = Milliseconds(*notice_until_ - Clock::now()).count();
        timeout = timeout < 0 ? std::max(0, static_cast<int>(left)) : std::min(timeout, std::max(0, int(left)));
      }
      // a recording looks again at the picture that waits for its frame
      const int kRecordingTick = static_cast<int>(Recorder::kMinFrameMs);
      if (recorder_) timeout = timeout < 0 ? kRecordingTick : std::min(timeout, kRecordingTick);
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, timeout)) {
        do {
          if (event.type == end_event_) return;
          if (event.type == frame_event_) frame_waiting = true;
          else if (!handle(event)) return;
        } while (SDL_PollEvent(&event));
      }
      if (notice_until_ && Clock::now() >= *notice_until_) {
        notice_until_.reset();
        show_state();
      }
      if (frame_waiting && Milliseconds(Clock::now() - last_present).count() >= kFrameMs) {
        present_latest();
        frame_waiting = false;
        last_present = Clock::now();
      }
      if (recorder_) recorder_->shown(frame_, recording_time(), recording_time());
    }
  }

  // One event of the window; false when the run is to end.
  bool handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: return close();
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return close();
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) keep_minimum_size();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          present();
        return true;
      case SDL_KEYDOWN: on_key_down(event.key.keysym); return true;
      case SDL_KEYUP: swallow_text_ = false; return true;
      case SDL_TEXTINPUT: on_text(event.text.text); return true;
      case SDL_SYSWMEVENT: look_for_loss(event); return true;
      default:
        if (event.type == wake_event_) {
          if (event.user.code == WindowControls::kDropped) drop_notice();
          // held at the end of a step: the view shows where
          show_state();
        }
        return true;
    }
  }

  // The teaching controls come first and never reach the program.
  void on_key_down(const SDL_Keysym& keysym) {
    if (const auto teaching = teaching_key_of(keysym, controls_.paused())) return teach(*teaching);
    if (is_modifier(keysym)) return;
    if (controls_.paused()) {
      // any other key lets the program go on, from the live point, and is not its own
      go_live();
      controls_.pause(false);
      swallow_text_ = true;
      return show_state();
    }
    if (auto key = key_of(keysym)) controls_.give(*key);
  }

  // Works a teaching control; its state then shows in the title and on the badge.
  void teach(TeachingKey key) {
    switch (key) {
      case TeachingKey::Pause:
        go_live();
        controls_.toggle_pause();
        break;
      // one step, to the end of the current wait; in the history, a picture forward
      case TeachingKey::Step:
        if (view_->in_history()) {
          view_->forward();
          show_moment();
        } else {
          controls_.step();
        }
        break;
      case TeachingKey::StepCall:
        go_live();
        controls_.step_call();
        break;
      case TeachingKey::Back:
        if (view_->back()) show_moment();
        break;
      case TeachingKey::Oldest:
        if (view_->go(view_->span().first)) show_moment();
        break;
      case TeachingKey::Live: go_live(); break;
      case TeachingKey::SourcePanel: toggle_panel(); break;
      case TeachingKey::SavePicture: return save_picture();
      case TeachingKey::Record: return toggle_recording();
      case TeachingKey::FullScreen: {
        const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
      }
      case TeachingKey::Slower: controls_.set_speed(next_speed(controls_.speed(), false)); break;
      case TeachingKey::Faster: controls_.set_speed(next_speed(controls_.speed(), true)); break;
      case TeachingKey::NormalSpeed: controls_.set_speed(1); break;
    }
    // with Ctrl or Alt held, the desktop may still type the key's character
    swallow_text_ = true;
    show_state();
  }

  void on_text(const char* text) {
    if (swallow_text_) return;
    for (const Key key : keys_of_text(text)) controls_.give(key);
  }

  void drop_notice() {
    SDL_FlashWindow(window_, SDL_FLASH_BRIEFLY);
    std::fprintf(stderr, "%s: key dropped: the keyboard buffer is full\n", options_.program.c_str());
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
    window_gone_ = true;
    if (std::this_thread::get_id() != window_thread_) return kExitInterrupted;
    close();
    if (recorder_) stop_recording();
    return program_.exit_code();
  }

  // The teaching state, in the title and on the badge; the title also
  // carries the latest notice while it is new. The title keeps to ASCII:
  // on X11, SDL converts a title through the C library's locale for the
  // old property (WM_NAME) before it writes the one desktops show
  // (_NET_WM_NAME), and in the C locale, the programs', a character beyond
  // Latin-1 such as an em dash fails that and leaves the shown title as it
  // was. (A UTF-8 locale is no way out: SDL 2.26 then overreads its own
  // buffer for every non-ASCII key typed.)
  void show_state() {
    if (window_gone_) return;
    std::string title = options_.program, badge;
    const auto add = [&](const std::string& in_title, const std::string& on_badge) {
      title += " - " + in_title;
      if (!on_badge.empty()) badge += (badge.empty() ? "" : " ") + on_badge;
    };
    if (controls_.paused()) add("paused", "PAUSED");
    else if (controls_.stepping()) add("stepping", "STEP");
    if (view_ && view_->in_history()) add("history", "HISTORY");
    if (recorder_) add("REC", "REC");
    if (const double speed = controls_.speed(); speed != 1) add(speed_text(speed) + "x", speed_text(speed) + "x");
    if (notice_until_) add(notice_, "");
    SDL_SetWindowTitle(window_, title.c_str());
    if (badge != badge_text_) {
      badge_text_ = badge;
      make_badge();
    }
    present();
  }

  // The badge's texture, none while there is nothing to show.
  void make_badge() {
    if (badge_texture_) SDL_DestroyTexture(badge_texture_);
    badge_texture_ = nullptr;
    if (badge_text_.empty()) return;
    badge_ = badge_of(badge_text_);
    badge_texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, badge_.width, badge_.height);
    if (badge_texture_)
      SDL_UpdateTexture(badge_texture_, nullptr, badge_.pixels.data(), badge_.width * static_cast<int>(sizeof(uint32_t)));
  }

  // --- the picture ---

  // The live picture, when a newer one was handed over; in the history
  // the moment's picture stays shown, and the live one waits.
  void present_latest() {
    if (session_->watchers().latest_frame(frame_version_, frame_)) {
      if (!view_->in_history()) upload(frame_);
      if (recorder_) recorder_->shown(frame_, recording_time(), recording_time());
    }
    present();
  }

  // Colours a picture's indices into the texture, made anew when the mode's size changes.
  void upload(const IndexedImage& picture) {
    if (!texture_ || texture_width_ != picture.width || texture_height_ != picture.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                   picture.height);
      texture_width_ = picture.width;
      texture_height_ = picture.height;
    }
    uint32_t colours[256] = {};
    for (size_t i = 0; i < picture.palette.size(); ++i) {
      const Rgb c = picture.palette[i];
      colours[i] = 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b;
    }
    rgb_.resize(picture.pixels.size());
    std::transform(picture.pixels.begin(), picture.pixels.end(), rgb_.begin(), [&](uint8_t i) { return colours[i]; });
    SDL_UpdateTexture(texture_, nullptr, rgb_.data(), picture.width * static_cast<int>(sizeof(uint32_t)));
  }

  // Scaled sharply: every mode fills the 4:3 picture, letterboxed in
  // black, the source panel beside it when shown; the badge over them, at
  // the picture's scale.
  void present() {
    if (window_gone_) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    int width, height;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const WindowLayout layout = window_layout(width, height, panel_shown_);
    const SDL_Rect& place = layout.picture;
    if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, &place);
    if (panel_shown_) {
      update_panel(layout.panel_height);
      if (panel_texture_) SDL_RenderCopy(renderer_, panel_texture_, nullptr, &layout.panel);
    }
    if (badge_texture_) {
      const SDL_Rect badge = badge_place(badge_, std::max(1, place.w / kPictureWidth), width);
      SDL_RenderCopy(renderer_, badge_texture_, nullptr, &badge);
    }
    SDL_RenderPresent(renderer_);
  }

  // --- the teaching view: the source panel and the history ---

  // Shows the picture of the moment the view stands at: the history's, or
  // the live one; the panel and the badge follow.
  void show_moment() {
    upload(view_->in_history() ? view_->picture() : frame_);
    panel_changed_ = true;
  }

  // The live picture again, before the program is let go.
  void go_live() {
    if (!view_->in_history()) return;
    view_->go_live();
    show_moment();
  }

  // Where the history stands, while the program is held: the panel's status.
  std::string history_status() const {
    if (!controls_.paused()) return "";
    const HistorySpan span = view_->span();
    if (span.empty()) return "no pictures kept";
    char text[96];
    std::snprintf(text, sizeof text, "picture %zu of %zu, history from %.0f ms", span.shown + 1, span.end,
                  span.first_ms);
    return text;
  }

  // Draws the panel anew, `height` pixels high, when what it shows changed:
  // the view reads the run's latest calls and texts, which costs little
  // when nothing changed, and present() calls this at most once a frame
  // while the program runs.
  void update_panel(int height) {
    if (view_->refresh()) panel_changed_ = true;
    std::string status = history_status();
    if (status != panel_status_) {
      panel_status_ = std::move(status);
      panel_changed_ = true;
    }
    if (!panel_changed_ && panel_texture_ && panel_.height == height) return;
    panel_changed_ = false;
    const SourceFile* source = program_source(view_->place().file);
    const PanelContent content{view_->place(), source ? source->text : std::string_view{}, view_->calls(),
                               view_->glosses(), panel_status_};
    panel_ = panel_of(content, height);
    if (!panel_texture_ || panel_texture_height_ != panel_.height) {
      if (panel_texture_) SDL_DestroyTexture(panel_texture_);
      panel_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, panel_.width,
                                         panel_.height);
      panel_texture_height_ = panel_.height;
    }
    if (panel_texture_)
      SDL_UpdateTexture(panel_texture_, nullptr, panel_.pixels.data(), panel_.width * static_cast<int>(sizeof(uint32_t)));
  }

  // Ctrl+S: shows or hides the panel. Out of full screen the window grows
  // by the panel's width, so the picture keeps its factor, and shrinks
  // back by as much.
  void toggle_panel() {
    int window_width, window_height, drawable_width, drawable_height;
    SDL_GetWindowSize(window_, &window_width, &window_height);
    SDL_GetRendererOutputSize(renderer_, &drawable_width, &drawable_height);
    const int factor = std::max(1, window_layout(drawable_width, drawable_height, panel_shown_).picture.w / kPictureWidth);
    const int units = (panel_width_at(factor) * window_width + drawable_width - 1) / drawable_width;
    panel_shown_ = !panel_shown_;
    panel_changed_ = true;
    set_minimum_size();
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return;
    const int width = panel_shown_ ? window_width + units : window_width - units;
    SDL_SetWindowSize(window_, width, window_height);
    // grown past the desktop's right edge, it moves left as far as it can
    SDL_Rect desktop;
    int x, y;
    SDL_GetWindowPosition(window_, &x, &y);
    if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &desktop) == 0 &&
        x + width > desktop.x + desktop.w)
      SDL_SetWindowPosition(window_, std::max(desktop.x, desktop.x + desktop.w - width), y);
  }

  // A new file in the current folder, named after the program and the time.
  std::string stamped_name(const char* extension) const {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    const std::string base = options_.program + "-" + stamp;
    std::string name = base + extension;
    for (int n = 2; std::filesystem::exists(name); ++n) name = base + "-" + std::to_string(n) + extension;
    return name;
  }

  // Shows a short notice in the title and says the same, in full, on standard error.
  void notify(const std::string& notice, const std::string& message) {
    notice_ = notice;
    std::fprintf(stderr, "%s: %s\n", options_.program.c_str(), message.c_str());
    notice_until_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(Milliseconds(kNoticeMs));
    show_state();
  }

  // PrintScreen: the shown picture at its native size, as palette indices.
  void save_picture() {
    const std::string name = stamped_name(".png");
    std::string error;
    if (write_png(name, frame_, &error))
      notify("saved " + name, "saved the screen as " + std::filesystem::absolute(name).string());
    else
      notify("could not save the screen", error);
  }

  // --- recording, in real time ---

  double recording_time() const { return Milliseconds(Clock::now() - recording_start_).count(); }

  bool start_recording(const std::string& path) {
    auto recorder = std::make_unique<Recorder>(path);
    if (!recorder->ok()) {
      notify("could not record", recorder->error());
      return false;
    }
    recorder_ = std::move(recorder);
    recording_start_ = Clock::now();
    recorder_->shown(frame_, 0, 0);
    show_state();
    return true;
  }

  void stop_recording() {
    const std::string path = recorder_->path();
    const bool saved = recorder_->finish(frame_, recording_time());
    const std::string error = recorder_->error();
    recorder_.reset();
    if (saved) notify("recorded " + path, "recorded the screen as " + std::filesystem::absolute(path).string());
    else notify("could not record", error);
  }

  // Shift+PrintScreen starts a recording, and again stops it.
  void toggle_recording() {
    if (recorder_) stop_recording();
    else start_recording(stamped_name(".gif"));
  }

  const Options options_;
  const Uint32 frame_event_, end_event_, wake_event_;
  // Shared with the program's thread, which waits in them.
  WindowControls controls_;
  Session* session_ = nullptr;
  ProgramThread program_;
  std::thread::id window_thread_;
  // The window was taken away from outside: nothing is shown any more.
  std::atomic<bool> window_gone_ = false;

  // This thread's own.
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  IndexedImage frame_;
  uint64_t frame_version_ = 0;
  std::vector<uint32_t> rgb_;
  bool swallow_text_ = false;
  std::string badge_text_;
  ArgbImage badge_;
  SDL_Texture* badge_texture_ = nullptr;
  // The teaching view over the run, and the panel that shows it.
  std::optional<TeachingView> view_;
  bool panel_shown_ = false;
  bool panel_changed_ = false;
  std::string panel_status_;
  ArgbImage panel_;
  SDL_Texture* panel_texture_ = nullptr;
  int panel_texture_height_ = 0;
  std::string notice_;
  std::optional<Clock::time_point> notice_until_;
  std::unique_ptr<Recorder> recorder_;
  Clock::time_point recording_start_;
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
