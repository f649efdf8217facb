// The teaching view over a whole rasterfill run kept in its history: live
// it shows the latest call's line and the eight latest calls; stepped back
// it shows each moment's picture, call, line and the English of the texts
// that stood then, exactly as kept; it goes to a call's number or a
// program time, says what a capped history let go, and, on the teaching
// controls, shows the call the program waits in and the chain of the
// program's routines it stands in.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/teaching_view.h"
#include "console.h"
#include "history.h"
#include "options.h"
#include "rasterfill.h"
#include "screen.h"
#include "support/case_names.h"
#include "support/fill_model.h"
#include "support/programs.h"
#include "support/session_fixture.h"
#include "support/test_controls.h"
#include "support/trace.h"

namespace rc::test {
namespace {

// rasterfill's whole run through its three screens, headless, keeping its
// history under `history_mb`, its trace written when `trace_path` is given.
std::unique_ptr<HeadlessRun> rasterfill_run(long history_mb = kDefaultHistoryMb, const std::string& trace_path = "") {
  Options options;
  options.history = true;
  options.history_mb = history_mb;
  options.trace_path = trace_path;
  ::testing::internal::CaptureStdout();
  auto run = std::make_unique<HeadlessRun>("xxx", options);
  EXPECT_EQ(run->backend().run(run->session(), program_main), 0);
  ::testing::internal::GetCapturedStdout();
  return run;
}

// The positions of the moments that followed a call of `call` ("delay 1",
// or "writetext" with any arguments), oldest first.
std::vector<size_t> moments_after(Session& session, const std::string& call) {
  std::vector<size_t> positions;
  session.watchers().read_history([&](const History& history) {
    for (size_t p = history.first(); p < history.end(); p = history.after(p)) {
      const std::string followed = history.at(p).call;
      if (followed == call || followed.starts_with(call + " ")) positions.push_back(p);
    }
  });
  return positions;
}

TEST(TeachingView, StepsThroughTheHistoryAndBackToTheLiveCalls) {
  const auto whole = rasterfill_run();
  HeadlessRun& run = *whole;
  TeachingView view(run.session().watchers());
  EXPECT_TRUE(view.refresh());
  EXPECT_FALSE(view.refresh()) << "nothing was called since";
  ASSERT_EQ(view.calls().size(), CallLog::kKept);
  EXPECT_EQ(view.place().file, "rasterfill/rasterfill.cpp");
  EXPECT_GT(view.place().line, 0u);
  const std::vector<std::string> live_calls = view.calls();

  const HistorySpan span = view.span();
  ASSERT_GT(span.end - span.first, 2u);
  EXPECT_EQ(span.shown, span.end - 1) << "live shows the newest picture";
  EXPECT_FALSE(view.forward()) << "nothing lies after the live picture";

  const std::vector<size_t> positions = {span.end - 2, span.first + 1, span.first};
  std::vector<HistoryMoment> moments;
  run.session().watchers().read_history([&](const History& history) {
    for (const size_t position : positions) moments.push_back(history.at(position));
  });
  for (size_t i = 0; i < positions.size(); ++i) {
    ASSERT_TRUE(i == 0 ? view.back() : view.go(positions[i]));
    EXPECT_TRUE(view.in_history());
    EXPECT_EQ(view.span().shown, positions[i]);
    EXPECT_TRUE(view.picture().pixels == moments[i].picture.pixels) << "at " << positions[i];
    EXPECT_EQ(view.calls(), std::vector<std::string>{moments[i].call});
    EXPECT_EQ(view.place().file + ":" + std::to_string(view.place().line), moments[i].site);
  }
  EXPECT_FALSE(view.back()) << "nothing lies before the oldest picture";
  EXPECT_TRUE(view.forward());
  EXPECT_EQ(view.span().shown, span.first + 1);

  EXPECT_TRUE(view.go(span.end - 1));
  EXPECT_FALSE(view.in_history()) << "the newest picture is the live one";
  EXPECT_EQ(view.calls(), live_calls);
}

// Each moment's English is of the texts on the screen then, in the order
// they stand on it: the console's prompt at its second line stands above
// the titles, and the two squares' labels, on one line, left to right.
struct GlossCase {
  const char* name;
  const char* call;  // the call that the moment followed (moments_after)
  size_t nth;        // and it is the nth such moment, from 0
  std::vector<std::string> glosses;
};

class PastGlosses : public ::testing::TestWithParam<GlossCase> {};

TEST_P(PastGlosses, AreThoseOfTheTextsThen) {
  static const auto run = rasterfill_run();
  const GlossCase& c = GetParam();
  const std::vector<size_t> positions = moments_after(run->session(), c.call);
  ASSERT_GT(positions.size(), c.nth);
  TeachingView view(run->session().watchers());
  view.refresh();
  ASSERT_TRUE(view.go(positions[c.nth]));
  EXPECT_EQ(view.glosses(), c.glosses);
}

INSTANTIATE_TEST_SUITE_P(
    TeachingView, PastGlosses,
    ::testing::Values(
        GlossCase{"the first picture", "delay 10", 0, {"Filling a triangle with lines"}},
        GlossCase{"the triangle's prompt", "writetext", 0, {"Press a key", "Filling a triangle with lines"}},
        GlossCase{"the first seed pixel", "delay 1", 0, {"4-connected", "We paint the rectangles"}},
        GlossCase{"the squares' prompt", "writetext", 1,
                  {"Press a key", "8-connected", "4-connected", "We paint the rectangles"}},
        GlossCase{"the figure's prompt", "writetext", 2, {"Press a key", "We draw the figure"}}),
    CaseName{});

// Gone back to the first picture, the view gives the triangle screen's
// English, not that of the screen the program stands at; live again, the
// live texts' (the text screen at the end, blank).
TEST(TeachingView, TheFirstPictureHasTheTriangleScreensEnglish) {
  const auto run = rasterfill_run();
  TeachingView view(run->session().watchers());
  view.refresh();
  EXPECT_TRUE(view.glosses().empty());
  ASSERT_TRUE(view.go(view.span().first));
  EXPECT_EQ(view.glosses(), std::vector<std::string>{"Filling a triangle with lines"});
  view.go_live();
  EXPECT_TRUE(view.glosses().empty());
}

// A call's number is its line in the trace: going to it shows that call
// (the picture kept after it), and its number; a time shows the newest
// picture kept at or before it.
TEST(TeachingView, GoesToACallsNumberAndToAProgramTime) {
  const std::string trace_path = fresh_folder("teaching-view-goto") + "/run.trace";
  const auto run = rasterfill_run(kDefaultHistoryMb, trace_path);
  const std::vector<std::string> lines = trace_lines(trace_path);
  TeachingView view(run->session().watchers());
  view.refresh();
  EXPECT_EQ(view.call_number(), lines.size()) << "live, the run's last call";
  const std::vector<size_t> seeds = moments_after(run->session(), "delay 1");
  ASSERT_GT(seeds.size(), 2u);
  for (const size_t position : {view.span().first, seeds.front(), seeds[seeds.size() / 2], seeds.back()}) {
    uint64_t number = 0;
    run->session().watchers().read_history([&](const History& history) { number = history.at(position).call_number; });
    ASSERT_TRUE(view.go_to(std::to_string(number)));
    EXPECT_EQ(view.span().shown, position);
    EXPECT_EQ(view.call_number(), number);
    ASSERT_LE(number, lines.size());
    EXPECT_TRUE(lines[number - 1].ends_with(" " + view.calls()[0])) << lines[number - 1];
  }
  EXPECT_TRUE(view.go_to("0"));
  EXPECT_EQ(view.span().shown, view.span().first) << "before the first picture: the first";

  for (const char* time : {"0.5s", "6 s", "12.25s"}) {
    const double ms = read_moment_target(time)->ms;
    ASSERT_TRUE(view.go_to(time));
    const size_t shown = view.span().shown;
    run->session().watchers().read_history([&](const History& history) {
      EXPECT_LE(history.at(shown).time, ms) << time;
      const size_t next = history.after(shown);
      if (next < history.end()) {
        EXPECT_GT(history.at(next).time, ms) << time;
      }
    });
  }
  const size_t before = view.span().shown;
  EXPECT_FALSE(view.go_to("abc"));
  EXPECT_EQ(view.span().shown, before) << "nothing changed";
}

TEST(TeachingView, GoesNowhereWithoutAHistory) {
  HeadlessRun run;
  TeachingView view(run.session().watchers());
  EXPECT_FALSE(view.go_to("1"));
  EXPECT_FALSE(view.in_history());
}

struct TargetCase {
  const char* name;
  const char* text;
  std::optional<MomentTarget> target;
};

class MomentTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(MomentTargets, ReadAsTyped) {
  const TargetCase& c = GetParam();
  const std::optional<MomentTarget> read = read_moment_target(c.text);
  ASSERT_EQ(read.has_value(), c.target.has_value()) << '"' << c.text << '"';
  if (!read) return;
  EXPECT_EQ(read->kind, c.target->kind);
  EXPECT_EQ(read->call, c.target->call);
  EXPECT_DOUBLE_EQ(read->ms, c.target->ms);
}

constexpr auto kCall = MomentTarget::Kind::Call;
constexpr auto kTime = MomentTarget::Kind::Time;

INSTANTIATE_TEST_SUITE_P(
    TeachingView, MomentTargets,
    ::testing::Values(TargetCase{"a call", "2113", MomentTarget{kCall, 2113, 0}},
                      TargetCase{"a call between blanks", " 2113 ", MomentTarget{kCall, 2113, 0}},
                      TargetCase{"seconds", "12.5s", MomentTarget{kTime, 0, 12500}},
                      TargetCase{"seconds and a blank", "12.5 s", MomentTarget{kTime, 0, 12500}},
                      TargetCase{"whole seconds", "3s", MomentTarget{kTime, 0, 3000}},
                      TargetCase{"nothing", "", std::nullopt}, TargetCase{"blanks", "  ", std::nullopt},
                      TargetCase{"letters", "abc", std::nullopt}, TargetCase{"a sign", "-3", std::nullopt},
                      TargetCase{"an exponent", "1e99", std::nullopt},
                      TargetCase{"beyond any call", "99999999999999999999999", std::nullopt},
                      TargetCase{"a point without digits", "12.s", std::nullopt},
                      TargetCase{"seconds twice", "12.5ss", std::nullopt},
                      TargetCase{"a time without its s", "12.5", std::nullopt}),
    CaseName{});

// What a capped history says it let go: nothing under the default cap;
// rasterfill's run at 1 MB thinned, its first picture still kept; whole
// screens of colour at 1 MB, of which only the latest fit, the oldest
// gone, and from when.
TEST(TeachingView, SaysWhatTheHistoryLetGo) {
  EXPECT_EQ(TeachingView(rasterfill_run()->session().watchers()).kept_note(), "");
  const auto capped = rasterfill_run(1);
  EXPECT_EQ(TeachingView(capped->session().watchers()).kept_note(),
            "history from 0.0 s: some older pictures dropped at the 1 MB cap");

  Options options;
  options.history = true;
  options.history_mb = 1;
  HeadlessRun run("", options);
  constexpr int kScreens = 12, kScreenMs = 100;
  ASSERT_EQ(run.run([] {
    int16_t driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    for (int n = 0; n < kScreens; ++n) {
      setfillstyle(SOLID_FILL, 1 + n % (WHITE - 1));
      floodfill(0, 0, WHITE);
      delay(kScreenMs);
    }
  }), 0);
  TeachingView view(run.session().watchers());
  const HistorySpan span = view.span();
  ASSERT_GT(span.first, 0u);
  char expected[96];
  std::snprintf(expected, sizeof expected, "history from %.1f s: older pictures dropped at the 1 MB cap",
                span.first_ms / 1000);
  EXPECT_EQ(view.kept_note(), expected);
  EXPECT_GT(span.first_ms, 0);
}

// On the teaching controls, the program on the test's thread: while it
// waits for a key, or in a delay of a frame or more, the view shows the
// call it waits in, and says so; a delay shorter than a frame, held, is
// not a wait. Once the call is over, it stands as its trace line does.
struct WaitCase {
  const char* name;
  std::function<void()> call;
  unsigned line;  // the call's line in this file
  bool held;      // the controls hold the program at the call's wait
  const char* shown, *after;  // the call shown meanwhile, and after it
  bool waiting;
};

class Waits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(Waits, ShowTheCallWaitedIn) {
  const WaitCase& c = GetParam();
  auto device = std::make_unique<TestControls>();
  TestControls& controls = *device;
  Options options;
  options.program = "test";
  options.history = true;
  Session session(options, controls);
  set_session(&session);
  controls.show_when_held([&] { session.show_held(); });
  controls.start();
  TeachingView view(session.watchers());
  writetext("Нажмите клавишу");
  bool looked = false;
  controls.meanwhile = [&] {
    looked = true;
    view.refresh();
    ASSERT_FALSE(view.calls().empty());
    EXPECT_EQ(view.calls()[0], c.shown);
    EXPECT_EQ(view.calls()[1], "writetext \"Нажмите клавишу\"");
    EXPECT_EQ(view.place().file, "tests/teaching_view_test.cpp");
    EXPECT_EQ(view.place().line, c.line);
    EXPECT_EQ(view.waiting(), c.waiting);
    EXPECT_EQ(view.call_number(), 2u);
    controls.pause(false);
    controls.give(Key{'4'});
    controls.give(Key{kKeyEnter});
  };
  controls.pause(c.held);
  c.call();
  EXPECT_TRUE(looked);
  // a frame later, as the program calls on
  view.refresh();
  writeline();
  view.refresh();
  ASSERT_GE(view.calls().size(), 2u);
  EXPECT_EQ(view.calls()[1], c.after);
  EXPECT_FALSE(view.waiting());
  EXPECT_EQ(view.call_number(), 3u);
  set_session(nullptr);
}

// Each call on a line of its own, outside any macro, so that __LINE__ is its line.
const WaitCase kWaitCases[] = {
    {"getch", [] { getch(); }, __LINE__, false, "getch", "getch -> 52", true},
    {"readint", [] { readint(); }, __LINE__, false, "readint", "readint -> 4", true},
    {"a long delay", [] { delay(100); }, __LINE__, true, "delay 100", "delay 100", true},
    {"a delay of a frame", [] { delay(17); }, __LINE__, true, "delay 17", "delay 17", true},
    {"a short delay", [] { delay(1); }, __LINE__, true, "delay 1", "delay 1", false},
};

INSTANTIATE_TEST_SUITE_P(TeachingView, Waits, ::testing::ValuesIn(kWaitCases), CaseName{});

// Held in the delay of every pixel of a 4-connected fill, stepped from one
// to the next, the view shows the fill as one row folding its frames, at
// the delay's line, as deep as a model of the recursion says; the deepest
// counts the calls that found their pixel filled.
TEST(TeachingView, ShowsTheStackWhereTheProgramIsHeld) {
  auto device = std::make_unique<TestControls>();
  TestControls& controls = *device;
  Options options;
  options.program = "test";
  Session session(options, controls);
  set_session(&session);
  session.log_calls(true);
  controls.show_when_held([&] { session.show_held(); });
  controls.start();
  TeachingView view(session.watchers());
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  setcolor(YELLOW);
  rectangle(100, 100, 104, 103);
  Grid grid;
  grid.outline(100, 100, 104, 103, YELLOW);
  FillModel model;
  seed_model(grid, 101, 101, BLACK, LIGHTBLUE, std::vector<Step>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}, 1, model);

