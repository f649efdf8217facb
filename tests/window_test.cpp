// The window, driven as a person drives it: real programs on a virtual X
// display, real key presses, the picture read back from the display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/window/badge.h"
#include "backends/window/source_panel.h"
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

// The picture of rasterfill's first screen at its key wait, as a headless
// run snapshots it into `folder`.
IndexedImage first_screen(const std::string& folder) {
  const std::string shots = folder + "/headless";
  EXPECT_EQ(run_program("rasterfill", {"--headless", "--keys", "xxx", "--snapshot-dir", shots}).exit_code, 0);
  IndexedImage picture;
  std::string error;
  EXPECT_TRUE(read_png(shots + "/001.png", &picture, &error)) << error;
  return picture;
}

// How many pixels of what the window shows differ from `expected` with the
// badge of `badge_text` over it (none when empty), where the window puts
// the badge at 1x; `first` says where the first one is.
int differing(const Capture& shown, const IndexedImage& expected, const std::string& badge_text,
              std::string* first = nullptr) {
  if (shown.width != expected.width || shown.height != expected.height) {
    if (first) *first = "the window is " + std::to_string(shown.width) + " x " + std::to_string(shown.height);
    return shown.width * shown.height;
  }
  const ArgbImage badge = badge_of(badge_text);
  const SDL_Rect place = badge_text.empty() ? SDL_Rect{} : badge_place(badge, 1, shown.width);
  int count = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      Rgb want = expected.palette[expected.pixels[y * expected.width + x]];
      const int bx = x - place.x, by = y - place.y;
      if (bx >= 0 && bx < place.w && by >= 0 && by < place.h) {
        const uint32_t argb = badge.pixels[by * badge.width + bx];
        want = Rgb{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)};
      }
      if (shown.at(x, y) == want || count++ > 0 || !first) continue;
      std::ostringstream where;
      where << "first difference at (" << x << ", " << y << "): " << shown.at(x, y) << " not " << want;
      *first = where.str();
    }
  }
  return count;
}

// What the window shows, once `ready` says it is what the test waits for,
// or the last capture when that does not come within a second.
template <typename Ready>
Capture capture_when(const VirtualDisplay& display, WindowId window, Ready ready) {
  Capture shown;
  for (int attempt = 0; attempt < 20; ++attempt) {
    shown = capture_window(display, window);
    if (ready(shown)) break;
    std::this_thread::sleep_for(50ms);
  }
  return shown;
}

using WindowTest = WindowRun;

// The program's clock a hundred times as fast, for the tests that look at
// a screen once it is drawn: rasterfill's triangle, 3.75 s of delays, is
// filled in under 40 ms, and the picture at its key wait is the same.
const std::vector<std::string> kFastClock = {"--speed", "100"};
// The title of a window at that speed: the speed stands in it once the
// window is up, before the program starts.
const std::string kFastTitle = "rasterfill - 100x";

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
  const IndexedImage expected = first_screen(folder_);
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of(kFastTitle);
  // the prompt comes just before the key wait
  ASSERT_TRUE(wait_for_call("writetext"));
  // the picture is handed over as the key wait begins and shown on the next frame
  std::this_thread::sleep_for(300ms);
  std::string first;
  // the badge says how fast the clock runs
  EXPECT_EQ(differing(capture_window(display_, window), expected, "100x", &first), 0) << first;
  close_and_wait(program, window);
}

// A resized window keeps the picture whole and sharp: the largest whole
// factor that fits, centred, black around it.
TEST_F(WindowTest, LetterboxesTheSharpPictureInAResizedWindow) {
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of(kFastTitle);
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
  const IndexedImage expected = first_screen(folder_);
  IndexedImage saved;
  std::string error;
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of(kFastTitle);
  ASSERT_TRUE(wait_for_call("writetext"));
  std::this_thread::sleep_for(300ms);
  press_keys(display_, window, {"Print"});
  const std::string path = saved_file(folder_, ".png");
  ASSERT_FALSE(path.empty()) << "no picture saved; " << program.err();
  ASSERT_TRUE(read_png(path, &saved, &error)) << error;
  EXPECT_EQ(saved.width, expected.width);
  EXPECT_EQ(saved.pixels, expected.pixels);
  EXPECT_TRUE(wait_for_title(window, "rasterfill - 100x - saved " + std::filesystem::path(path).filename().string()));
  // the next key is the program's: the first screen ends, the second begins
  press_keys(display_, window, {"x"});
  ASSERT_TRUE(wait_for_call("cleardevice"));
  EXPECT_EQ(count(trace_lines(trace_), "getch"), 1u);
  close_and_wait(program, window);
}

