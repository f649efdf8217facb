// rasterfill's whole run, in-process, keeping its history: the snapshots
// taken at its waits are pictures of the history, in their order, and the
// seed fills' screen keeps a picture for every pixel they fill.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "history.h"
#include "options.h"
#include "support/pictures.h"
#include "support/programs.h"
#include "support/session_fixture.h"

namespace rc::test {
namespace {

// The snapshots of a run with a key at each screen: one at each of the
// three screens' getch, and the text screen at the end.
constexpr int kSnapshots = 4;
// Each of the seed fills' squares holds 49 x 49 pixels inside its outline,
// and every pixel filled is followed by a delay of 1 ms.
constexpr int kSeedFilledPixels = 2 * 49 * 49;

TEST(History, HoldsTheSnapshotsInOrderAndAPictureForEveryFilledPixel) {
  Options options;
  options.history = true;
  options.snapshot_dir = fresh_folder("rasterfill_history");
  ::testing::internal::CaptureStdout();
  HeadlessRun run("xxx", options);
  const int exit_code = run.backend().run(run.session(), program_main);
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(exit_code, 0);

  ASSERT_TRUE(run.session().watchers().read_history([&](const History& history) {
    std::vector<size_t> found;
    size_t from = history.first();
    for (int number = 1; number <= kSnapshots; ++number) {
      from = find_picture(history, read_snapshot(options.snapshot_dir, number), from);
      ASSERT_LT(from, history.end()) << "snapshot " << number << " is not in the history after snapshot " << number - 1;
      found.push_back(from);
    }
    // from the picture after the first screen's key to the second screen's key
    int delays = 0;
    for (size_t p = found[0] + 1; p <= found[1]; ++p) delays += history.at(p).call == "delay 1";
    EXPECT_EQ(delays, kSeedFilledPixels);
    EXPECT_EQ(history.first(), 0u) << "the whole run fits the default cap";
    EXPECT_FALSE(history.thinned());
  }));
}

// The whole run under a cap of 1 MB, which holds its figure screen whole
// and little more: the older pictures are thinned, yet the history still
// reaches back past the seed fills' first pixels, and every picture kept
// is the one the run showed at its position, with its moment.
TEST(History, UnderASmallCapStillReachesBackToTheSeedFills) {
  const auto run_with_cap = [](int history_mb) {
    Options options;
    options.history = true;
    options.history_mb = history_mb;
    ::testing::internal::CaptureStdout();
    auto run = std::make_unique<HeadlessRun>("xxx", options);
    EXPECT_EQ(run->backend().run(run->session(), program_main), 0);
    ::testing::internal::GetCapturedStdout();
    return run;
  };
  const auto whole = run_with_cap(kDefaultHistoryMb);
  const auto capped = run_with_cap(1);
  whole->session().watchers().read_history([&](const History& full) {
    capped->session().watchers().read_history([&](const History& kept) {
      EXPECT_LE(kept.memory_bytes(), kBytesPerMb);
      EXPECT_TRUE(kept.thinned());
      EXPECT_EQ(kept.end(), full.end());
      size_t first_pixel = full.first();
      while (full.at(first_pixel).call != "delay 1") ++first_pixel;
      EXPECT_LE(kept.first(), first_pixel) << "Home reaches the seed fills' first pixels";
      size_t seed_pictures = 0;
      for (size_t p = kept.first(); p < kept.end(); p = kept.after(p)) {
        const HistoryMoment moment = kept.at(p), expected = full.at(p);
        ASSERT_TRUE(moment.picture.pixels == expected.picture.pixels) << "at " << p;
        EXPECT_EQ(moment.time, expected.time) << "at " << p;
        EXPECT_EQ(moment.call, expected.call) << "at " << p;
        EXPECT_EQ(moment.call_number, expected.call_number) << "at " << p;
        seed_pictures += moment.call == "delay 1";
      }
      EXPECT_GT(seed_pictures, 2u) << "Left steps through the seed fills";
    });
  });
}

}  // namespace
}  // namespace rc::test
