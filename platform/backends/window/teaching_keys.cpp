#include "backends/window/teaching_keys.h"

#include <algorithm>
#include <cstdio>

namespace rc {

namespace {
// A speed as the title and the badge write it: 4, 0.5, 0.25.
std::string speed_text(double speed) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", speed);
  return text;
}

// Page Up and Page Down move by the history's length over this.
constexpr size_t kTenths = 10;
// The most characters typed for a moment: a call's number of twenty digits
// is past any run's.
constexpr size_t kLongestMoment = 20;
}  // namespace

size_t tenth_away(const HistorySpan& span, bool back) {
  const size_t step = std::max<size_t>(1, (span.end - span.first) / kTenths);
  if (back) return span.shown - std::min(step, span.shown - span.first);
  return std::min(span.end - 1, span.shown + step);
}

MomentEntry::Typed MomentEntry::type(char key) {
  const bool starts = (key >= '0' && key <= '9') || key == '.';
  if (text_.empty() && !starts) return {};
  Typed typed{.taken = true, .target = std::nullopt};
  switch (key) {
    case '\r': typed.target = text_; break;
    case 's': typed.target = text_ + "s"; break;
    case '\b': text_.pop_back(); return typed;
    case '\x1b': break;
    default:
      if (text_.size() < kLongestMoment) text_ += key;
      return typed;
  }
  text_.clear();
  return typed;
}

WindowTeaching::WindowTeaching(std::string program, TeachingControls& controls, TeachingView& view,
                               WindowPresenter& presenter, WindowCapture& capture, const IndexedImage& live)
    : program_(std::move(program)), controls_(controls), view_(view), presenter_(presenter), capture_(capture),
      live_(live) {}

void WindowTeaching::key_down(const SDL_Keysym& keysym) {
  if (const auto teaching = teaching_key_of(keysym, controls_.paused())) return teach(*teaching);
  if (is_modifier(keysym)) return;
  if (controls_.paused()) {
    if (type_moment(keysym) || origin_key(keysym)) return;
    // any other key lets the program go on, from the live point, and is not its own
    forget_moment_typed();
    go_live();
    controls_.pause(false);
    swallow_text_ = true;
    return show_state();
  }
  if (auto key = key_of(keysym)) controls_.give(*key);
}

