// The window, driven as a person drives it: real programs on a virtual X
// display, real key presses, the picture read back from the display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "image.h"
#include "support/gif.h"
#include "support/programs.h"
#include "support/trace.h"
#include "support/window_fixture.h"
#include "support/xdisplay.h"

namespace rc::test {
namespace {

using namespace std::chrono_literals;

// How many of the trace's lines are calls of that name.
size_t count(const std::vector<std::string>& trace, const std::string& name) {
  return std::count_if(trace.begin(), trace.end(),
                       [&](const std::string& line) { return name_of(call_of(line)) == name; });
}

// The file that a window run saved into `folder`, waited for a while;
// empty when none came.
std::string saved_file(const std::string& folder, const std::string& extension) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::this_thread::sleep_for(50ms);
    for (const auto& file : std::filesystem::directory_iterator(folder))
      if (file.is_regular_file() && file.path().extension() == extension) return file.path().string();
  }
  return "";
}

using WindowTest = WindowRun;

// The program's clock a hundred times as fast, for the tests that look at
// a screen once it is drawn: rasterfill's triangle, 3.75 s of delays, is
// filled in under 40 ms, and the picture at its key wait is the same.
const std::vector<std::string> kFastClock = {"--speed", "100"};

// The mapping itself is tested in-process (window_keymap_test.cpp); here,
// one key of each way a real key comes from the desktop: text, text in
// another layout, a key-down with a code, one with a scan code, Ctrl by
// the key's position.
TEST_F(WindowTest, RealKeysReachGetchWithTheirCodes) {
  RunningProgram program = start("keycodes");
  const WindowId window = window_of("keycodes");
  ASSERT_NE(window, 0u);
  press_keys(display_, window, {"a", "Cyrillic_zhe", "Return", "F1", "ctrl+a", "q"});
  ASSERT_EQ(program.wait(kEndTimeout), 0) << program.err();

  std::vector<int> codes;
  for (const auto& call : trace_calls(trace_)) {
    if (name_of(call) == "getch") codes.push_back(std::stoi(call.substr(call.find("->") + 2)));
  }
  // a function key is two codes; the Cyrillic letter is its CP866 code
  const int kZhe = 0xA6;
  EXPECT_THAT(codes, ::testing::ElementsAre('a', kZhe, 13, 0, 59, 1, 'q'));
}

TEST_F(WindowTest, ShowsTheSamePictureAsAHeadlessRun) {
  const std::string shots = folder_ + "/headless";
  ASSERT_EQ(run_program("rasterfill", {"--headless", "--keys", "xxx", "--snapshot-dir", shots}).exit_code, 0);
  IndexedImage expected;
  std::string error;
  ASSERT_TRUE(read_png(shots + "/001.png", &expected, &error)) << error;

  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of("rasterfill");
  // the prompt comes just before the key wait
  ASSERT_TRUE(wait_for_call("writetext"));
  // the picture is handed over as the key wait begins and shown on the next frame
  std::this_thread::sleep_for(300ms);
  const Capture shown = capture_window(display_, window);
  ASSERT_EQ(shown.width, expected.width);
  ASSERT_EQ(shown.height, expected.height);
  int differing = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const Rgb want = expected.palette[expected.pixels[y * expected.width + x]];
      if (shown.at(x, y) != want && differing++ == 0)
        ADD_FAILURE() << "first difference at (" << x << ", " << y << "): " << shown.at(x, y) << " not " << want;
    }
  }
  EXPECT_EQ(differing, 0);
  close_and_wait(program, window);
}

// A resized window keeps the picture whole and sharp: the largest whole
// factor that fits, centred, black around it.
TEST_F(WindowTest, LetterboxesTheSharpPictureInAResizedWindow) {
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("writetext"));
  const int kWidth = 1500, kHeight = 1100;  // room for 2 x 640 x 480 and more
  resize_window(display_, window, kWidth, kHeight);
  const int kLeft = (kWidth - 2 * 640) / 2, kTop = (kHeight - 2 * 480) / 2;
  const Rgb kBlack{0, 0, 0}, kYellow{0xFF, 0xFF, 0x55};
  // the triangle's yellow pixel (270, 200) lands on a 2 x 2 block
  Capture shown;
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::this_thread::sleep_for(50ms);
    shown = capture_window(display_, window);
    if (shown.width == kWidth && shown.at(kLeft + 2 * 270, kTop + 2 * 200) == kYellow) break;
  }
  ASSERT_EQ(shown.width, kWidth);
  ASSERT_EQ(shown.height, kHeight);
  for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
    EXPECT_EQ(shown.at(kLeft + 2 * 270 + dx, kTop + 2 * 200 + dy), kYellow);
  EXPECT_EQ(shown.at(kLeft - 1, kHeight / 2), kBlack);
  EXPECT_EQ(shown.at(kWidth / 2, kTop - 1), kBlack);
  close_and_wait(program, window);
}

TEST_F(WindowTest, IsTheBackEndWhenADisplayCanBeOpened) {
  RunningProgram program("rasterfill", {}, display_.name());
  const WindowId window = window_of("rasterfill");
  ASSERT_NE(window, 0u);
  close_and_wait(program, window);

  // with no display to open, the console is the terminal and graphics fail
  RunningProgram plain("rasterfill", {}, "");
  ASSERT_TRUE(plain.wait(kEndTimeout));
  EXPECT_THAT(plain.out(), ::testing::HasSubstr("Graphics error: Graphics hardware not detected"));
}