// Shift+PrintScreen records what the window shows, in real time, until it
// is pressed again; the title says REC meanwhile, then where the file went.
// The recording holds the program's picture, not the badge over it.
TEST_F(WindowTest, ShiftPrintScreenRecordsTheWindow) {
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  RunningProgram program = start("rasterfill");
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("delay"));
  press_keys(display_, window, {"shift+Print"});
  EXPECT_TRUE(wait_for_title(window, "rasterfill - REC"));
  // the triangle goes on filling, a line every 10 ms
  std::this_thread::sleep_for(600ms);
  press_keys(display_, window, {"shift+Print"});
  const std::string path = saved_file(folder_, ".gif");
  ASSERT_FALSE(path.empty()) << "no recording; " << program.err();
  EXPECT_TRUE(wait_for_title(window, "rasterfill - recorded " + std::filesystem::path(path).filename().string()));
  Gif gif;
  std::string error;
  ASSERT_TRUE(read_gif(path, &gif, &error)) << error;
  EXPECT_EQ(gif.width, 640);
  // frames 40 ms apart or more over about 600 ms of filling
  EXPECT_GE(gif.frames.size(), 5u);
  // the badge, which said REC meanwhile, is in none of them: the corner
  // it covers stays the program's black
  const SDL_Rect badge = badge_place(badge_of("REC"), 1, gif.width);
  const Rgb kBlack{0, 0, 0};
  for (size_t i = 0; i < gif.frames.size(); ++i) {
    bool black = true;
    for (int y = badge.y; y < badge.y + badge.h; ++y)
      for (int x = badge.x; x < badge.x + badge.w; ++x) black = black && gif.frames[i].screen[y * gif.width + x] == kBlack;
    EXPECT_TRUE(black) << "frame " << i;
  }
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
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - 4x"));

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

// Pause shows PAUSED on the badge in the window's top-right corner, over
// the picture's edge at 1x, and leaves every other pixel the program's;
// the title that desktops read says so too. Going on takes both away.
TEST_F(WindowTest, PauseShowsOnTheBadgeOverThePicturesCorner) {
  const IndexedImage expected = first_screen(folder_);
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of(kFastTitle);
  ASSERT_TRUE(wait_for_call("writetext"));
  std::this_thread::sleep_for(300ms);
  press_keys(display_, window, {"Pause"});
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - 100x"));
  std::string first;
  const auto shows = [&](const std::string& badge) {
    return differing(capture_when(display_, window, [&](const Capture& c) { return differing(c, expected, badge) == 0; }),
                     expected, badge, &first);
  };
  EXPECT_EQ(shows("PAUSED 100x"), 0) << first;

  press_keys(display_, window, {"Pause"});
  EXPECT_TRUE(wait_for_title(window, "rasterfill - 100x"));
  EXPECT_EQ(shows("100x"), 0) << first;
  close_and_wait(program, window);
}

// A picture saved while held is the program's, without the badge; the
// title says where it went, and forgets it once the notice is old.
TEST_F(WindowTest, PrintScreenWhileHeldSavesThePictureWithoutTheBadge) {
  const IndexedImage expected = first_screen(folder_);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of(kFastTitle);
  ASSERT_TRUE(wait_for_call("writetext"));
  std::this_thread::sleep_for(300ms);
  press_keys(display_, window, {"Pause"});
  ASSERT_TRUE(wait_for_title(window, "rasterfill - paused - 100x"));
  press_keys(display_, window, {"Print"});
  const std::string path = saved_file(folder_, ".png");
  ASSERT_FALSE(path.empty()) << "no picture saved; " << program.err();
  IndexedImage saved;
  std::string error;
  ASSERT_TRUE(read_png(path, &saved, &error)) << error;
  EXPECT_EQ(saved.width, expected.width);
  EXPECT_EQ(saved.pixels, expected.pixels);
  EXPECT_TRUE(
      wait_for_title(window, "rasterfill - paused - 100x - saved " + std::filesystem::path(path).filename().string()));
  // the notice lasts three seconds
  const Milliseconds kNoticeGone{5000};
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - 100x", kNoticeGone));
  close_and_wait(program, window);
}

