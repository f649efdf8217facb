// The browser back-end. There is one thread, the page's: the program runs
// on it, and a sleep of the program unwinds its stack to the page through
// Asyncify, which rebuilds it when the sleep is over. While the program
// sleeps the page paints, and its calls below hand over keys and the
// teaching controls and wake the program to see them. Every picture the
// program publishes goes to the page at the program's next wait, or when
// the next picture comes if that is sooner, so the page is shown the
// picture of every key wait, even of one that a key already waiting ends
// at once.
#include "backends/browser/browser.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "program.h"
#include "backends/controls.h"
#include "backends/teaching_view.h"
#include "program_texts.h"
#include "session/session.h"

namespace rc {

namespace {

constexpr size_t kPaletteColours = 16;
constexpr uint8_t kOpaque = 255;  // the alpha of every pixel shown
using Milliseconds = std::chrono::duration<double, std::milli>;

// Lines joined by line ends, as page_view takes a list.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// Hands a picture to the page, which copies what it keeps before it
// returns: its palette indices, its palette (16 red, green, blue) and its
// pixels as red, green, blue, alpha, ready for the canvas. `browsed` is 1
// for a picture the user stepped to in the history (or back from it), which
// the program did not show just now: a recording leaves it out.
EM_JS(void, page_frame, (int width, int height, const uint8_t* indices, const uint8_t* palette, const uint8_t* rgba,
                         int browsed), {
  if (Module.rcFrame) Module.rcFrame(width, height, indices, palette, rgba, browsed !== 0);
});

// Gives the page one file of the program's sources, its path and its UTF-8
// text, once at the start of the run.
EM_JS(void, page_source, (const char* path, const char* text), {
  if (Module.rcSource) Module.rcSource(UTF8ToString(path), UTF8ToString(text));
});

// Tells the page what the teaching view shows: the file and line to
// highlight (no file before the first call), the latest calls (latest
// first) and the English of the texts on the screen, each a line of its
// text (a call's trace line writes no line end of its own, nor does a
// gloss), whether the program waits at the call shown, that call's number,
// what the history no longer holds ("" when it holds everything), and the
// history's span: the first position kept, the end, the program time of
// the first, the position shown, and whether that is a moment of the
// history rather than the live picture. Then the program's routines: the
// stack's rows, innermost first, a line each of label, function, line and
// count separated by tabs, and the depth series as from, to, low and high
// of each span, each only when it changed since the page was last told
// (null when not: the page keeps the one it has, the same array, so that
// it need not draw it again); the depth now, the deepest and when.
EM_JS(void, page_view, (const char* file, int line, const char* calls, const char* glosses, int waiting,
                        double call, const char* kept, double first, double end, double first_ms, double shown,
                        int in_history, const char* stack, const double* series, int spans, int depth,
                        int deepest, double deepest_ms), {
  if (!Module.rcView) return;
  const lines = (text) => {
    const joined = UTF8ToString(text);
    return joined ? joined.split("\n") : [];
  };
  if (stack || !Module.rcStack) {
    Module.rcStack = (stack ? lines(stack) : []).map((row) => {
      const [label, name, at, count] = row.split("\t");
      return { label, function: name, line: Number(at), count: Number(count) };
    });
  }
  // the series as one copy, four numbers a span (from, to, low, high):
  // it changes at nearly every frame of a run, and one object a span would
  // cost the program's thread more than the page draws of it
  if (series || !Module.rcSeries) Module.rcSeries = series ? HEAPF64.slice(series / 8, series / 8 + 4 * spans) : new Float64Array(0);
  Module.rcView({
    file: UTF8ToString(file),
    line,
    calls: lines(calls),
    glosses: lines(glosses),
    waiting: waiting !== 0,
    call,
    kept: UTF8ToString(kept),
    history: { first, end, firstMs: first_ms, shown, inHistory: in_history !== 0 },
    stack: Module.rcStack,
    series: Module.rcSeries,
    depth,
    deepest,
    deepestMs: deepest_ms,
  });
});

// Answers the page's question of where a pixel came from (rc_pixel_origin):
// the text the views show, the pixel's colour, and the call that gave it
// that colour (0 for none: unchanged since the history starts), with its
// arguments, its site, the program time after it, and the call before it
// that changed the pixel (0 for none).
EM_JS(void, page_origin, (const char* text, int x, int y, int colour, double call, const char* what,
                          const char* site, double ms, double before), {
  if (Module.rcOrigin) {
    Module.rcOrigin({ text: UTF8ToString(text), x, y, colour, call, what: UTF8ToString(what), site: UTF8ToString(site),
      ms, before });
  }
});

// Tells the page that the program has ended, and how.
EM_JS(void, page_ended, (int exit_code), {
  if (Module.rcEnded) Module.rcEnded(exit_code);
});

// Gives the thread to the page for `ms` of real time at most (0: only for
// the work the page has due, a paint or events; infinity: until woken), or
// until page_wake. At the end of the time the program goes on from a
// message, not from the timer's own callback: a timer set inside another's
// callback counts as nested, the browser makes nested timers wait 4 ms at
// least, and every sleep of the program would nest in the one before.
// Woken, it goes on as soon as the page's call that woke it has returned.
EM_ASYNC_JS(void, page_sleep, (double ms), {
  if (!Module.rcChannel) {
    Module.rcChannel = new MessageChannel();
    Module.rcChannel.port1.onmessage = () => {
      // in Node a port that listens keeps the process alive: only while its message is on the way
      if (Module.rcChannel.port1.unref) Module.rcChannel.port1.unref();
      Module.rcResume();
    };
    if (Module.rcChannel.port1.unref) Module.rcChannel.port1.unref();
  }
  await new Promise((resume) => {
    // the sleep ends once, by the first of the time and a wake
    let timer;
    const post = () => {
      Module.rcWake = null;
      if (Module.rcChannel.port1.ref) Module.rcChannel.port1.ref();
      Module.rcChannel.port2.postMessage(null);
    };
    Module.rcResume = resume;
    Module.rcWake = () => {
      Module.rcWake = null;
      clearTimeout(timer);
      queueMicrotask(resume);
    };
    if (ms <= 0) post();
    else if (ms < Infinity) timer = setTimeout(post, ms);
  });
});

// Ends the program's sleep, if it sleeps: the page has typed keys or
// worked the controls.
EM_JS(void, page_wake, (), {
  if (Module.rcWake) Module.rcWake();
});

// The teaching controls as the page's device. There is one thread, so the
// program gives it to the page whenever it sleeps. A wait with long to go
// sleeps until a little before its deadline, and one with no deadline (a
// key wait, a hold) until the page wakes it; keys and controls wake either
// at once. A deadline nearer than that, or passed, the program runs on to
// without sleeping: the browser's timers end no wait of a millisecond on
// time (at 16 times the speed, of a sixteenth of one), and a program that
// wakes later than the session's catch-up allows loses that time for good.
// Running on, the program lets the page in once a frame, only for the work
// the page has due, so that it paints and hears keys.
class PageControls final : public TeachingControls {
 public:
  // What draws the picture that the program published last, if the page
  // has not drawn it yet; true when it drew.
  using Drawer = std::function<bool()>;

