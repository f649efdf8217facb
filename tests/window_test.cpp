// The window, driven as a person drives it: real programs on a virtual X
// display, real key presses, the picture read back from the display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/window/badge.h"
#include "backends/window/source_panel.h"
#include "cp866.h"
#include "image.h"
#include "options.h"
#include "support/gif.h"
#include "support/programs.h"
#include "support/trace.h"
#include "support/window_fixture.h"
#include "support/xdisplay.h"

namespace rc::test {
namespace {

// How many of the trace's lines are calls of that name.
size_t count(const std::vector<std::string>& trace, const std::string& name) {
  return std::count_if(trace.begin(), trace.end(),
                       [&](const std::string& line) { return name_of(call_of(line)) == name; });
}

// The first line of the trace that is a call of that name, or its end.
std::vector<std::string>::const_iterator first_call(const std::vector<std::string>& trace, const std::string& name) {
  return std::find_if(trace.begin(), trace.end(),
                      [&](const std::string& line) { return name_of(call_of(line)) == name; });
}

// Whether the program's clock, as the trace's times read it, never ran
// back; a failure names the first line that went back.
bool times_never_go_back(const std::vector<std::string>& trace) {
  for (size_t i = 1; i < trace.size(); ++i) {
    if (time_of(trace[i]) < time_of(trace[i - 1])) {
      ADD_FAILURE() << "the clock went back from \"" << trace[i - 1] << "\" to \"" << trace[i] << "\"";
      return false;
    }
  }
  return true;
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

// The trace of a headless run of rasterfill given `keys` for its key
// waits, written into `folder`: the run ends at the key wait after them,
// no key being left, so the trace holds the screens up to that wait's.
std::vector<std::string> headless_trace(const std::string& folder, const std::string& keys) {
  const std::string trace = folder + "/headless-trace.txt";
  EXPECT_EQ(run_program("rasterfill", {"--headless", "--keys", keys, "--trace", trace}).exit_code, kExitNoKeysLeft);
  return trace_lines(trace);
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
  for (int y = kTriangleTop; y <= kTriangleBottom && y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) pixels += shown.at(x, y) == kRed;
  return pixels;
}

class WindowTest : public WindowRun {
 protected:
  // How many pixels of what the window shows differ from `expected` with
  // the badge of `badge_text` over it, once the window shows exactly that
  // (none then), or in its last capture when it never does; `first` says
  // where the first one is.
  int differing_once_shown(WindowId window, const IndexedImage& expected, const std::string& badge_text,
                           std::string* first) {
    return differing(capture_when(window, [&](const Capture& c) { return differing(c, expected, badge_text) == 0; }),
                     expected, badge_text, first);
  }

  // The file that the window says on standard error it wrote, its path
  // after `said` ("saved the screen as "), waited for: the window says so
  // once the file is whole.
  std::string file_written(const RunningProgram& program, const std::string& said) {
    const std::string written = wait_for_message(program, said);
    const size_t from = written.find(said);
    if (from == std::string::npos) return "";
    const size_t path = from + said.size();
    return written.substr(path, written.find('\n', path) - path);
  }
};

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
  ASSERT_EQ(program.wait(kHangTimeout), 0) << program.err();

  std::vector<int> codes;
  for (const auto& call : trace_calls(trace_)) {
    if (name_of(call) == "getch") codes.push_back(std::stoi(call.substr(call.find("->") + 2)));
  }
  // a function key is two codes; the Cyrillic letter is its CP866 code
  const int kZhe = 0xA6;
  EXPECT_THAT(codes, ::testing::ElementsAre('a', kZhe, 13, 0, 59, 1, 'q'));
}

// The picture is handed over as the key wait begins and shown on the next
// frame; the badge says how fast the clock runs.
TEST_F(WindowTest, ShowsTheSamePictureAsAHeadlessRun) {
  const IndexedImage expected = first_screen(folder_);
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of("rasterfill");
  std::string first;
  EXPECT_EQ(differing_once_shown(window, expected, "100x", &first), 0) << first;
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
  const Capture shown = capture_when(window, [&](const Capture& c) {
    return c.width == kWidth && c.height == kHeight && c.at(kLeft + 2 * 270, kTop + 2 * 200) == kYellow;
  });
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
  ASSERT_TRUE(plain.wait(kHangTimeout));
  EXPECT_THAT(plain.out(), ::testing::HasSubstr("Graphics error: Graphics hardware not detected"));
}

// Keys typed while the program draws wait in a buffer of 15, as on the PC;
// the sixteenth is dropped, and the user is told. (Twenty keys leave five
// over whenever they come: the program takes one key a screen, and its
// first two screens draw for 8.5 s.)
TEST_F(WindowTest, DropsKeysBeyondTheBufferAndSaysSo) {
  RunningProgram program = start("rasterfill");
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("delay"));
  press_keys(display_, window, std::vector<std::string>(20, "z"));
  // the program's next wait takes the keys, and the window tells of the drop
  wait_for_message(program, "key dropped: the keyboard buffer is full");
  close_and_wait(program, window);
}

// PrintScreen keeps the shown picture, at its native size and as palette
// indices, in the current folder; the program never sees the key.
TEST_F(WindowTest, PrintScreenSavesTheShownPicture) {
  const IndexedImage expected = first_screen(folder_);
  IndexedImage saved;
  std::string error;
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of("rasterfill");
  std::string first;
  ASSERT_EQ(differing_once_shown(window, expected, "100x", &first), 0) << first;
  press_keys(display_, window, {"Print"});
  const std::string path = file_written(program, "saved the screen as ");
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
// The recording holds the program's picture, not the badge over it. How
// many frames a second it keeps is BM_window_record's.
TEST_F(WindowTest, ShiftPrintScreenRecordsTheWindow) {
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  RunningProgram program = start("rasterfill");
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("delay"));
  press_keys(display_, window, {"shift+Print"});
  EXPECT_TRUE(wait_for_title(window, "rasterfill - REC"));
  // the triangle goes on filling, a line every 10 ms: recorded until the
  // window shows more of it than it did once recording
  const size_t recorded_from = shown_red_pixels(capture_window(display_, window));
  capture_when(window, [&](const Capture& c) { return shown_red_pixels(c) > recorded_from; });
  press_keys(display_, window, {"shift+Print"});
  const std::string path = file_written(program, "recorded the screen as ");
  ASSERT_FALSE(path.empty()) << "no recording; " << program.err();
  EXPECT_TRUE(wait_for_title(window, "rasterfill - recorded " + std::filesystem::path(path).filename().string()));
  Gif gif;
  std::string error;
  ASSERT_TRUE(read_gif(path, &gif, &error)) << error;
  EXPECT_EQ(gif.width, 640);
  // a frame for each picture that stayed its 40 ms, the last one always:
  // the triangle as it grew, each frame holding more of it than the last
  ASSERT_GE(gif.frames.size(), 2u);
  const Rgb kBlack{0, 0, 0}, kRed{0xAA, 0, 0};
  const auto red_in = [&](const GifFrame& frame) { return std::count(frame.screen.begin(), frame.screen.end(), kRed); };
  for (size_t i = 1; i < gif.frames.size(); ++i)
    EXPECT_GT(red_in(gif.frames[i]), red_in(gif.frames[i - 1])) << "frame " << i;
  // the badge, which said REC meanwhile, is in none of them: the corner
  // it covers stays the program's black
  const SDL_Rect badge = badge_place(badge_of("REC"), 1, gif.width);
  for (size_t i = 0; i < gif.frames.size(); ++i) {
    bool black = true;
    for (int y = badge.y; y < badge.y + badge.h; ++y)
      for (int x = badge.x; x < badge.x + badge.w; ++x) black = black && gif.frames[i].screen[y * gif.width + x] == kBlack;
    EXPECT_TRUE(black) << "frame " << i;
  }
  close_and_wait(program, window);
}

// The calls of a trace, their times cut off, up to its `prompts`-th
// prompt (writetext) and that prompt's time.
struct TracedScreens {
  std::vector<std::string> calls;
  std::vector<long> prompt_times;
};
TracedScreens screens_of(const std::vector<std::string>& trace, size_t prompts) {
  TracedScreens screens;
  for (const std::string& line : trace) {
    if (screens.prompt_times.size() == prompts) break;
    screens.calls.push_back(call_of(line));
    if (name_of(call_of(line)) == "writetext") screens.prompt_times.push_back(time_of(line));
  }
  return screens;
}

// --speed runs the program's clock faster than the wall's, and every delay
// still counts in full on it: at twenty times the speed the title says so,
// the program makes the very calls of a headless run, and each screen's
// prompt comes at the headless run's time or later (a wake-up that comes
// late moves the clock on). rasterfill's first two screens hold all its
// delays, 8.55 s. How fast the run goes by the wall is BM_window_speed's.
TEST_F(WindowTest, SpeedRunsTheProgramsClockFaster) {
  const size_t kScreens = 2;
  const TracedScreens expected = screens_of(headless_trace(folder_, "x"), kScreens);
  ASSERT_EQ(expected.prompt_times.size(), kScreens);

  // the script's key passes the first screen; the second waits at its prompt
  RunningProgram program = start("rasterfill", {"--speed", "20", "--keys", "x"});
  const WindowId window = window_of("rasterfill");
  EXPECT_TRUE(wait_for_title(window, "rasterfill - 20x"));
  const TracedScreens traced = screens_of(
      wait_for_trace([&](const auto& lines) { return count(lines, "writetext") >= kScreens; }, "the second prompt"),
      kScreens);
  EXPECT_EQ(traced.calls, expected.calls);
  ASSERT_EQ(traced.prompt_times.size(), kScreens);
  for (size_t screen = 0; screen < kScreens; ++screen)
    EXPECT_GE(traced.prompt_times[screen], expected.prompt_times[screen]) << "screen " << screen + 1;
  close_and_wait(program, window);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRun) {
  RunningProgram program = start("keycodes");
  const WindowId window = window_of("keycodes");
  ASSERT_TRUE(wait_for_call("outtextxy"));
  close_and_wait(program, window);
}

// Pause shows PAUSED on the badge in the window's top-right corner, over
// the picture's edge at 1x, and leaves every other pixel the program's;
// the title that desktops read says so too. Going on takes both away.
TEST_F(WindowTest, PauseShowsOnTheBadgeOverThePicturesCorner) {
  const IndexedImage expected = first_screen(folder_);
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("writetext"));
  press_keys(display_, window, {"Pause"});
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - 100x"));
  std::string first;
  EXPECT_EQ(differing_once_shown(window, expected, "PAUSED 100x", &first), 0) << first;