// The red pixels of rasterfill's triangle that its trace has drawn: the
// fill's lines are rows, each of its own, in colour 4.
size_t traced_red_pixels(const std::vector<std::string>& trace) {
  const int kRed = 4;
  int colour = -1;
  size_t pixels = 0;
  for (const std::string& line : trace) {
    const std::string call = call_of(line);
    if (name_of(call) == "setcolor") colour = std::stoi(call.substr(call.find(' ')));
    int x1, y1, x2, y2;
    if (colour == kRed && std::sscanf(call.c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2) == 4) {
      EXPECT_EQ(y1, y2) << line;
      pixels += std::abs(x2 - x1) + 1;
    }
  }
  return pixels;
}

// The red pixels that the window shows of the triangle, whose rows lie
// between these (the badge's red lies above them).
size_t shown_red_pixels(const Capture& shown) {
  const int kTriangleTop = 100, kTriangleBottom = 300;
  const Rgb kRed{0xAA, 0, 0};
  size_t pixels = 0;
  for (int y = kTriangleTop; y <= kTriangleBottom; ++y)
    for (int x = 0; x < shown.width; ++x) pixels += shown.at(x, y) == kRed;
  return pixels;
}

// What is shown while held is where the program stands, and after a step
// where the step ended: the triangle's red pixels on the screen are
// exactly those of the lines in its trace. Four times as fast, a line
// every 2.5 ms, the last picture handed over before the hold may be
// several lines behind it.
TEST_F(WindowTest, TheHeldPictureIsTheProgramsState) {
  RunningProgram program = start("rasterfill", {"--speed", "4"});
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("delay"));
  std::this_thread::sleep_for(200ms);
  press_keys(display_, window, {"Pause"});
  ASSERT_TRUE(wait_for_title(window, "rasterfill - paused - 4x"));
  const auto held = trace_lines(trace_);
  const size_t drawn = traced_red_pixels(held);
  EXPECT_EQ(shown_red_pixels(capture_when(display_, window, [&](const Capture& c) { return shown_red_pixels(c) == drawn; })),
            drawn);

  press_keys(display_, window, {"Right"});
  std::vector<std::string> stepped;
  for (int attempt = 0; attempt < 50 && count(stepped, "line") <= count(held, "line"); ++attempt) {
    std::this_thread::sleep_for(20ms);
    stepped = trace_lines(trace_);
  }
  ASSERT_EQ(count(stepped, "line"), count(held, "line") + 1);
  ASSERT_TRUE(wait_for_title(window, "rasterfill - paused - 4x"));
  const size_t step_drawn = traced_red_pixels(trace_lines(trace_));
  EXPECT_GT(step_drawn, drawn);
  EXPECT_EQ(
      shown_red_pixels(capture_when(display_, window, [&](const Capture& c) { return shown_red_pixels(c) == step_drawn; })),
      step_drawn);
  close_and_wait(program, window);
}

// Ctrl with minus, plus (or =, plus's key) and 0, on the main keys and on
// the keypad, step the speed through 0.25 to 16 and back to 1x; the title
// shows the speed when it is not 1x, and the program never sees the keys.
TEST_F(WindowTest, SpeedKeysStepTheSpeedAndNeverReachTheProgram) {
  struct SpeedKey {
    const char* key;
    const char* title;
  };
  const SpeedKey kKeys[] = {
      {"ctrl+minus", "keycodes - 0.5x"}, {"ctrl+KP_Subtract", "keycodes - 0.25x"}, {"ctrl+0", "keycodes"},
      {"ctrl+plus", "keycodes - 2x"},    {"ctrl+equal", "keycodes - 4x"},          {"ctrl+KP_Add", "keycodes - 8x"},
      {"ctrl+KP_0", "keycodes"},
  };
  RunningProgram program = start("keycodes");
  const WindowId window = window_of("keycodes");
  ASSERT_TRUE(wait_for_call("outtextxy"));
  for (const SpeedKey& key : kKeys) {
    press_keys(display_, window, {key.key});
    EXPECT_TRUE(wait_for_title(window, key.title)) << "after " << key.key;
  }
  press_keys(display_, window, {"q"});
  ASSERT_EQ(program.wait(kEndTimeout), 0) << program.err();
  EXPECT_THAT(trace_calls(trace_), ::testing::Contains("getch -> 113"));
  EXPECT_EQ(count(trace_lines(trace_), "getch"), 1u);
}