  PageControls(const std::string& program, double speed, Drawer draw)
      : TeachingControls(speed), program_(program), draw_(std::move(draw)) {}

  void key_dropped() override {
    std::fprintf(stderr, "%s: key dropped: the keyboard buffer is full\n", program_.c_str());
  }

 private:
  // A frame of real time.
  static constexpr auto kFrame = std::chrono::duration_cast<RealClock::duration>(Milliseconds(kFrameMs));
  // How late a browser's timer may fire, so that a sleep ends this much
  // before its deadline and the program runs on to it.
  static constexpr double kTimerSlackMs = 2;

  void sleep(std::unique_lock<std::mutex>& lock, std::optional<RealClock::time_point> until) override {
    // the page may work the controls while it draws: the wait looks at them again
    if (draw(lock)) return;
    if (!until) {
      yield_to_page(lock, std::numeric_limits<double>::infinity());
      return;
    }
    const double left_ms = Milliseconds(*until - RealClock::now()).count();
    if (left_ms > kTimerSlackMs) yield_to_page(lock, left_ms - kTimerSlackMs);
    else if (RealClock::now() >= next_look_in()) yield_to_page(lock, 0);
    else run_on_until(std::min(*until, next_look_in()));
  }

  void deadline_passed(std::unique_lock<std::mutex>& lock) override {
    draw(lock);
    if (RealClock::now() >= next_look_in()) yield_to_page(lock, 0);
  }