  press_keys(display_, window, {"Pause"});
  EXPECT_TRUE(wait_for_title(window, "rasterfill - 100x"));
  EXPECT_EQ(differing_once_shown(window, expected, "100x", &first), 0) << first;
  close_and_wait(program, window);
}

// A picture saved while held is the program's, without the badge; the
// title says where it went, and forgets it once the notice is old.
TEST_F(WindowTest, PrintScreenWhileHeldSavesThePictureWithoutTheBadge) {
  const IndexedImage expected = first_screen(folder_);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("writetext"));
  press_keys(display_, window, {"Pause"});
  ASSERT_TRUE(wait_for_title(window, "rasterfill - paused - 100x"));
  std::string first;
  ASSERT_EQ(differing_once_shown(window, expected, "PAUSED 100x", &first), 0) << first;
  press_keys(display_, window, {"Print"});
  const std::string path = file_written(program, "saved the screen as ");
  ASSERT_FALSE(path.empty()) << "no picture saved; " << program.err();
  IndexedImage saved;
  std::string error;
  ASSERT_TRUE(read_png(path, &saved, &error)) << error;
  EXPECT_EQ(saved.width, expected.width);
  EXPECT_EQ(saved.pixels, expected.pixels);
  EXPECT_TRUE(
      wait_for_title(window, "rasterfill - paused - 100x - saved " + std::filesystem::path(path).filename().string()));
  // the notice lasts three seconds
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - 100x"));
  close_and_wait(program, window);
}