// The speed keys act on the program's clock at once: its trace runs four
// times as fast as real time after two steps up, and at real time again
// after Ctrl+0. The bounds leave room for a busy machine and still tell
// the speeds apart.
TEST_F(WindowTest, SpeedKeysChangeTheProgramsPace) {
  RunningProgram program = start("rasterfill");
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("delay"));
  // program time per real time, over a while, from the trace's last line
  const auto pace = [&] {
    const auto kWhile = 400ms;
    const auto start = std::chrono::steady_clock::now();
    const long from = time_of(trace_lines(trace_).back());
    std::this_thread::sleep_for(kWhile);
    const long to = time_of(trace_lines(trace_).back());
    return (to - from) / std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  press_keys(display_, window, {"ctrl+plus", "ctrl+plus"});
  ASSERT_TRUE(wait_for_title(window, "rasterfill - 4x"));
  const double fast = pace();
  EXPECT_GT(fast, 2.5);
  EXPECT_LT(fast, 6);
  press_keys(display_, window, {"ctrl+0"});
  ASSERT_TRUE(wait_for_title(window, "rasterfill"));
  const double normal = pace();
  EXPECT_GT(normal, 0.5);
  EXPECT_LT(normal, 1.6);
  close_and_wait(program, window);
}

// No desktop here keeps a window to the minimum it asks for, so the window
// takes it back itself: never smaller than the picture at 1x.
TEST_F(WindowTest, CannotBeMadeSmallerThanThePictureAt1x) {
  RunningProgram program = start("keycodes");
  const WindowId window = window_of("keycodes");
  ASSERT_TRUE(wait_for_call("outtextxy"));
  const Size kPicture{640, 480};
  EXPECT_EQ(minimum_size(display_, window), kPicture);
  resize_window(display_, window, kPicture.width / 2, kPicture.height / 2);
  Size size;
  for (int attempt = 0; attempt < 50 && size != kPicture; ++attempt) {
    std::this_thread::sleep_for(20ms);
    size = window_size(display_, window);
  }
  EXPECT_EQ(size, kPicture);
  close_and_wait(program, window);
}

// --- the teaching view: the source panel and the history ---

// The part of what the window shows where the picture is at 1x with the
// panel beside it: its left 640 x 480.
Capture picture_part(const Capture& shown) {
  Capture part;
  part.width = std::min(shown.width, 640);
  part.height = std::min(shown.height, 480);
  for (int y = 0; y < part.height; ++y)
    for (int x = 0; x < part.width; ++x) part.pixels.push_back(shown.at(x, y));
  return part;
}

// Waits for the window to take this size, as it does a moment after asking.
bool wait_for_size(const VirtualDisplay& display, WindowId window, Size want) {
  Size size;
  for (int attempt = 0; attempt < 100 && size != want; ++attempt) {
    std::this_thread::sleep_for(20ms);
    size = window_size(display, window);
  }
  EXPECT_EQ(size, want);
  return size == want;
}

const Size kWithPanel{640 + kPanelWidth, 480};

