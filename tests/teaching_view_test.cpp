// The teaching view over a whole rasterfill run kept in its history: live
// it shows the latest call's line and the eight latest calls; stepped back
// it shows each moment's picture, call, line and the English of the texts
// that stood then, exactly as kept; it goes to a call's number or a
// program time, says what a capped history let go, and, on the teaching
// controls, shows the call the program waits in.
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
#include "screen.h"
#include "support/case_names.h"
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

TEST(TeachingView, ReadsASiteAsAFileAndALine) {
  const SourcePlace place = source_place("polyfill/fills.cpp:42");
  EXPECT_EQ(place.file, "polyfill/fills.cpp");
  EXPECT_EQ(place.line, 42u);
  EXPECT_EQ(source_place("").line, 0u);
}

}  // namespace
}  // namespace rc::test