// What is shown while held is where the program stands, and after a step
// where the step ended: the triangle's red pixels on the screen are
// exactly those of the lines in its trace. Four times as fast, a line
// every 2.5 ms, the last picture handed over before the hold may be
// several lines behind it. Pause may find the program in a delay or
// between two, and it is held at its next wait: once it stands there, the
// trace and the window agree.
TEST_F(WindowTest, TheHeldPictureIsTheProgramsState) {
  RunningProgram program = start("rasterfill", {"--speed", "4"});
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("delay"));
  press_keys(display_, window, {"Pause"});
  ASSERT_TRUE(wait_for_title(window, "rasterfill - paused - 4x"));
  size_t drawn = 0;
  const auto agree = [&](const Capture& shown) {
    return shown_red_pixels(shown) == (drawn = traced_red_pixels(trace_lines(trace_)));
  };
  EXPECT_EQ(shown_red_pixels(capture_when(window, agree)), drawn);
  const size_t held = drawn;

  press_keys(display_, window, {"Right"});
  EXPECT_EQ(shown_red_pixels(capture_when(window, [&](const Capture& c) { return agree(c) && drawn > held; })), drawn);
  EXPECT_GT(drawn, held);
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - 4x"));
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
  ASSERT_EQ(program.wait(kHangTimeout), 0) << program.err();
  EXPECT_THAT(trace_calls(trace_), ::testing::Contains("getch -> 113"));
  EXPECT_EQ(count(trace_lines(trace_), "getch"), 1u);
}

// The speed keys act on the program's clock as it runs, and its delays
// still count in full on it: the triangle sped up to 4x and back to 1x
// while it fills makes the very calls of a headless run, its clock never
// goes back, and its prompt comes at the 3.75 s of its delays or later.
// The pace by the wall at each speed is BM_window_speed_keys'.
TEST_F(WindowTest, SpeedKeysChangeTheProgramsPace) {
  const TracedScreens expected = screens_of(headless_trace(folder_, ""), 1);
  RunningProgram program = start("rasterfill");
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("delay"));
  press_keys(display_, window, {"ctrl+plus", "ctrl+plus"});
  ASSERT_TRUE(wait_for_title(window, "rasterfill - 4x"));
  press_keys(display_, window, {"ctrl+0"});
  ASSERT_TRUE(wait_for_title(window, "rasterfill"));
  const std::vector<std::string> lines =
      wait_for_trace([](const auto& lines) { return count(lines, "writetext") >= 1; }, "the prompt");
  const TracedScreens traced = screens_of(lines, 1);
  EXPECT_EQ(traced.calls, expected.calls);
  EXPECT_TRUE(times_never_go_back(lines));
  ASSERT_EQ(traced.prompt_times.size(), 1u);
  EXPECT_GE(traced.prompt_times[0], expected.prompt_times[0]);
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
  poll_until([&] { return (size = window_size(display_, window)) == kPicture; });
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
  poll_until([&] { return (size = window_size(display, window)) == want; });
  EXPECT_EQ(size, want);
  return size == want;
}

const Size kWithPanel{640 + kPanelWidth, 480};

// Whether the panel's header row is whole where the window shows it: its
// paper from the panel's left edge to its right but under its text, where
// the badge would cover it.
bool header_row_whole(const Capture& shown) {
  const Rgb kHeaderPaper{0xAA, 0xAA, 0xAA};
  const int kRowMiddle = kPanelRowHeight / 2, kTextEnd = 640 + 40 * kPanelGlyphWidth;
  if (shown.width != kWithPanel.width || shown.at(640, kRowMiddle) != kHeaderPaper) return false;
  for (int y = 0; y < kPanelRowHeight; ++y)
    for (int x = kTextEnd; x < shown.width; ++x)
      if (shown.at(x, y) != kHeaderPaper) return false;
  return true;
}

// Ctrl+S shows the panel beside the picture and again hides it: the window
// grows by the panel's width and shrinks back, the picture stays where it
// was at 1x, the badge stays at its top-right corner, clear of the panel,
// and the program never sees the key.
TEST_F(WindowTest, CtrlSShowsAndHidesTheSourcePanelBesideTheSamePicture) {
  const IndexedImage expected = first_screen(folder_);
  RunningProgram program = start("rasterfill", kFastClock);
  const WindowId window = window_of("rasterfill");
  std::string first;
  ASSERT_EQ(differing_once_shown(window, expected, "100x", &first), 0) << first;

  press_keys(display_, window, {"ctrl+s"});
  ASSERT_TRUE(wait_for_size(display_, window, kWithPanel));
  const Capture shown = capture_when(window, [&](const Capture& c) {
    return header_row_whole(c) && differing(picture_part(c), expected, "100x") == 0;
  });
  EXPECT_TRUE(header_row_whole(shown)) << "no panel beside the picture, or the badge over it";
  EXPECT_EQ(differing(picture_part(shown), expected, "100x", &first), 0) << first;
  EXPECT_EQ(minimum_size(display_, window), kWithPanel);

  press_keys(display_, window, {"ctrl+s"});
  ASSERT_TRUE(wait_for_size(display_, window, Size{640, 480}));
  EXPECT_EQ(differing_once_shown(window, expected, "100x", &first), 0) << first;
  EXPECT_EQ(count(trace_lines(trace_), "getch"), 0u);
  close_and_wait(program, window);
}