// Ctrl+S shows the panel beside the picture and again hides it: the window
// grows by the panel's width and shrinks back, the picture stays where it
// was at 1x, and the program never sees the key.
TEST_F(WindowTest, CtrlSShowsAndHidesTheSourcePanelBesideTheSamePicture) {
  const IndexedImage expected = first_screen(folder_);
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of(kFastTitle);
  ASSERT_TRUE(wait_for_call("writetext"));
  std::this_thread::sleep_for(300ms);
  const Rgb kHeaderPaper{0xAA, 0xAA, 0xAA};
  std::string first;

  press_keys(display_, window, {"ctrl+s"});
  ASSERT_TRUE(wait_for_size(display_, window, kWithPanel));
  const Capture shown =
      capture_when(display_, window, [&](const Capture& c) { return c.width == kWithPanel.width && c.at(640, 0) == kHeaderPaper; });
  EXPECT_EQ(shown.at(640, 0), kHeaderPaper) << "no panel beside the picture";
  // the badge went with the window's corner, over the panel
  EXPECT_EQ(differing(picture_part(shown), expected, "", &first), 0) << first;
  EXPECT_EQ(minimum_size(display_, window), kWithPanel);

  press_keys(display_, window, {"ctrl+s"});
  ASSERT_TRUE(wait_for_size(display_, window, Size{640, 480}));
  EXPECT_EQ(differing(capture_when(display_, window, [&](const Capture& c) { return differing(c, expected, "100x") == 0; }),
                      expected, "100x", &first),
            0)
      << first;
  EXPECT_EQ(count(trace_lines(trace_), "getch"), 0u);
  close_and_wait(program, window);
}

// rasterfill held in its 4-connected fill, four times as fast: its first
// key given by the script, held once the fill has set its first pixels.
class WindowHeldTest : public WindowRun {
 protected:
  RunningProgram start_held_in_the_fill(std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--speed", "4", "--keys", "x"});
    RunningProgram program = start("rasterfill", args);
    window_ = window_of("rasterfill - 4x");
    EXPECT_TRUE(wait_for_call("putpixel"));
    press_keys(display_, window_, {"Pause"});
    EXPECT_TRUE(wait_for_title(window_, "rasterfill - paused - 4x"));
    return program;
  }

  WindowId window_ = 0;
};

// The picture of the panel's highlighted row for a call made at `site`
// ("rasterfill/rasterfill.cpp:111"), and where that row lies, as the
// panel draws it at 1x beside the picture.
struct PanelRowPicture {
  int top = 0;
  std::vector<uint32_t> pixels;  // kPanelWidth x kPanelRowHeight
};
PanelRowPicture highlighted_row(const SitedLine& site) {
  std::ifstream in(std::string(RASTERCLASS_SOURCE_DIR) + "/" + site.file, std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const PanelContent content{{site.file, site.number}, source, {}, {}, ""};
  const int kHeight = 480;
  const std::vector<PanelRow> rows = panel_rows(content, kHeight / kPanelRowHeight);
  const auto current = std::find_if(rows.begin(), rows.end(), [](const PanelRow& r) { return r.kind == PanelRowKind::Current; });
  EXPECT_NE(current, rows.end()) << site.file << ":" << site.number;
  const ArgbImage panel = panel_of(content, kHeight);
  PanelRowPicture row;
  row.top = static_cast<int>(current - rows.begin()) * kPanelRowHeight;
  row.pixels.assign(panel.pixels.begin() + row.top * panel.width,
                    panel.pixels.begin() + (row.top + kPanelRowHeight) * panel.width);
  return row;
}

// Whether the window shows that row where the panel puts it.
bool shows_row(const Capture& shown, const PanelRowPicture& row) {
  if (shown.width < kWithPanel.width) return false;
  for (int y = 0; y < kPanelRowHeight; ++y) {
    for (int x = 0; x < kPanelWidth; ++x) {
      const uint32_t argb = row.pixels[y * kPanelWidth + x];
      if (shown.at(640 + x, row.top + y) != Rgb{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)}) return false;
    }
  }
  return true;
}

// The rows of the panel that list the calls, as the window shows them.
std::vector<Rgb> calls_shown(const Capture& shown) {
  std::vector<Rgb> pixels;
  const int kCallsTop = 480 - (kPanelCallRows + kPanelGlossRows + 1 + kPanelHelpRows) * kPanelRowHeight;
  for (int y = kCallsTop; y < kCallsTop + kPanelCallRows * kPanelRowHeight; ++y)
    for (int x = 640; x < shown.width; ++x) pixels.push_back(shown.at(x, y));
  return pixels;
}