  std::vector<std::vector<StackRow>> shown;
  std::function<void()> look = [&] {
    view.refresh();
    shown.push_back(view.stack());
    EXPECT_EQ(view.depth(), shown.back().empty() ? 0 : shown.back()[0].count);
    controls.meanwhile = look;
    controls.step();
  };
  controls.meanwhile = look;
  controls.pause(true);
  Link4(101, 101, BLACK, LIGHTBLUE);
  std::vector<std::vector<StackRow>> expected;
  for (const Drawn& pixel : model.drawn) expected.push_back({{"Link4", "rasterfill/rasterfill.cpp", 112, pixel.depth}});
  EXPECT_EQ(shown, expected);
  controls.meanwhile = [] {};
  controls.pause(false);
  // the stack is handed over with the calls, at the call after a look
  view.refresh();
  setcolor(WHITE);
  view.refresh();
  EXPECT_TRUE(view.stack().empty());
  EXPECT_EQ(view.deepest(), model.deepest);
  EXPECT_EQ(routine_label(StackRow{"Link4", "", 112, 2401}), "Link4 \u00d7 2,401");
  set_session(nullptr);
}

// Where a pixel got its colour, on rasterfill's whole run kept in its
// history: at the key wait that ends a screen, or live at the end. The
// calls expected are named by their trace lines, whose numbers are the
// calls' own.
struct OriginCase {
  const char* name;
  int screen;  // 1 or 2: the key wait that ends that screen; 3: live, at the end
  int x, y;    // -1, -1: the first lit pixel of the first screen's title
  const char* call;    // the call and its site as the trace writes them; none for a pixel never changed
  const char* before;  // the call that changed it before, if any
};
void PrintTo(const OriginCase& c, std::ostream* out) { *out << c.name; }

const OriginCase kOrigins[] = {
    {"SeedFillsPixel", 2, 420, 150, "putpixel 420 150 9 @rasterfill/rasterfill.cpp:111", nullptr},
    {"ScanLineRunsPixel", 1, 200, 150, "line 228 150 184 150 @rasterfill/rasterfill.cpp:67", nullptr},
    {"TitleTextsPixel", 1, -1, -1,
     "outtextxy 50 400 \"Заполнение треугольника линиями\" @rasterfill/rasterfill.cpp:203", nullptr},
    // the red half's run, then the yellow half's, end on the row's shared pixel
    {"PixelPaintedTwice", 1, 228, 150, "line 260 150 228 150 @rasterfill/rasterfill.cpp:67",
     "line 228 150 184 150 @rasterfill/rasterfill.cpp:67"},
    // the figure's sharp tip, where the span fill's runs are one pixel wide:
    // black on every screen, no call ever changed it
    {"TipThatStaysBlack", 3, 528, 209, nullptr, nullptr},
};

class PixelOrigins : public ::testing::TestWithParam<OriginCase> {};

TEST_P(PixelOrigins, NameTheCallThatGaveThePixelItsColour) {
  const OriginCase& c = GetParam();
  const std::string folder = fresh_folder("rasterfill-origins");
  const auto whole = rasterfill_run(kDefaultHistoryMb, folder + "/trace.txt");
  HeadlessRun& run = *whole;
  const std::vector<std::string> calls = trace_calls(folder + "/trace.txt");
  TeachingView view(run.session().watchers());
  view.refresh();
  const std::vector<size_t> waits = moments_after(run.session(), "writetext");
  if (c.screen < 3) {
    ASSERT_TRUE(view.go(waits.at(c.screen - 1)));
  }
  int x = c.x, y = c.y;
  if (x < 0) {
    const IndexedImage& picture = view.picture();
    for (int at = 0; at < 64 && x < 0; ++at)
      if (picture.pixels[static_cast<size_t>(400 + at / 8) * picture.width + 50 + at % 8] != 0) x = 50 + at % 8, y = 400 + at / 8;
  }
  const std::optional<PixelOrigin> origin = view.pixel_origin(x, y);
  ASSERT_TRUE(origin);
  // a call's number is its line's in the trace, the last such line before the moment
  const auto number_of = [&](const std::string& sited_call) -> uint64_t {
    const std::string call = sited_line(sited_call).line;
    const uint64_t moment = view.in_history() ? view.call_number() : calls.size();
    for (uint64_t n = moment; n >= 1; --n)
      if (calls[n - 1] == call) return n;
    return 0;
  };
  if (!c.call) {
    EXPECT_TRUE(origin->unchanged);
    EXPECT_EQ(origin->colour, BLACK);
    return;
  }
  const uint64_t expected = number_of(c.call);
  ASSERT_NE(expected, 0u) << c.call;
  EXPECT_FALSE(origin->unchanged);
  EXPECT_EQ(origin->call_number, expected);
  EXPECT_EQ(origin->call + " @" + origin->site, c.call);
  EXPECT_EQ(origin->before, c.before ? number_of(c.before) : 0);
  // the moment after the call shows the pixel as it stands now
  ASSERT_TRUE(view.go_to(std::to_string(origin->call_number)) || !view.in_history());
  // going after the call shows it as the moment's, its line and the pixel in
  // its colour; from there the pixel's history goes on to the call before
  ASSERT_TRUE(view.go_after(origin->call_number));
  EXPECT_EQ(view.call_number(), origin->call_number);
  EXPECT_EQ(view.calls(), std::vector<std::string>{origin->call});
  EXPECT_EQ(view.place().line, source_place(origin->site).line);
  EXPECT_EQ(view.picture().pixels[static_cast<size_t>(y) * view.picture().width + x], origin->colour);
  const std::optional<PixelOrigin> there = view.pixel_origin(x, y);
  ASSERT_TRUE(there);
  EXPECT_EQ(there->call_number, origin->call_number);
  EXPECT_EQ(there->before, origin->before);
  if (!origin->before) return;
  ASSERT_TRUE(view.go_after(origin->before));
  const std::optional<PixelOrigin> earlier = view.pixel_origin(x, y);
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->call_number, origin->before);
  EXPECT_EQ(earlier->call + " @" + earlier->site, c.before);
}

INSTANTIATE_TEST_SUITE_P(TeachingView, PixelOrigins, ::testing::ValuesIn(kOrigins), CaseName{});

// A pixel that no call changed since the history starts says so.
TEST(TeachingView, SaysAPixelIsUnchangedSinceTheHistoryStarts) {
  const auto whole = rasterfill_run();
  TeachingView view(whole->session().watchers());
  view.refresh();
  // the frame's corner, outside the frame and never filled
  const std::optional<PixelOrigin> origin = view.pixel_origin(0, 0);
  ASSERT_TRUE(origin);
  EXPECT_TRUE(origin->unchanged);
  EXPECT_EQ(TeachingView::origin_text(*origin), "(0, 0) colour 0 \u00b7 unchanged since 0.0 s, where the history starts");
  EXPECT_FALSE(view.pixel_origin(640, 0));
}

TEST(TeachingView, ReadsASiteAsAFileAndALine) {
  const SourcePlace place = source_place("polyfill/fills.cpp:42");
  EXPECT_EQ(place.file, "polyfill/fills.cpp");
  EXPECT_EQ(place.line, 42u);
  EXPECT_EQ(source_place("").line, 0u);
}

}  // namespace
}  // namespace rc::test
