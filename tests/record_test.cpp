// --record: a headless run recorded as an animated GIF, read back frame
// by frame and held against the run's snapshots and its program time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/gif.h"
#include "support/pictures.h"
#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {
namespace {

// The program time of a run's last call, from its trace.
long last_call_ms(const std::string& trace_path) {
  const std::vector<std::string> lines = trace_lines(trace_path);
  return lines.empty() ? 0 : time_of(lines.back());
}

// rasterfill with a two-second look at every screen (a key's wait counts
// from the key before, so it covers the drawing too): each snapshot (the
// three screens and the text screen at the end) is one of the recorded
// pictures, in order, and the delays add up to the run's program time.
TEST(Record, HeadlessRunGivesTheSnapshotsInProgramTime) {
  const std::string folder = fresh_folder("record-rasterfill");
  const ProgramResult result =
      run_program("rasterfill", {"--headless", "--keys", "{wait 5750}x{wait 6802}x{wait 2000}x", "--record",
                                 folder + "/run.gif", "--snapshot-dir", folder, "--trace", folder + "/trace.txt"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  Gif gif;
  std::string error;
  ASSERT_TRUE(read_gif(folder + "/run.gif", &gif, &error)) << error;
  EXPECT_EQ(gif.width, 640);
  EXPECT_EQ(gif.height, 480);

  size_t frame = 0;
  for (int number = 1; number <= 4; ++number) {
    const IndexedImage snapshot = read_snapshot(folder, number);
    while (frame < gif.frames.size() && !shows(gif, gif.frames[frame], snapshot)) ++frame;
    ASSERT_LT(frame, gif.frames.size()) << "snapshot " << number << " is not among the frames";
  }

  // every frame but the picture at the end stays 40 ms or more; delays are
  // in hundredths of a second
  long total = 0;
  for (size_t i = 0; i < gif.frames.size(); ++i) {
    total += gif.frames[i].delay;
    const bool last = i + 1 == gif.frames.size();
    if (!last) {
      EXPECT_GE(gif.frames[i].delay, 4) << "frame " << i << " is shorter than 40 ms";
    }
  }
  EXPECT_EQ(total, std::lround(last_call_ms(folder + "/trace.txt") / 10.0));
}

// clipburst's eight and a half minutes in program time: the frames are
// written as they come, so recording takes hardly more memory than not.
TEST(Record, LongRunRecordsInBoundedMemory) {
  const std::string folder = fresh_folder("record-clipburst");
  const std::vector<std::string> run = {"--headless", "--seed", "1", "--keys", "x"};
  std::vector<std::string> recorded = run;
  recorded.insert(recorded.end(), {"--record", folder + "/clipburst.gif"});
  const ProgramResult plain = run_program("clipburst", run);
  const ProgramResult recording = run_program("clipburst", recorded);
  ASSERT_EQ(recording.exit_code, 0) << recording.err;
  const long kAllowanceKb = 8 * 1024;  // a few pictures' worth, whatever the run's length
  EXPECT_LT(recording.peak_memory_kb - plain.peak_memory_kb, kAllowanceKb);
  Gif gif;
  std::string error;
  ASSERT_TRUE(read_gif(folder + "/clipburst.gif", &gif, &error)) << error;
  // the red window, the two test segments, then 101 segments five seconds apart
  EXPECT_GE(gif.frames.size(), 101u);
}

// The recording only watches the run: one that cannot be made is said
// once, and the run goes on to its own end.
TEST(Record, UnwritableFileIsReportedOnceAndTheRunGoesOn) {
  const ProgramResult result =
      run_program("rasterfill", {"--headless", "--keys", "xxx", "--record", "/nonexistent/folder/run.gif"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "rasterfill: cannot record to /nonexistent/folder/run.gif: No such file or directory\n");
}

}  // namespace
}  // namespace rc::test
