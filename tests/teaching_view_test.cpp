// The teaching view over a whole rasterfill run kept in its history: live
// it shows the latest call's line and the eight latest calls; stepped back
// it shows each moment's picture, call and line, exactly as kept, and
// forward from the newest it is live again.
#include <gtest/gtest.h>

#include "backends/teaching_view.h"
#include "console.h"
#include "history.h"
#include "support/session_fixture.h"

namespace rc::test {
namespace {

TEST(TeachingView, StepsThroughTheHistoryAndBackToTheLiveCalls) {
  Options options;
  options.history = true;
  ::testing::internal::CaptureStdout();
  HeadlessRun run("xxx", options);
  ASSERT_EQ(run.backend().run(run.session(), program_main), 0);
  ::testing::internal::GetCapturedStdout();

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

TEST(TeachingView, ReadsASiteAsAFileAndALine) {
  const SourcePlace place = source_place("polyfill/fills.cpp:42");
  EXPECT_EQ(place.file, "polyfill/fills.cpp");
  EXPECT_EQ(place.line, 42u);
  EXPECT_EQ(source_place("").line, 0u);
}

}  // namespace
}  // namespace rc::test