  // The page draws a picture on the program's time. Drawn at a wait, it
  // takes the wait's time: drawn before the delay that the wait ends, it
  // would make the delay start late, by the session's count, and a delay
  // that starts later than its catch-up starts its deadlines afresh.
  // True when there was a picture to draw.
  bool draw(std::unique_lock<std::mutex>& lock) {
    lock.unlock();  // the page may work the controls while it draws
    const bool drew = draw_();
    lock.lock();
    if (drew) last_drawn_ = RealClock::now();
    return drew;
  }

  // When a program that runs on lets the page in next: a frame after it
  // last did, and half a frame after the page last drew a picture, so that
  // drawing and painting come as two short holds on the program rather
  // than one long one (the session counts a hold longer than its catch-up,
  // 50 ms of program time or 3 ms of real time at 16 times the speed, as a
  // stall, and starts its deadlines afresh); two frames after at the latest,
  // however often it draws.
  RealClock::time_point next_look_in() const {
    return std::min(std::max(last_look_in_ + kFrame, last_drawn_ + kFrame / 2), last_look_in_ + 2 * kFrame);
  }

  // Keeps the thread until the real time `until`, as no sleep could.
  static void run_on_until(RealClock::time_point until) {
    while (RealClock::now() < until) {
    }
  }

  // The page runs while the program sleeps, and may work the controls.
  // A look in is counted from its start, so that looks in keep in step
  // with the pictures drawn, which come a frame apart; a long sleep from
  // half a frame before its end, for the page has just had its turn.
  void yield_to_page(std::unique_lock<std::mutex>& lock, double real_ms) {
    const RealClock::time_point start = RealClock::now();
    lock.unlock();
    page_sleep(real_ms);
    lock.lock();
    last_look_in_ = std::max(start, RealClock::now() - kFrame / 2);
  }

  const std::string program_;
  const Drawer draw_;
  RealClock::time_point last_look_in_ = RealClock::now();  // when the page was last let in
  RealClock::time_point last_drawn_;                       // when it last drew a picture
};

class BrowserBackend;
// The back-end of the module's run, for the page's calls; none before the
// run starts or after it has ended.
BrowserBackend* g_page_backend = nullptr;

class BrowserBackend final : public Backend {
 public:
  explicit BrowserBackend(const Options& options)
      : controls_(options.program, options.speed, [this] { return draw_waiting(); }) {
    g_page_backend = this;
  }
  ~BrowserBackend() override { g_page_backend = nullptr; }

  Device& device() override { return controls_; }
  TeachingControls& controls() { return controls_; }

  int run(Session& session, ProgramEntry entry) override {
    session_ = &session;
    view_.emplace(session.watchers());
    for (const SourceFile& file : program_sources())
      page_source(std::string(file.path).c_str(), std::string(file.text).c_str());
    // a picture waits for the program's next wait (PageControls draws it),
    // but not past the next picture, so that the page sees every one
    session.watchers().show_frames([this, &session] {
      draw_waiting();
      waiting_ = session.watchers().latest_frame(frame_version_, frame_);
    });
    // the held picture is kept in the history and published; the next
    // draw tells the page the view of the hold even when the picture did
    // not change (a step a call over a delay)
    controls_.show_when_held([this, &session] {
      session.show_held();
      hold_began_ = true;
    });
    // the program's clock starts with the program
    controls_.start();
    const int code = run_program_and_wait(session, entry);
    draw_waiting();
    // what the program wrote last, a runtime error's message among it,
    // came after its last wait
    tell_view();
    hand(session.shown_picture(), false);
    page_ended(code);
    return code;
  }