// Keys typed while the program draws wait in a buffer of 15, as on the PC;
// the sixteenth is dropped, and the user is told.
TEST_F(WindowTest, DropsKeysBeyondTheBufferAndSaysSo) {
  RunningProgram program = start("rasterfill");
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("delay"));
  press_keys(display_, window, std::vector<std::string>(20, "z"));
  // the window's events come in order, so the keys are taken before the close
  close_and_wait(program, window);
  EXPECT_THAT(program.err(), ::testing::HasSubstr("key dropped: the keyboard buffer is full"));
}

// PrintScreen keeps the shown picture, at its native size and as palette
// indices, in the current folder; the program never sees the key.
TEST_F(WindowTest, PrintScreenSavesTheShownPicture) {
  const std::string shots = folder_ + "/headless";
  ASSERT_EQ(run_program("rasterfill", {"--headless", "--keys", "xxx", "--snapshot-dir", shots}).exit_code, 0);
  IndexedImage expected, saved;
  std::string error;
  ASSERT_TRUE(read_png(shots + "/001.png", &expected, &error)) << error;

  ASSERT_EQ(chdir(folder_.c_str()), 0);
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("writetext"));
  std::this_thread::sleep_for(300ms);
  press_keys(display_, window, {"Print"});
  const std::string path = saved_file(folder_, ".png");
  ASSERT_FALSE(path.empty()) << "no picture saved; " << program.err();
  ASSERT_TRUE(read_png(path, &saved, &error)) << error;
  EXPECT_EQ(saved.width, expected.width);
  EXPECT_EQ(saved.pixels, expected.pixels);
  EXPECT_TRUE(find_window(display_, "rasterfill — saved " + std::filesystem::path(path).filename().string(), kWindowTimeout));
  // the next key is the program's: the first screen ends, the second begins
  press_keys(display_, window, {"x"});
  ASSERT_TRUE(wait_for_call("cleardevice"));
  EXPECT_EQ(count(trace_lines(trace_), "getch"), 1u);
  close_and_wait(program, window);
}

// Shift+PrintScreen records what the window shows, in real time, until it
// is pressed again; the title says REC meanwhile, then where the file went.
TEST_F(WindowTest, ShiftPrintScreenRecordsTheWindow) {
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  RunningProgram program = start("rasterfill");
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("delay"));
  press_keys(display_, window, {"shift+Print"});
  EXPECT_TRUE(find_window(display_, "rasterfill — REC", kWindowTimeout));
  // the triangle goes on filling, a line every 10 ms
  std::this_thread::sleep_for(600ms);
  press_keys(display_, window, {"shift+Print"});
  const std::string path = saved_file(folder_, ".gif");
  ASSERT_FALSE(path.empty()) << "no recording; " << program.err();
  EXPECT_TRUE(find_window(display_, "rasterfill — recorded " + std::filesystem::path(path).filename().string(),
                          kWindowTimeout));
  Gif gif;
  std::string error;
  ASSERT_TRUE(read_gif(path, &gif, &error)) << error;
  EXPECT_EQ(gif.width, 640);
  // frames 40 ms apart or more over about 600 ms of filling
  EXPECT_GE(gif.frames.size(), 5u);
  close_and_wait(program, window);
}

// --speed runs the program's clock faster than the wall's: the 8.55 s of
// rasterfill's delays pass in under half a second at twenty times the
// speed. The bound leaves room for the window's start on a busy machine
// and still fails a run whose clock kept the wall's pace.
TEST_F(WindowTest, SpeedRunsTheProgramsClockFaster) {
  const auto kDelays = 8550ms;
  const auto start_time = std::chrono::steady_clock::now();
  RunningProgram program = start("rasterfill", {"--speed", "20", "--keys", "xxx"});
  ASSERT_EQ(program.wait(kDelays), 0) << program.err();
  EXPECT_LT(std::chrono::steady_clock::now() - start_time, kDelays / 2);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRun) {
  RunningProgram program = start("keycodes");
  const WindowId window = window_of("keycodes");
  ASSERT_TRUE(wait_for_call("outtextxy"));
  close_and_wait(program, window);
}

// The clock runs four times as fast, so the triangle's 3.75 s of delays
// take under a second; a clock that went on while held would add four
// times the held time to the program's.
TEST_F(WindowTest, PauseHoldsTheClockAndRightStepsOneDelay) {
  RunningProgram program = start("rasterfill", {"--speed", "4"});
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("delay"));
  press_keys(display_, window, {"Pause"});
  EXPECT_TRUE(find_window(display_, "rasterfill — paused", kWindowTimeout));

  // held: neither the clock nor the program moves, where it would draw a
  // line every 2.5 ms
  std::this_thread::sleep_for(300ms);
  const auto held = trace_lines(trace_);
  std::this_thread::sleep_for(300ms);
  const auto still = trace_lines(trace_);
  ASSERT_EQ(still.size(), held.size());

  // a step: the current delay ends, the next line is drawn, the next delay holds
  press_keys(display_, window, {"Right"});
  std::this_thread::sleep_for(400ms);
  const auto stepped = trace_lines(trace_);
  EXPECT_EQ(count(stepped, "delay"), count(held, "delay") + 1);
  EXPECT_EQ(count(stepped, "line"), count(held, "line") + 1);

  press_keys(display_, window, {"Pause"});
  ASSERT_TRUE(wait_for_call("writetext"));
  // the held time did not count on the program's clock: the fill still took 3.75 s
  const auto done = trace_lines(trace_);
  const auto prompt =
      std::find_if(done.begin(), done.end(), [](const std::string& line) { return name_of(call_of(line)) == "writetext"; });
  ASSERT_NE(prompt, done.end());
  EXPECT_GE(time_of(*prompt), 3750);
  EXPECT_LT(time_of(*prompt), 3750 + 300);
  close_and_wait(program, window);
}

}  // namespace
}  // namespace rc::test
