// The call log that a view beside the picture reads, and the sites that the
// services take, in-process on a headless session.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "screen.h"
#include "support/programs.h"
#include "support/session_fixture.h"
#include "support/trace.h"

namespace rc::test {
namespace {

// This file, as the call sites name it.
constexpr std::string_view kThisFile = "tests/call_log_test.cpp";

// The calls the log holds now (all of them, when read from version 0),
// handed over as a wait or a hold hands them over.
std::vector<LoggedCall> logged(Session& session) {
  uint64_t version = 0;
  std::vector<LoggedCall> calls;
  session.watchers().calls().publish();
  session.watchers().calls().latest(version, calls);
  return calls;
}

// Starts graphics as the programs do.
void start_graphics() {
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
}

class CallLogTest : public ::testing::Test {
 protected:
  // The console's echo stays out of the test log.
  void SetUp() override { ::testing::internal::CaptureStdout(); }
  void TearDown() override { ::testing::internal::GetCapturedStdout(); }
};

// The log holds what the trace's last eight lines say after their times, call and site alike.
TEST_F(CallLogTest, LatestEightAreTheTracesLastEight) {
  Options options;
  options.trace_path = fresh_folder("call-log") + "/run.trace";
  options.trace_sites = true;
  HeadlessRun run("x12{Enter}", options);
  run.session().log_calls(true);
  ASSERT_EQ(run.run([] {
    start_graphics();
    for (int i = 0; i < 4; ++i) {
      putpixel(i, i, LIGHTRED);
      delay(5);
    }
    setcolor(GREEN);
    line(0, 0, 9, 9);
    writetext("Нажмите клавишу\n");
    getch();
    readint();
  }), 0);
  run.session().trace().flush();
  const std::vector<std::string> lines = trace_lines(options.trace_path);
  const std::vector<LoggedCall> calls = logged(run.session());
  ASSERT_EQ(calls.size(), CallLog::kKept);
  ASSERT_GE(lines.size(), CallLog::kKept);
  for (size_t i = 0; i < CallLog::kKept; ++i) {
    const LoggedCall& call = calls[i];
    const std::string& line = lines[lines.size() - CallLog::kKept + i];
    EXPECT_EQ(call.text + " @" + std::string(call.site.file) + ":" + std::to_string(call.site.line),
              line.substr(line.find(' ') + 1));
  }
}

// While the log is on, a pixel that would take the fast path is kept too,
// with the line it was called from, and still drawn.
TEST_F(CallLogTest, KeepsAPixelWithoutATrace) {
  HeadlessRun run;
  start_graphics();
  run.session().log_calls(true);
  const unsigned line = __LINE__ + 1;
  putpixel(100, 200, YELLOW);
  const std::vector<LoggedCall> calls = logged(run.session());
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().text, "putpixel 100 200 14");
  EXPECT_EQ(calls.back().site.file, kThisFile);
  EXPECT_EQ(calls.back().site.line, line);
  EXPECT_EQ(getpixel(100, 200), YELLOW);
}

// Off, as in every run that no view watches, nothing is kept; turned off
// again, the log keeps what it had and takes no more.
TEST_F(CallLogTest, OffKeepsNothing) {
  HeadlessRun run;
  start_graphics();
  putpixel(1, 1, RED);
  setcolor(RED);
  EXPECT_TRUE(logged(run.session()).empty());
  run.session().log_calls(true);
  setcolor(BLUE);
  run.session().log_calls(false);
  putpixel(2, 2, BLUE);
  setcolor(GREEN);
  const std::vector<LoggedCall> calls = logged(run.session());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "setcolor 1");
  EXPECT_EQ(getpixel(2, 2), BLUE);
}

// Calls that no reader asked for are not handed over; once one asks, the
// next call hands over the latest, oldest first, each with its number in
// the run, and they read as unchanged until handed over again.
TEST_F(CallLogTest, HandsTheLatestOverAtTheCallAfterAReaderAsks) {
  HeadlessRun run;
  start_graphics();
  run.session().log_calls(true);
  CallLog& log = run.session().watchers().calls();
  constexpr int kCalls = 20;
  for (int i = 0; i < kCalls; ++i) moveto(i, 0);
  uint64_t version = 0;
  std::vector<LoggedCall> calls;
  EXPECT_FALSE(log.latest(version, calls)) << "nothing is handed over unasked";
  getx();
  ASSERT_TRUE(log.latest(version, calls));
  ASSERT_EQ(calls.size(), CallLog::kKept);
  for (size_t i = 0; i + 1 < calls.size(); ++i) {
    EXPECT_EQ(calls[i].text, "moveto " + std::to_string(kCalls + 1 - CallLog::kKept + i) + " 0");
    EXPECT_EQ(calls[i].number, kCalls + 2 - CallLog::kKept + i);
  }
  EXPECT_EQ(calls.back().text, "getx -> 19");
  EXPECT_EQ(calls.back().number, uint64_t{kCalls + 1});
  EXPECT_FALSE(calls.back().waiting);
  EXPECT_FALSE(log.latest(version, calls));
}

// The listener runs before each call is kept: the call before it is the
// latest, and its pixel is on the page, as a step a call shows it.
TEST_F(CallLogTest, ListenerSeesTheCallBeforeDone) {
  HeadlessRun run;
  start_graphics();
  run.session().log_calls(true);
  std::vector<std::string> seen;
  std::atomic<bool> armed = true;
  run.session().watchers().calls().set_listener([&] {
    const std::vector<LoggedCall> calls = logged(run.session());
    seen.push_back(calls.empty() ? "" : calls.back().text + " colour " + std::to_string(getpixel(5, 5)));
  }, &armed);
  putpixel(5, 5, MAGENTA);
  putpixel(5, 5, CYAN);
  setcolor(WHITE);
  armed = false;
  setcolor(BLUE);
  EXPECT_EQ(seen, (std::vector<std::string>{"", "putpixel 5 5 5 colour 5", "putpixel 5 5 3 colour 3"}))
      << "it runs while armed only";
}

// Under --trace-sites every line ends with its site, here this file's;
// without it the lines are as they always were.
TEST_F(CallLogTest, TraceSitesEndEveryLine) {
  for (const bool sites : {false, true}) {
    Options options;
    options.trace_path = fresh_folder("trace-sites") + "/run.trace";
    options.trace_sites = sites;
    HeadlessRun run("", options);
    const unsigned first = __LINE__ + 1;
    start_graphics();
    setcolor(RED);
    writeline(std::string("строка"));
    run.session().trace().flush();
    const std::vector<std::string> lines = trace_lines(options.trace_path);
    const std::vector<std::string> plain = {"0 initgraph 0 0 \"\" -> 9 2", "0 setcolor 4", "0 writeline \"строка\""};
    ASSERT_EQ(lines.size(), plain.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const SitedLine sited = sited_line(lines[i]);
      EXPECT_EQ(sited.line, plain[i]);
      if (!sites) {
        EXPECT_EQ(lines[i], plain[i]);
        continue;
      }
      EXPECT_EQ(sited.file, kThisFile) << lines[i];
      // initgraph is called inside start_graphics, the others from here
      if (i > 0) {
        EXPECT_EQ(sited.number, first + i) << lines[i];
      }
    }
  }
}

}  // namespace
}  // namespace rc::test