  // Moves through the history with `move` (a TeachingView call that says
  // whether the moment shown changed), only while the program is held, and
  // shows the moment reached; false when nothing changed.
  template <typename Move>
  bool browse(Move move) {
    if (!controls_.paused() || !move(*view_)) return false;
    show_moment();
    return true;
  }

  // Tells the page where the pixel at (x, y) of the picture shown came
  // from, while the program is held; false, telling nothing, while it runs
  // or off the picture.
  bool answer_origin(int x, int y) {
    if (!controls_.paused() || !view_) return false;
    const std::optional<PixelOrigin> origin = view_->pixel_origin(x, y);
    if (!origin) return false;
    page_origin(TeachingView::origin_text(*origin).c_str(), origin->x, origin->y, origin->colour,
                static_cast<double>(origin->call_number), origin->call.c_str(), origin->site.c_str(), origin->ms,
                static_cast<double>(origin->before));
    return true;
  }

  // The live picture again, before the program is let go: the program
  // itself never ran backwards, so it goes on from where it is held.
  void leave_history() {
    if (!view_ || !view_->in_history()) return;
    view_->go_live();
    show_moment();
  }

 private:
  // Shows the picture published last, if the page has not been shown it;
  // true when it did. The view goes first, so that the page names the
  // picture's call with it: with every picture, at a hold, and a frame
  // after it last went while the calls change under a picture that does not.
  bool draw_waiting() {
    const auto now = std::chrono::steady_clock::now();
    // A wait that began or ended is told at once: the program may sleep
    // there until a key. The view sees waits through the call log only, so
    // with the log off (the teaching view off) it never matches the wait,
    // and the view would be told at every sleep.
    CallLog& calls = session_->watchers().calls();
    if (view_ && (waiting_ || hold_began_ || now - view_told_ >= kViewInterval ||
                  (calls.on() && calls.waiting() != view_->waiting()))) {
      // this is the program's thread: the view reads the calls as they stand
      calls.publish();
      if (view_->refresh() || hold_began_) {
        tell_view();
        view_told_ = now;
      }
    }
    hold_began_ = false;
    if (!waiting_) return false;
    waiting_ = false;
    hand(frame_, false);
    return true;
  }

  // Tells the page what the view shows now: the stack and the depth
  // series only when they changed since it was last told.
  void tell_view() {
    if (!view_) return;
    const HistorySpan span = view_->span();
    const bool stack_changed = view_->stack() != told_stack_;
    if (stack_changed) told_stack_ = view_->stack();
    const bool series_changed = view_->depth_series() != told_series_;
    if (series_changed) {
      told_series_ = view_->depth_series();
      series_.clear();
      for (const DepthSpan& depth_span : told_series_)
        series_.insert(series_.end(), {depth_span.from_ms, depth_span.to_ms, static_cast<double>(depth_span.low),
                                       static_cast<double>(depth_span.high)});
    }
    std::string stack;
    if (stack_changed) {
      std::vector<std::string> rows;
      for (const StackRow& row : told_stack_)
        rows.push_back(routine_label(row) + '\t' + row.function + '\t' + std::to_string(row.line) + '\t' +
                       std::to_string(row.count));
      stack = joined(rows);
    }
    page_view(view_->place().file.c_str(), static_cast<int>(view_->place().line), joined(view_->calls()).c_str(),
              joined(view_->glosses()).c_str(), view_->waiting() ? 1 : 0, static_cast<double>(view_->call_number()),
              view_->kept_note().c_str(), static_cast<double>(span.first), static_cast<double>(span.end),
              span.first_ms, static_cast<double>(span.shown), view_->in_history() ? 1 : 0,
              stack_changed ? stack.c_str() : nullptr, series_changed ? series_.data() : nullptr,
              static_cast<int>(told_series_.size()), static_cast<int>(view_->depth()),
              static_cast<int>(view_->deepest()), view_->deepest_ms());
  }