// --source-panel opens the window with the panel beside the picture, as
// Ctrl+S shows it.
TEST_F(WindowTest, SourcePanelOptionOpensTheWindowWithThePanel) {
  const IndexedImage expected = first_screen(folder_);
  std::vector<std::string> args = kFastClock;
  args.push_back("--source-panel");
  RunningProgram program = start("rasterfill", args);
  const WindowId window = window_of("rasterfill");
  EXPECT_EQ(window_size(display_, window), kWithPanel);
  const Capture shown = capture_when(window, [&](const Capture& c) {
    return header_row_whole(c) && differing(picture_part(c), expected, "100x") == 0;
  });
  EXPECT_TRUE(header_row_whole(shown));
  std::string first;
  EXPECT_EQ(differing(picture_part(shown), expected, "100x", &first), 0) << first;
  press_keys(display_, window, {"ctrl+s"});
  EXPECT_TRUE(wait_for_size(display_, window, Size{640, 480}));
  close_and_wait(program, window);
}

// rasterfill four times as fast, held by the window's keys at a point its
// trace fixes, however busy the machine: Pause at its first key wait,
// then a step and the key the wait takes ('x'), which run it into its
// 4-connected fill to the end of the fill's first delay; there the step
// ends, and it is held again at its next wait, the fill's second delay,
// two pixels set.
class WindowHeldTest : public WindowTest {
 protected:
  RunningProgram start_held_in_the_fill(std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--speed", "4"});
    RunningProgram program = start("rasterfill", args);
    window_ = window_of("rasterfill");
    EXPECT_TRUE(wait_for_call("writetext"));
    press_keys(display_, window_, {"Pause"});
    EXPECT_TRUE(wait_for_title(window_, "rasterfill - paused - 4x"));
    press_keys(display_, window_, {"Right"});
    EXPECT_TRUE(wait_for_title(window_, "rasterfill - stepping - 4x"));
    press_keys(display_, window_, {"x"});
    wait_for_fill_delays(2);
    EXPECT_TRUE(wait_for_title(window_, "rasterfill - paused - 4x"));
    return program;
  }

  // The calls of the fill, and of the screen it is on, so far: the trace
  // after the key wait that ends the first screen.
  static std::vector<std::string> fill_of(const std::vector<std::string>& trace) {
    const auto key_wait = first_call(trace, "getch");
    return {key_wait == trace.end() ? trace.end() : key_wait + 1, trace.end()};
  }

  // Waits until the trace shows the program at the fill's `delays`-th
  // delay, where a held program stands still; gives the fill's calls then.
  std::vector<std::string> wait_for_fill_delays(size_t delays) {
    return fill_of(wait_for_trace([&](const auto& lines) { return count(fill_of(lines), "delay") >= delays; },
                                  "the fill's delay " + std::to_string(delays)));
  }

  // One step, Right, with the program held in the fill: waited for until
  // it is held at the next delay; gives the fill's calls then.
  std::vector<std::string> step() {
    const size_t delays = count(fill_of(trace_lines(trace_)), "delay");
    press_keys(display_, window_, {"Right"});
    return wait_for_fill_delays(delays + 1);
  }

  // Waits for the moment of call `number`, made at `site`, to be shown in
  // the history: `picture` under the history's badge, the call's line
  // highlighted, and the status beginning with the call and its line.
  void expect_moment_of_call(const IndexedImage& picture, const SitedLine& site, uint64_t number);

  WindowId window_ = 0;
};

// Held, Right runs the program to the end of its current delay and holds
// it again at its next wait: the trace shows one more pixel and one more
// delay, both at the time the step ended, for the clock stands while held,
// however long. The step ends at the held delay's deadline, or where the
// delay began when that had already passed: the fill may have run late on
// its way to the hold, and its steps then catch up with its deadlines
// without moving the clock. Once a step has moved it, the program stands
// at a deadline, and every step from there moves it by exactly the fill's
// delay(1). Pause lets the program go on, its delays counted from there:
// the screen's prompt comes a delay a pixel later or after (a wake-up may
// come late), and the clock never went back. That the held time does not
// count on the clock at all is
// Controls.PauseHoldsTheClockAndGoingOnStartsItFromThere's, on a clock of
// its own.
TEST_F(WindowHeldTest, PauseHoldsTheClockAndRightStepsOneDelay) {
  RunningProgram program = start_held_in_the_fill();
  ASSERT_NE(window_, 0u);
  std::vector<std::string> fill = fill_of(trace_lines(trace_));
  // One step, checked; gives how far it moved the clock, in ms.
  const auto checked_step = [&]() -> long {
    const long held_at = time_of(fill.back());
    const size_t pixels = count(fill, "putpixel"), delays = count(fill, "delay");
    const std::vector<std::string> stepped = step();
    EXPECT_EQ(count(stepped, "putpixel"), pixels + 1);
    EXPECT_EQ(count(stepped, "delay"), delays + 1);
    if (stepped.size() < 2) return -1;
    const std::string &pixel = stepped[stepped.size() - 2], &delay = stepped.back();
    EXPECT_EQ(name_of(call_of(pixel)), "putpixel");
    EXPECT_EQ(time_of(delay), time_of(pixel)) << pixel << " then " << delay;
    fill = stepped;
    return time_of(pixel) - held_at;
  };
  // the session restarts a chain of deadlines that fell this far behind
  const int kCatchUpMs = 50;
  long moved = 0;
  for (int step = 0; step <= kCatchUpMs && moved == 0; ++step) {
    moved = checked_step();
    EXPECT_GE(moved, 0);
    EXPECT_LE(moved, 1);
  }
  ASSERT_EQ(moved, 1) << "no step moved the clock";
  const int kSteps = 3;
  for (int step = 1; step <= kSteps; ++step) EXPECT_EQ(checked_step(), 1) << "step " << step << " from a deadline";

  const long held_at = time_of(fill.back());
  const size_t delays_held = count(fill, "delay");
  press_keys(display_, window_, {"Pause"});
  EXPECT_TRUE(wait_for_title(window_, "rasterfill - 4x"));
  const std::vector<std::string> lines =
      wait_for_trace([](const auto& lines) { return count(lines, "writetext") >= 2; }, "the second screen's prompt");
  const std::vector<std::string> screen = fill_of(lines);
  const auto prompt = first_call(screen, "writetext");
  ASSERT_NE(prompt, screen.end());
  // the held delay and every one after it, a millisecond each
  const long delays_on = static_cast<long>(count(std::vector<std::string>(screen.begin(), prompt), "delay") - delays_held + 1);
  EXPECT_GE(time_of(*prompt), held_at + delays_on) << *prompt;
  EXPECT_TRUE(times_never_go_back(lines));
  close_and_wait(program, window_);
}