// Works a teaching control, which ends what was typed of a moment; its
// state then shows in the title and on the badge.
void WindowTeaching::teach(TeachingKey key) {
  forget_moment_typed();
  forget_origin();
  switch (key) {
    case TeachingKey::Pause:
      go_live();
      controls_.toggle_pause();
      break;
    // one step, to the end of the current wait; in the history, a picture forward
    case TeachingKey::Step:
      if (view_.in_history()) {
        view_.forward();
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
      if (view_.back()) show_moment();
      break;
    case TeachingKey::Oldest:
      if (view_.go(view_.span().first)) show_moment();
      break;
    case TeachingKey::Live: go_live(); break;
    case TeachingKey::TenthBack:
    case TeachingKey::TenthForward:
      if (const HistorySpan span = view_.span(); !span.empty()) {
        const bool back = key == TeachingKey::TenthBack;
        bool moved = view_.go(tenth_away(span, back));
        // where thinning let a long stretch go, the picture kept before the
        // one aimed at may be the one shown: forward then goes to the next kept
        if (!back && view_.in_history() && view_.span().shown == span.shown) moved = view_.forward();
        if (moved) show_moment();
      }
      break;
    case TeachingKey::SourcePanel: presenter_.toggle_panel(); break;
    case TeachingKey::SavePicture: capture_.save_picture(live_); return show_state();
    case TeachingKey::Record: capture_.toggle_recording(live_); return show_state();
    case TeachingKey::FullScreen: presenter_.toggle_full_screen(); break;
    case TeachingKey::Slower: controls_.set_speed(next_speed(controls_.speed(), false)); break;
    case TeachingKey::Faster: controls_.set_speed(next_speed(controls_.speed(), true)); break;
    case TeachingKey::NormalSpeed: controls_.set_speed(1); break;
  }
  // with Ctrl or Alt held, the desktop may still type the key's character
  swallow_text_ = true;
  show_state();
}

// A key typing a moment while held with the panel shown: the panel's
// status shows what is typed, and once it is ended the moment is shown
// (the panel then says its call and its line), or the status says that
// the history holds none there. True when the key was one of the entry's.
bool WindowTeaching::type_moment(const SDL_Keysym& keysym) {
  if (!presenter_.panel_shown()) return false;
  const std::optional<char> key = moment_key_of(keysym);
  if (!key) return false;
  const MomentEntry::Typed typed = entry_.type(*key);
  if (!typed.taken) return false;
  swallow_text_ = true;
  // a moment typed is another to go to than the origin's
  forget_origin();
  std::string said;
  if (!typed.target) {
    if (!entry_.text().empty()) said = "go to: " + entry_.text() + "_    Enter: that call, s: that time";
  } else if (view_.go_to(*typed.target)) {
    show_moment();
  } else {
    said = "no moment at " + *typed.target + " in the history";
  }
  moment_said_ = !said.empty();
  presenter_.show_typed(std::move(said));
  show_state();
  return true;
}

// What was typed of a moment, and what came of it, is no longer shown.
void WindowTeaching::forget_moment_typed() {
  entry_.clear();
  if (!moment_said_) return;
  moment_said_ = false;
  presenter_.show_typed("");
}

void WindowTeaching::click(int x, int y) {
  const std::optional<SDL_Point> pixel = presenter_.picture_pixel_at(x, y);
  if (!presenter_.panel_shown() || !pixel) return;
  forget_moment_typed();
  if (!controls_.paused()) {
    // the picture changes under the pointer while the program runs
    moment_said_ = true;
    return presenter_.show_typed("hold the program first (Pause) to see where a pixel came from");
  }
  clicked_ = *pixel;
  origin_ = view_.pixel_origin(pixel->x, pixel->y);
  presenter_.show_origin(origin_);
}

// A key working from the origin shown, while held: Enter goes to its
// call's moment, Up to the call that changed the pixel before it (its
// history newest first), Esc puts it away. True when the key was one of
// these, which only an origin shown takes from the program.
bool WindowTeaching::origin_key(const SDL_Keysym& keysym) {
  if (!origin_) return false;
  const bool up = keysym.sym == SDLK_UP && !(keysym.mod & (KMOD_CTRL | KMOD_ALT));
  const std::optional<char> key = up ? std::nullopt : moment_key_of(keysym);
  if (!up && key != '\r' && key != '\x1b') return false;
  swallow_text_ = true;
  if (key == '\x1b') {
    forget_origin();
    return true;
  }
  const uint64_t call = up ? origin_->before : origin_->unchanged ? 0 : origin_->call_number;
  if (call != 0 && view_.go_after(call)) {
    show_moment();
    // as of that call: the one before it is now the next to go to
    origin_ = view_.pixel_origin(clicked_.x, clicked_.y);
    presenter_.show_origin(origin_);
    show_state();
  }
  return true;
}

// The origin shown is put away: the picture it told of is no longer shown.
void WindowTeaching::forget_origin() {
  if (!origin_) return;
  origin_.reset();
  presenter_.show_origin(std::nullopt);
}

void WindowTeaching::text(const char* utf8) {
  if (swallow_text_) return;
  for (const Key key : keys_of_text(utf8)) controls_.give(key);
}

void WindowTeaching::show_state() {
  std::string title = program_, badge;
  const auto add = [&](const std::string& in_title, const std::string& on_badge) {
    title += " - " + in_title;
    if (!on_badge.empty()) badge += (badge.empty() ? "" : " ") + on_badge;
  };
  if (controls_.paused()) add("paused", "PAUSED");
  else if (controls_.stepping()) add("stepping", "STEP");
  if (view_.in_history()) add("history", "HISTORY");
  if (capture_.recording()) add("REC", "REC");
  if (const double speed = controls_.speed(); speed != 1) add(speed_text(speed) + "x", speed_text(speed) + "x");
  if (capture_.notice()) add(*capture_.notice(), "");
  presenter_.show_state(title, badge);
}

// Shows the picture of the moment the view stands at: the history's, or
// the live one; the panel and the badge follow.
void WindowTeaching::show_moment() { presenter_.show(view_.in_history() ? view_.picture() : live_); }

// The live picture again, before the program is let go.
void WindowTeaching::go_live() {
  forget_origin();
  if (!view_.in_history()) return;
  view_.go_live();
  show_moment();
}

}  // namespace rc