  // Shows the moment the view stands at, past or live, with its picture.
  void show_moment() {
    tell_view();
    hand(view_->in_history() ? view_->picture() : frame_, true);
  }

  // Shows a picture on the page. Its colours are looked up here, a good
  // deal faster than in the page's script: the page draws on the program's
  // time, which it must not hold up for long.
  void hand(const IndexedImage& picture, bool browsed) {
    std::array<uint32_t, 256> colours{};  // by index, as the canvas lays out a pixel: r, g, b, a in memory
    for (size_t i = 0; i < picture.palette.size() && i < colours.size(); ++i) {
      const Rgb colour = picture.palette[i];
      colours[i] = uint32_t{colour.r} | uint32_t{colour.g} << 8 | uint32_t{colour.b} << 16 | uint32_t{kOpaque} << 24;
      if (i < kPaletteColours) {
        palette_[3 * i] = colour.r;
        palette_[3 * i + 1] = colour.g;
        palette_[3 * i + 2] = colour.b;
      }
    }
    rgba_.resize(picture.pixels.size());
    std::transform(picture.pixels.begin(), picture.pixels.end(), rgba_.begin(),
                   [&colours](uint8_t index) { return colours[index]; });
    page_frame(picture.width, picture.height, picture.pixels.data(), palette_.data(),
               reinterpret_cast<const uint8_t*>(rgba_.data()), browsed ? 1 : 0);
  }

  // How often at most the view is told of calls made under an unchanged
  // picture: a frame, as pictures come.
  static constexpr auto kViewInterval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(Milliseconds(kFrameMs));

  PageControls controls_;
  Session* session_ = nullptr;  // the run's, from its start, with view_
  IndexedImage frame_;  // the picture published last
  uint64_t frame_version_ = 0;
  bool waiting_ = false;  // whether frame_ waits to be shown
  std::optional<TeachingView> view_;  // what is shown beside the picture, from the start of the run
  bool hold_began_ = false;           // whether a hold began that the page has not been told of
  std::chrono::steady_clock::time_point view_told_;  // when the page was last told the view
  std::vector<StackRow> told_stack_;    // the stack the page was told last
  std::vector<DepthSpan> told_series_;  // and the depth series, with
  std::vector<double> series_;          // its spans as the page takes them, four numbers each
  std::array<uint8_t, 3 * kPaletteColours> palette_{};
  std::vector<uint32_t> rgba_;
};

}  // namespace

std::unique_ptr<Backend> make_browser_backend(const Options& options, std::string*) {
  return std::make_unique<BrowserBackend>(options);
}

}  // namespace rc

namespace rc {
namespace {

// Makes `change` to the running program's controls, then wakes the program
// to see it; nothing before the program starts or after it has ended.
template <typename Change>
void change_controls(Change change) {
  if (!g_page_backend) return;
  change(g_page_backend->controls());
  page_wake();
}

// As change_controls, for a change that lets the program go on: the page
// shows the live picture again first.
template <typename Change>
void let_go(Change change) {
  if (g_page_backend) g_page_backend->leave_history();
  change_controls(change);
}

// Moves through the history while the program is held (see BrowserBackend::browse).
template <typename Move>
int browse(Move move) {
  return g_page_backend && g_page_backend->browse(move) ? 1 : 0;
}

}  // namespace
}  // namespace rc

// The page's calls, exported from the module. Each acts on the running
// program and does nothing before it starts or after it has ended.

// Types keys written as a key script ("a", "{Enter}", "{F1}", "{{" ...);
// {wait N} has no meaning here and is passed over. A script that cannot be
// read is reported on standard error and types nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_type(const char* script) {
  rc::change_controls([script](rc::TeachingControls& controls) {
    try {
      for (const rc::ScriptKey& key : rc::parse_key_script(script, "rc_type")) controls.give(key.key);
    } catch (const rc::KeyScriptError& error) {
      std::fprintf(stderr, "%s\n", error.what());
    }
  });
}