// The picture of a row of the panel, kPanelWidth x kPanelRowHeight, as the
// panel draws it.
std::vector<uint32_t> row_picture(const PanelRow& row) {
  ArgbImage panel = blank_panel(kPanelRowHeight);
  redraw_panel(panel, {}, {row});
  return panel.pixels;
}

// The picture of the panel's highlighted row for a call made at `site`
// ("rasterfill/rasterfill.cpp:111").
std::vector<uint32_t> highlighted_row(const SitedLine& site) {
  std::ifstream in(std::string(RASTERCLASS_SOURCE_DIR) + "/" + site.file, std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const PanelContent content{.place = {site.file, site.number}, .source = source};
  const std::vector<PanelRow> rows = panel_rows(content, 480 / kPanelRowHeight);
  const auto current = std::find_if(rows.begin(), rows.end(), [](const PanelRow& r) { return r.kind == PanelRowKind::Current; });
  EXPECT_NE(current, rows.end()) << site.file << ":" << site.number;
  return current == rows.end() ? std::vector<uint32_t>{} : row_picture(*current);
}

// Whether the panel beside the picture at 1x shows that row, or its first
// `columns` glyphs, in any of its rows (how many rows the source has
// depends on how many glosses there are).
bool shows_row(const Capture& shown, const std::vector<uint32_t>& row, int columns = kPanelColumns) {
  if (shown.width < kWithPanel.width || row.empty()) return false;
  const auto at = [&](int top) {
    for (int y = 0; y < kPanelRowHeight; ++y) {
      for (int x = 0; x < columns * kPanelGlyphWidth; ++x) {
        const uint32_t argb = row[y * kPanelWidth + x];
        if (shown.at(640 + x, top + y) != Rgb{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)}) return false;
      }
    }
    return true;
  };
  for (int top = 0; top + kPanelRowHeight <= shown.height; top += kPanelRowHeight)
    if (at(top)) return true;
  return false;
}

void WindowHeldTest::expect_moment_of_call(const IndexedImage& picture, const SitedLine& site, uint64_t number) {
  const std::string kBadge = "PAUSED HISTORY 4x";
  const std::vector<uint32_t> line = highlighted_row(site);
  const std::string said = "call " + std::to_string(number) + ", line " + std::to_string(site.number) + ": ";
  const std::vector<uint32_t> status = row_picture({PanelRowKind::Status, said});
  const int columns = static_cast<int>(said.size());
  const Capture there = capture_when(window_, [&](const Capture& c) {
    return differing(picture_part(c), picture, kBadge) == 0 && shows_row(c, line) && shows_row(c, status, columns);
  });
  std::string first;
  EXPECT_EQ(differing(picture_part(there), picture, kBadge, &first), 0) << first;
  EXPECT_TRUE(shows_row(there, line)) << "line " << site.number << " is not highlighted";
  EXPECT_TRUE(shows_row(there, status, columns)) << "the status does not begin " << said;
}

// The rows of the panel that list the calls, as the window shows them.
std::vector<Rgb> calls_shown(const Capture& shown) {
  std::vector<Rgb> pixels;
  const int kCallsTop = 480 - (kPanelCallRows + kPanelGlossRows + 1 + kPanelHelpRows) * kPanelRowHeight;
  for (int y = kCallsTop; y < kCallsTop + kPanelCallRows * kPanelRowHeight; ++y)
    for (int x = 640; x < shown.width; ++x) pixels.push_back(shown.at(x, y));
  return pixels;
}

// The panel shows the English of every text on the screen: at the seed
// fills' key wait, the title, both squares' names and the prompt.
TEST_F(WindowTest, ThePanelShowsEveryGlossOfTheScreen) {
  std::vector<std::string> args = kFastClock;
  args.insert(args.end(), {"--keys", "x", "--source-panel"});
  RunningProgram program = start("rasterfill", args);
  const WindowId window = window_of("rasterfill");
  wait_for_trace([](const auto& lines) { return count(lines, "writetext") >= 2; }, "the seed fills' prompt");
  const std::vector<std::string> kEnglish = {"We paint the rectangles", "4-connected", "8-connected", "Press a key"};
  const auto shows_all = [&](const Capture& c) {
    return std::all_of(kEnglish.begin(), kEnglish.end(), [&](const std::string& english) {
      return shows_row(c, row_picture({PanelRowKind::Gloss, english}));
    });
  };
  const Capture shown = capture_when(window, shows_all);
  for (const std::string& english : kEnglish)
    EXPECT_TRUE(shows_row(shown, row_picture({PanelRowKind::Gloss, english}))) << english;
  close_and_wait(program, window);
}