// Held, Down lets the program make one traced call and holds it before the
// next: each time the panel highlights the line of the call just made, as
// the trace's sites name it (the fill walks putpixel and delay, each
// on a line of its own), and the calls listed under it move on by one.
TEST_F(WindowHeldTest, DownStepsACallAndThePanelHighlightsItsLine) {
  RunningProgram program = start_held_in_the_fill({"--trace-sites"});
  const WindowId window = window_;
  ASSERT_NE(window, 0u);
  press_keys(display_, window, {"ctrl+s"});
  ASSERT_TRUE(wait_for_size(display_, window, kWithPanel));
  const size_t held = trace_lines(trace_).size();
  ASSERT_GT(held, 0u);
  const PanelRowPicture first = highlighted_row(sited_line(trace_lines(trace_)[held - 1]));
  std::vector<Capture> shown{capture_when(display_, window, [&](const Capture& c) { return shows_row(c, first); })};
  const int kSteps = 4;
  for (int step = 0; step < kSteps; ++step) {
    press_keys(display_, window, {"Down"});
    const std::vector<Rgb> before = calls_shown(shown.back());
    shown.push_back(capture_when(display_, window, [&](const Capture& c) { return calls_shown(c) != before; }));
  }
  // the trace is whole once the run has ended
  close_and_wait(program, window);
  const std::vector<std::string> lines = trace_lines(trace_);
  ASSERT_GE(lines.size(), held + kSteps);
  std::vector<unsigned> numbers;
  for (int step = 0; step <= kSteps; ++step) {
    const SitedLine site = sited_line(lines[held - 1 + step]);
    EXPECT_EQ(site.file, "rasterfill/rasterfill.cpp");
    EXPECT_TRUE(shows_row(shown[step], highlighted_row(site))) << "after " << step << " steps: " << lines[held - 1 + step];
    numbers.push_back(site.number);
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_GT(std::unique(numbers.begin(), numbers.end()) - numbers.begin(), 1) << "the highlighted line never moved";
}

// rasterfill's screen as a headless run leaves it once its seed fill has
// set `pixels` pixels: the run is ended by a time limit at the time of
// that pixel's putpixel, before the delay after it, and its last snapshot
// is the screen at its end.
IndexedImage after_pixels(const std::string& folder, size_t pixels) {
  const std::string trace = folder + "/headless-trace.txt";
  EXPECT_EQ(run_program("rasterfill", {"--headless", "--keys", "xxx", "--trace", trace}).exit_code, 0);
  long at = -1;
  size_t set = 0;
  for (const std::string& line : trace_lines(trace))
    if (name_of(call_of(line)) == "putpixel" && ++set == pixels) {
      at = time_of(line);
      break;
    }
  EXPECT_GE(at, 0);
  const std::string shots = folder + "/after-" + std::to_string(pixels);
  run_program("rasterfill", {"--headless", "--keys", "xxx", "--time-limit", std::to_string(at), "--snapshot-dir", shots});
  const std::string kEndSnapshot = "/002.png";
  IndexedImage picture;
  std::string error;
  EXPECT_TRUE(read_png(shots + kEndSnapshot, &picture, &error)) << error;
  return picture;
}

// Held, Left steps back through the pictures the program showed: three
// back is the screen as it stood three pixels of the fill before, exactly
// as a headless run of the same script has it there; End is the live
// picture again.
TEST_F(WindowHeldTest, LeftStepsBackToAnEarlierPictureExactlyAndEndReturns) {
  RunningProgram program = start_held_in_the_fill();
  const WindowId window = window_;
  ASSERT_NE(window, 0u);
  const size_t held = count(trace_lines(trace_), "putpixel");
  const size_t kBack = 3;
  ASSERT_GT(held, kBack);
  std::string first;
  const auto shows = [&](const IndexedImage& expected, const std::string& badge) {
    return differing(capture_when(display_, window, [&](const Capture& c) { return differing(c, expected, badge) == 0; }),
                     expected, badge, &first);
  };
  press_keys(display_, window, std::vector<std::string>(kBack, "Left"));
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - history - 4x"));
  EXPECT_EQ(shows(after_pixels(folder_, held - kBack), "PAUSED HISTORY 4x"), 0) << first;

  press_keys(display_, window, {"End"});
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - 4x"));
  EXPECT_EQ(shows(after_pixels(folder_, held), "PAUSED 4x"), 0) << first;
  // the program went nowhere meanwhile
  EXPECT_EQ(count(trace_lines(trace_), "putpixel"), held);
  close_and_wait(program, window);
}

}  // namespace
}  // namespace rc::test