// Holds the program (1) or lets it go on (0), from the live picture.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_pause(int on) {
  const auto change = [on](rc::TeachingControls& controls) { controls.pause(on != 0); };
  if (on) rc::change_controls(change);
  else rc::let_go(change);
}

// Runs the program to the end of its current wait, then holds it.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_step() {
  rc::let_go([](rc::TeachingControls& controls) { controls.step(); });
}

// Runs the program to its next traced service call, lets the call do its
// work, then holds it.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_step_call() {
  rc::let_go([](rc::TeachingControls& controls) { controls.step_call(); });
}

// The history of the pictures shown, while the program is held: each call
// shows the moment it reaches (its picture, line and call, through the
// page's frame and view) and gives 1, or 0 when nothing changed (not held,
// or no moment that way). Positions are those of the view's span.

// The picture before the one shown.
extern "C" EMSCRIPTEN_KEEPALIVE int rc_history_back() {
  return rc::browse([](rc::TeachingView& view) { return view.back(); });
}

// The picture after the one shown; after the newest kept, the live one.
extern "C" EMSCRIPTEN_KEEPALIVE int rc_history_forward() {
  return rc::browse([](rc::TeachingView& view) { return view.forward(); });
}

// The picture at `position`, clamped into the span; the newest is the live one.
extern "C" EMSCRIPTEN_KEEPALIVE int rc_history_go(double position) {
  return rc::browse([position](rc::TeachingView& view) { return view.go(static_cast<size_t>(std::max(position, 0.0))); });
}

// The moment of `text`, a call's number ("2113") or a program time
// ("12.5s", "12.5 s"): the newest picture kept after that call, or at or
// before that time (TeachingView::go_to).
extern "C" EMSCRIPTEN_KEEPALIVE int rc_history_goto(const char* text) {
  return rc::browse([text](rc::TeachingView& view) { return view.go_to(text); });
}

// The first picture kept once the call of number `call`, one that changed
// pixels, was made, with that call as the moment's (TeachingView::go_after):
// where a pixel's origin (rc_pixel_origin) is seen.
extern "C" EMSCRIPTEN_KEEPALIVE int rc_history_after_call(double call) {
  return rc::browse([call](rc::TeachingView& view) { return view.go_after(static_cast<uint64_t>(std::max(call, 0.0))); });
}

// The live picture again, the program still held.
extern "C" EMSCRIPTEN_KEEPALIVE int rc_history_live() {
  return rc::browse([](rc::TeachingView& view) {
    const bool was_in_history = view.in_history();
    view.go_live();
    return was_in_history;
  });
}

// Where the pixel at (x, y) of the picture shown got its colour, while the
// program is held, live or at a moment of the history: told to the page
// (Module.rcOrigin) before it returns 1; 0, telling nothing, while the
// program runs, or for a pixel off the picture.
extern "C" EMSCRIPTEN_KEEPALIVE int rc_pixel_origin(int x, int y) {
  return rc::g_page_backend && rc::g_page_backend->answer_origin(x, y) ? 1 : 0;
}

// Runs the program's clock x times as fast as real time, within --speed's range.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_set_speed(double x) {
  rc::change_controls([x](rc::TeachingControls& controls) { controls.set_speed(x); });
}

// 1 while the program runs: from its start to its end, asleep or not. A
// program that refused its arguments never runs.
extern "C" EMSCRIPTEN_KEEPALIVE int rc_running() { return rc::g_page_backend != nullptr; }

// 1 while the program is held, by rc_pause or at the end of a step.
extern "C" EMSCRIPTEN_KEEPALIVE int rc_paused() { return rc::g_page_backend && rc::g_page_backend->controls().paused(); }

// Ends the program at once, held or not, as closing the window does (exit
// code 130), so that its instance stops and can be let go.
extern "C" EMSCRIPTEN_KEEPALIVE void rc_close() {
  rc::change_controls([](rc::TeachingControls& controls) { controls.close(); });
}