// Deep in polyfill's dialogue, its first prompts scrolled off the text
// screen, the panel shows the English of the prompt that waits for its
// answer, and not that of the first.
TEST_F(WindowTest, ThePanelFollowsADialogueAsItScrolls) {
  std::string keys = "5{Enter}";
  const int kAnswers = 19;  // of the five edges' twenty coordinates
  for (int i = 0; i < kAnswers; ++i) keys += "100{Enter}";
  RunningProgram program = start("polyfill", {"--keys", keys, "--source-panel"});
  const WindowId window = window_of("polyfill");
  wait_for_trace([](const auto& lines) { return count(lines, "writeline") >= 1 + kAnswers + 1; }, "the last prompt");
  const std::vector<uint32_t> last = row_picture({PanelRowKind::Gloss, "Enter coordinate y of edge 5"});
  const std::vector<uint32_t> first = row_picture({PanelRowKind::Gloss, "Enter the number of edges in the figure"});
  const Capture shown = capture_when(window, [&](const Capture& c) { return shows_row(c, last); });
  EXPECT_TRUE(shows_row(shown, last)) << "the waiting prompt's English is not shown";
  EXPECT_FALSE(shows_row(shown, first)) << "the English of a prompt scrolled off is still shown";
  close_and_wait(program, window);
}

// The source line of `file` holding `text`, the first after the one
// holding `after`.
SitedLine source_line(const std::string& file, const std::string& after, const std::string& text) {
  std::ifstream in(std::string(RASTERCLASS_SOURCE_DIR) + "/" + file);
  SitedLine found{"", file, 0};
  bool past = false;
  unsigned number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    past = past || line.find(after) != std::string::npos;
    if (past && line.find(text) != std::string::npos) return {line, file, number};
  }
  ADD_FAILURE() << file << " has no " << text << " after " << after;
  return found;
}

// While the program runs its picture changes under the pointer: a click
// on it only says, in the panel's status, to hold the program first.
TEST_F(WindowTest, AClickWhileRunningSaysToHoldTheProgramFirst) {
  std::vector<std::string> args = kFastClock;
  args.push_back("--source-panel");
  RunningProgram program = start("rasterfill", args);
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("writetext"));
  click_at(display_, window, 320, 240);
  const std::vector<uint32_t> said =
      row_picture({PanelRowKind::Status, "hold the program first (Pause) to see where a pixel came from"});
  EXPECT_TRUE(shows_row(capture_when(window, [&](const Capture& c) { return shows_row(c, said); }), said));
  EXPECT_EQ(window_title(display_, window), "rasterfill - 100x");
  close_and_wait(program, window);
}

// While the program waits for a key, the panel highlights the getch that
// waits (not the prompt written before it) and its latest call's row says
// the program waits there for a key.
TEST_F(WindowTest, ThePanelShowsTheCallTheProgramWaitsIn) {
  std::vector<std::string> args = kFastClock;
  args.push_back("--source-panel");
  RunningProgram program = start("rasterfill", args);
  const WindowId window = window_of("rasterfill");
  ASSERT_TRUE(wait_for_call("writetext"));
  const std::vector<uint32_t> getch = highlighted_row(source_line("rasterfill/rasterfill.cpp", "void WaitForKey(", "getch();"));
  const std::vector<uint32_t> waiting = row_picture({PanelRowKind::Waiting, "> waiting for a key: getch"});
  const Capture shown = capture_when(window, [&](const Capture& c) { return shows_row(c, getch) && shows_row(c, waiting); });
  EXPECT_TRUE(shows_row(shown, getch)) << "the getch that waits is not highlighted";
  EXPECT_TRUE(shows_row(shown, waiting)) << "no call is marked waiting";
  close_and_wait(program, window);
}

// With a history of 1 MB the pictures of rasterfill's first two screens
// overflow it by its figure's: the panel says from when the history
// holds them, and that older ones were let go.
TEST_F(WindowTest, ThePanelSaysWhatTheHistoryDropped) {
  std::vector<std::string> args = kFastClock;
  args.insert(args.end(), {"--keys", "xx", "--history-mb", "1", "--source-panel"});
  RunningProgram program = start("rasterfill", args);
  const WindowId window = window_of("rasterfill");
  wait_for_trace([](const auto& lines) { return count(lines, "writetext") >= 3; }, "the figure's prompt");
  const std::string kSaid = "history from ";
  const std::vector<uint32_t> note = row_picture({PanelRowKind::Note, kSaid});
  const int columns = static_cast<int>(kSaid.size());
  const Capture shown = capture_when(window, [&](const Capture& c) { return shows_row(c, note, columns); });
  EXPECT_TRUE(shows_row(shown, note, columns));
  close_and_wait(program, window);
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
  const std::vector<uint32_t> first = highlighted_row(sited_line(trace_lines(trace_)[held - 1]));
  std::vector<Capture> shown{capture_when(window, [&](const Capture& c) { return shows_row(c, first); })};
  const int kSteps = 4;
  for (int step = 0; step < kSteps; ++step) {
    press_keys(display_, window, {"Down"});
    const std::vector<Rgb> before = calls_shown(shown.back());
    shown.push_back(capture_when(window, [&](const Capture& c) { return calls_shown(c) != before; }));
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

// rasterfill's screen as a headless run leaves it at its `calls`-th call
// named `name` of its first two screens: the run is ended by a time limit
// at the time of that call, before the wait after it, and its last
// snapshot is the screen at its end.
IndexedImage after_calls(const std::string& folder, const std::string& name, size_t calls) {
  long at = -1;
  size_t made = 0;
  for (const std::string& line : headless_trace(folder, "x"))
    if (name_of(call_of(line)) == name && ++made == calls) {
      at = time_of(line);
      break;
    }
  EXPECT_GE(at, 0);
  const std::string shots = folder + "/after-" + std::to_string(calls) + "-" + name;
  run_program("rasterfill", {"--headless", "--keys", "xxx", "--time-limit", std::to_string(at), "--snapshot-dir", shots});
  std::vector<std::string> snapshots;
  for (const auto& entry : std::filesystem::directory_iterator(shots)) snapshots.push_back(entry.path().string());
  std::sort(snapshots.begin(), snapshots.end());
  IndexedImage picture;
  std::string error;
  if (snapshots.empty()) {
    ADD_FAILURE() << "the headless run left no snapshot in " << shots;
    return picture;
  }
  EXPECT_TRUE(read_png(snapshots.back(), &picture, &error)) << error;
  return picture;
}

// The screen once the seed fill has set `pixels` pixels.
IndexedImage after_pixels(const std::string& folder, size_t pixels) { return after_calls(folder, "putpixel", pixels); }

// Held, Left steps back through the pictures the program showed: three
// back is the screen as it stood three pixels of the fill before, exactly
// as a headless run of the same script has it there; End is the live
// picture again.
TEST_F(WindowHeldTest, LeftStepsBackToAnEarlierPictureExactlyAndEndReturns) {
  RunningProgram program = start_held_in_the_fill();
  const WindowId window = window_;
  ASSERT_NE(window, 0u);
  const size_t kBack = 3;
  // two steps more, so that three pictures back is still in the fill
  step();
  step();
  const size_t held = count(trace_lines(trace_), "putpixel");
  ASSERT_GT(held, kBack);
  std::string first;
  press_keys(display_, window, std::vector<std::string>(kBack, "Left"));
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - history - 4x"));
  EXPECT_EQ(differing_once_shown(window, after_pixels(folder_, held - kBack), "PAUSED HISTORY 4x", &first), 0) << first;

  press_keys(display_, window, {"End"});
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - 4x"));
  EXPECT_EQ(differing_once_shown(window, after_pixels(folder_, held), "PAUSED 4x", &first), 0) << first;
  // the program went nowhere meanwhile
  EXPECT_EQ(count(trace_lines(trace_), "putpixel"), held);
  close_and_wait(program, window);
}

// Held, with the panel shown, a call's number typed and Enter go to the
// moment of that call, the panel showing what is typed meanwhile: the
// fill's third delay shows the screen as its three pixels left it, its
// line highlighted and the status naming the call and the line. A program
// time typed and `s` go to the moment then: halfway between two delays of
// the triangle, the screen as it stood at the first of them.
TEST_F(WindowHeldTest, ATypedCallNumberOrTimeGoesToItsMoment) {
  RunningProgram program = start_held_in_the_fill({"--source-panel", "--trace-sites"});
  const WindowId window = window_;
  ASSERT_NE(window, 0u);
  // two steps more: held at the fill's fourth delay, past its third
  step();
  step();
  const std::vector<std::string> lines = trace_lines(trace_);
  const auto shows_picture = [&](const Capture& c, const IndexedImage& expected) {
    return differing(picture_part(c), expected, "PAUSED HISTORY 4x") == 0;
  };

  const size_t fill_from = lines.size() - fill_of(lines).size();
  size_t delays = 0, call = 0;
  for (size_t i = fill_from; i < lines.size() && call == 0; ++i)
    if (name_of(call_of(lines[i])) == "delay" && ++delays == 3) call = i + 1;
  ASSERT_NE(call, 0u) << "the fill has not made three delays";
  const SitedLine site = sited_line(lines[call - 1]);
  const std::string number = std::to_string(call);
  std::vector<std::string> digits;
  for (const char digit : number) digits.push_back(std::string(1, digit));
  press_keys(display_, window, digits);
  const std::vector<uint32_t> typed = row_picture({PanelRowKind::Status, "go to: " + number + "_    Enter: that call, s: that time"});
  EXPECT_TRUE(shows_row(capture_when(window, [&](const Capture& c) { return shows_row(c, typed); }), typed));
  press_keys(display_, window, {"Return"});
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - history - 4x"));
  expect_moment_of_call(after_pixels(folder_, 3), site, call);

  // A time between a delay of the first screen, from the 20th on, and the
  // next: a program that fell behind the clock on a loaded machine makes
  // its next delays at once, so the gap is read from the trace. Its times
  // are whole milliseconds cut short: two apart, the middle lies between.
  const size_t kFirstDelay = 20;
  const long kLeastGapMs = 2;
  std::vector<long> delay_times;
  for (size_t i = 0; i < fill_from; ++i)
    if (name_of(call_of(lines[i])) == "delay") delay_times.push_back(time_of(lines[i]));
  size_t delay = kFirstDelay;
  while (delay < delay_times.size() && delay_times[delay] - delay_times[delay - 1] < kLeastGapMs) ++delay;
  ASSERT_LT(delay, delay_times.size()) << "no two delays of the first screen apart in time";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.4f", (delay_times[delay - 1] + delay_times[delay]) / 2.0 / 1000.0);
  std::vector<std::string> keys;
  for (const char c : std::string(seconds)) keys.push_back(c == '.' ? "period" : std::string(1, c));
  keys.push_back("s");
  press_keys(display_, window, keys);
  const IndexedImage then = after_calls(folder_, "delay", delay);
  EXPECT_TRUE(shows_picture(capture_when(window, [&](const Capture& c) { return shows_picture(c, then); }), then))
      << "not the screen at " << seconds << " s";
  close_and_wait(program, window);
}

// Held, with the panel shown, a click on a pixel that the 4-connected fill
// set shows where it came from: the pixel, its colour and the putpixel
// that set it, numbered as the trace numbers it. Enter then goes to that
// call's moment: the screen as it stood after that pixel, the putpixel's
// line highlighted and the status naming the call.
TEST_F(WindowHeldTest, AClickShowsWhereAPixelCameFromAndEnterGoesThere) {
  RunningProgram program = start_held_in_the_fill({"--source-panel", "--trace-sites"});
  const WindowId window = window_;
  ASSERT_NE(window, 0u);
  const std::vector<std::string> lines = trace_lines(trace_);
  const size_t fill_from = lines.size() - fill_of(lines).size();
  const auto first_pixel = std::find_if(lines.begin() + static_cast<ptrdiff_t>(fill_from), lines.end(),
                                        [](const std::string& line) { return name_of(call_of(line)) == "putpixel"; });
  ASSERT_NE(first_pixel, lines.end());
  const SitedLine site = sited_line(*first_pixel);
  int x = 0, y = 0, colour = 0;
  ASSERT_EQ(std::sscanf(call_of(site.line).c_str(), "putpixel %d %d %d", &x, &y, &colour), 3) << site.line;
  const uint64_t number = static_cast<uint64_t>(first_pixel - lines.begin()) + 1;

  // at 1x the picture's pixels are the window's
  click_at(display_, window, x, y);
  const PixelOrigin origin{.x = x, .y = y, .colour = colour, .call_number = number, .call = call_of(site.line),
                           .site = site.file + ":" + std::to_string(site.number)};
  const std::string said = to_cp866(origin_rows(origin).front());
  const std::vector<uint32_t> shown_origin = row_picture({PanelRowKind::Origin, said});
  const int columns = static_cast<int>(said.size());
  EXPECT_TRUE(shows_row(capture_when(window, [&](const Capture& c) { return shows_row(c, shown_origin, columns); }),
                        shown_origin, columns))
      << "the panel does not show " << origin_rows(origin).front();

  press_keys(display_, window, {"Return"});
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - history - 4x"));
  expect_moment_of_call(after_pixels(folder_, 1), site, number);
  // the program went nowhere meanwhile
  EXPECT_EQ(count(trace_lines(trace_), "putpixel"), count(lines, "putpixel"));
  close_and_wait(program, window);
}

// Up walks a pixel's own history newest first: on the triangle's screen,
// gone to by its key wait's number, the pixel that ends both halves' runs
// of row 150 names the yellow run and offers the red one before it; Up
// goes to the red run's moment, its line named in the status.
TEST_F(WindowHeldTest, UpWalksAPixelsOwnHistoryNewestFirst) {
  RunningProgram program = start_held_in_the_fill({"--source-panel", "--trace-sites"});
  const WindowId window = window_;
  ASSERT_NE(window, 0u);
  const std::vector<std::string> lines = trace_lines(trace_);
  // the number of the last call before the key wait that is `call`
  const auto number_of = [&](const std::string& call) -> uint64_t {
    const auto key_wait = first_call(lines, "getch");
    for (auto line = key_wait; line != lines.begin(); --line)
      if (call_of(sited_line(*(line - 1)).line) == call) return static_cast<uint64_t>(line - lines.begin());
    return 0;
  };
  const uint64_t key_wait = static_cast<uint64_t>(first_call(lines, "getch") - lines.begin()) + 1;
  const uint64_t yellow = number_of("line 260 150 228 150"), red = number_of("line 228 150 184 150");
  ASSERT_NE(yellow, 0u);
  ASSERT_NE(red, 0u);
  std::vector<std::string> keys;
  for (const char digit : std::to_string(key_wait)) keys.push_back(std::string(1, digit));
  keys.push_back("Return");
  press_keys(display_, window, keys);
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - history - 4x"));

  const auto keys_row = [](const std::string& text) { return row_picture({PanelRowKind::Origin, text}); };
  const auto shown_once = [&](const std::vector<uint32_t>& row, int columns = kPanelColumns) {
    return shows_row(capture_when(window, [&](const Capture& c) { return shows_row(c, row, columns); }), row, columns);
  };
  click_at(display_, window, 228, 150);
  EXPECT_TRUE(shown_once(keys_row("Enter: to call " + grouped(yellow) + "   Up: the one before, " + grouped(red) +
                                  "   Esc: put away")))
      << "the origin does not name call " << yellow << " and the one before, " << red;

  press_keys(display_, window, {"Up"});
  const std::string moment = "call " + std::to_string(red) + ", line " +
                             std::to_string(sited_line(lines[red - 1]).number) + ": ";
  EXPECT_TRUE(shown_once(row_picture({PanelRowKind::Status, moment}), static_cast<int>(moment.size())))
      << "the status does not begin " << moment;
  const std::string offered = "Enter: to call " + grouped(red) + "   Up: ";
  EXPECT_TRUE(shown_once(keys_row(offered), static_cast<int>(offered.size())));
  close_and_wait(program, window);
}

// Held, Page Up moves back a tenth of the pictures kept at a time, so
// that eleven of them reach the oldest, as Home does, from anywhere; Page
// Down as many come back to the live picture. (Where a single one lands is
// Window/PageKeys', in-process.)
TEST_F(WindowHeldTest, PageUpAndPageDownMoveThroughTheWholeHistory) {
  RunningProgram program = start_held_in_the_fill();
  const WindowId window = window_;
  ASSERT_NE(window, 0u);
  const size_t held = count(trace_lines(trace_), "putpixel");
  const IndexedImage live = after_pixels(folder_, held);
  std::string first;
  ASSERT_EQ(differing_once_shown(window, live, "PAUSED 4x", &first), 0) << first;
  const Capture live_shown = capture_window(display_, window);
  press_keys(display_, window, {"Home"});
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - history - 4x"));
  const Capture oldest = capture_when(window, [&](const Capture& c) { return c.pixels != live_shown.pixels; });
  press_keys(display_, window, {"End"});
  ASSERT_EQ(differing_once_shown(window, live, "PAUSED 4x", &first), 0) << first;

  const size_t kPages = 11;
  press_keys(display_, window, std::vector<std::string>(kPages, "Prior"));
  EXPECT_EQ(capture_when(window, [&](const Capture& c) { return c.pixels == oldest.pixels; }).pixels, oldest.pixels);
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - history - 4x"));
  press_keys(display_, window, std::vector<std::string>(kPages, "Next"));
  EXPECT_TRUE(wait_for_title(window, "rasterfill - paused - 4x"));
  EXPECT_EQ(differing_once_shown(window, live, "PAUSED 4x", &first), 0) << first;
  // the program went nowhere meanwhile
  EXPECT_EQ(count(trace_lines(trace_), "putpixel"), held);
  close_and_wait(program, window);
}

}  // namespace
}  // namespace rc::test
