// The teaching controls that the window and the page share, in-process on
// a clock of the test's own: pause, step, speed, the inbox of typed keys,
// closing; and the one limit of 15 waiting keys that typed keys meet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "backends/controls.h"
#include "console.h"
#include "program.h"
#include "session/session.h"
#include "support/case_names.h"
#include "support/test_controls.h"

namespace rc::test {
namespace {

using std::chrono::milliseconds;

struct SpeedCase {
  const char* name;
  double speed;
  double real_ms, program_ms;
};

void PrintTo(const SpeedCase& c, std::ostream* out) {
  *out << c.speed << "x, " << c.real_ms << " ms of real time";
}

class Speed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(Speed, ScalesTheProgramsClock) {
  TestControls controls(GetParam().speed);
  controls.start();
  controls.advance(GetParam().real_ms);
  EXPECT_DOUBLE_EQ(controls.now(), GetParam().program_ms);
}

INSTANTIATE_TEST_SUITE_P(Controls, Speed,
                         ::testing::Values(SpeedCase{"Normal", 1, 100, 100}, SpeedCase{"Fourfold", 4, 100, 400},
                                           SpeedCase{"AQuarter", 0.25, 100, 25}, SpeedCase{"Fastest", 16, 50, 800}),
                         CaseName{});

struct SpeedStepCase {
  const char* name;
  double from;
  bool faster;
  double to;
};

void PrintTo(const SpeedStepCase& c, std::ostream* out) {
  *out << (c.faster ? "faster" : "slower") << " from " << c.from << "x";
}

class SpeedStep : public ::testing::TestWithParam<SpeedStepCase> {};

TEST_P(SpeedStep, GoesToTheNextStepThatWay) {
  EXPECT_DOUBLE_EQ(next_speed(GetParam().from, GetParam().faster), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Controls, SpeedStep,
                         ::testing::Values(SpeedStepCase{"FasterFrom1x", 1, true, 2},
                                           SpeedStepCase{"SlowerFrom1x", 1, false, 0.5},
                                           SpeedStepCase{"FasterFrom8x", 8, true, 16},
                                           SpeedStepCase{"SlowerFromAHalf", 0.5, false, 0.25},
                                           // the ends of the steps stay
                                           SpeedStepCase{"FasterFromTheFastest", 16, true, 16},
                                           SpeedStepCase{"SlowerFromTheSlowest", 0.25, false, 0.25},
                                           // from a --speed between steps, or beyond them, to the nearest that way
                                           SpeedStepCase{"FasterFromBetweenSteps", 3, true, 4},
                                           SpeedStepCase{"SlowerFromBetweenSteps", 3, false, 2},
                                           SpeedStepCase{"SlowerFromAboveTheSteps", 100, false, 16},
                                           SpeedStepCase{"FasterFromAboveTheSteps", 100, true, 100},
                                           SpeedStepCase{"FasterFromBelowTheSteps", 0.01, true, 0.25},
                                           SpeedStepCase{"SlowerFromBelowTheSteps", 0.01, false, 0.01}),
                         CaseName{});

TEST(Controls, ANewSpeedGoesOnFromTheTimeReached) {
  TestControls controls;
  controls.start();
  controls.advance(100);
  controls.set_speed(4);
  controls.advance(10);
  EXPECT_DOUBLE_EQ(controls.now(), 140);
}

TEST(Controls, PauseHoldsTheClockAndGoingOnStartsItFromThere) {
  TestControls controls;
  controls.start();
  controls.advance(50);
  controls.toggle_pause();
  controls.advance(1000);
  EXPECT_TRUE(controls.paused());
  EXPECT_DOUBLE_EQ(controls.now(), 50);
  controls.toggle_pause();
  controls.advance(10);
  EXPECT_DOUBLE_EQ(controls.now(), 60);
}

TEST(Controls, AWaitEndsAtItsDeadline) {
  TestControls controls(2);
  controls.start();
  EXPECT_EQ(controls.wait(30, true), WaitEnd::Deadline);
  EXPECT_DOUBLE_EQ(controls.now(), 30);
}

// Held, a wait sleeps; a step lets it end at its deadline, exactly, and
// holds the program there again.
TEST(Controls, AStepEndsTheCurrentWaitAndHoldsAgain) {
  TestControls controls;
  controls.start();
  controls.pause(true);
  controls.meanwhile = [&] { controls.step(); };
  EXPECT_EQ(controls.wait(100, true), WaitEnd::Deadline);
  EXPECT_TRUE(controls.paused());
  EXPECT_EQ(controls.holds, 1);
  controls.advance(500);
  EXPECT_DOUBLE_EQ(controls.now(), 100);
}

// A step into a wait whose deadline had passed when it began (the program
// ran late, or was held on its way there) ends it where the clock stands:
// the program's clock never runs back past a time it has read.
TEST(Controls, AStepIntoALateWaitEndsItWhereTheClockStands) {
  TestControls controls;
  controls.start();
  controls.advance(50);
  controls.pause(true);
  controls.meanwhile = [&] { controls.step(); };
  EXPECT_EQ(controls.wait(30, true), WaitEnd::Deadline);
  EXPECT_TRUE(controls.paused());
  EXPECT_DOUBLE_EQ(controls.now(), 50);
}

// The first time a wait finds the program held it shows the picture, before
// it sleeps: at a hold, and again where a step ended.
TEST(Controls, AWaitThatFindsTheProgramHeldShowsItsPictureFirst) {
  TestControls controls;
  controls.start();
  int shown = 0;
  controls.show_when_held([&] { ++shown; });
  EXPECT_EQ(controls.wait(10, true), WaitEnd::Deadline);
  EXPECT_EQ(shown, 0);
  controls.pause(true);
  controls.meanwhile = [&] {
    EXPECT_EQ(shown, 1);
    controls.step();
  };
  EXPECT_EQ(controls.wait(100, true), WaitEnd::Deadline);
  controls.meanwhile = [&] {
    EXPECT_EQ(shown, 2);
    controls.pause(false);
  };
  EXPECT_EQ(controls.wait(200, true), WaitEnd::Deadline);
  EXPECT_EQ(shown, 2);
}

// A step a call lets the next call pass (a wait under way ends at its
// deadline first) and holds before the call after it, its picture shown
// and the clock stopped; another step a call from there lets exactly that
// call pass.
TEST(Controls, AStepACallHoldsOnceTheNextCallHasDoneItsWork) {
  TestControls controls;
  controls.start();
  int shown = 0;
  controls.show_when_held([&] { ++shown; });
  controls.pause(true);
  controls.meanwhile = [&] { controls.step_call(); };
  EXPECT_EQ(controls.wait(100, true), WaitEnd::Deadline);
  EXPECT_FALSE(controls.paused());
  controls.before_call();  // the step's call
  EXPECT_EQ(controls.holds, 0);
  controls.meanwhile = [&] {
    EXPECT_TRUE(controls.paused());
    EXPECT_DOUBLE_EQ(controls.now(), 100);
    controls.advance(500);
    controls.step_call();
  };
  controls.before_call();  // held here, then let go to make this very call
  EXPECT_EQ(controls.holds, 1);
  EXPECT_EQ(shown, 2);
  EXPECT_DOUBLE_EQ(controls.now(), 100);
  controls.meanwhile = [&] { controls.pause(false); };
  controls.before_call();
  EXPECT_EQ(controls.holds, 2);
  // let go by Pause: the calls run on
  controls.before_call();
  EXPECT_EQ(controls.holds, 2);
}

TEST(Controls, ClosingEndsAProgramHeldBetweenCalls) {
  TestControls controls;
  controls.start();
  controls.step_call();
  controls.before_call();
  controls.meanwhile = [&] { controls.close(); };
  EXPECT_THROW(controls.before_call(), ProgramEnd);
}

TEST(Controls, PausingForgetsAStepUnderWay) {
  TestControls controls;
  controls.start();
  controls.step();
  controls.pause(true);
  controls.pause(false);
  EXPECT_EQ(controls.wait(10, true), WaitEnd::Deadline);
  EXPECT_FALSE(controls.paused());
  controls.step_call();
  controls.pause(true);
  controls.pause(false);
  controls.before_call();
  controls.before_call();
  EXPECT_FALSE(controls.paused());
}

// The inbox only carries keys to the program's next wait; it keeps all of
// them, and none reaches the program while it is held.
TEST(Controls, TypedKeysWaitInTheInboxAndNoneIsTakenWhileHeld) {
  TestControls controls;
  controls.start();
  controls.pause(true);
  controls.give(Key{'a'});
  Key key;
  EXPECT_FALSE(controls.next_key(key));
  controls.pause(false);
  for (int i = 0; i < 19; ++i) controls.give(Key{'b'});
  ASSERT_EQ(controls.wait(kForever, true), WaitEnd::Key);
  int keys = 0;
  while (controls.next_key(key)) ++keys;
  EXPECT_EQ(keys, 20);
}

TEST(Controls, ClosingEndsTheProgramAtItsWaitHeldOrNot) {
  for (const bool held : {false, true}) {
    TestControls controls;
    controls.start();
    controls.pause(held);
    controls.close();
    try {
      controls.wait(kForever, true);
      ADD_FAILURE() << "the wait went on" << (held ? " while held" : "");
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.code, kExitInterrupted);
    }
  }
}

// Twenty keys typed while the program is busy reach its wait at once; the
// keyboard buffer keeps fifteen, as the PC's did, and the rest are dropped
// and told about, once each.
TEST(Controls, KeysBeyondTheBufferAreDroppedOnce) {
  auto device = std::make_unique<TestControls>();
  TestControls& controls = *device;
  Options options;
  options.program = "test";
  Session session(options, *device);
  set_session(&session);
  controls.start();
  for (int i = 0; i < 20; ++i) controls.give(Key{static_cast<uint8_t>('a' + i)});
  std::vector<int> codes;
  for (int i = 0; i < 15; ++i) codes.push_back(getch());
  EXPECT_EQ(controls.dropped, 5);
  EXPECT_EQ(codes.front(), 'a');
  EXPECT_EQ(codes.back(), 'a' + 14);
  EXPECT_FALSE(kbhit());
  set_session(nullptr);
}

// Input that a terminal or a pipe holds is not typed at a keyboard: what
// the buffer has no room for waits there, and a dialogue piped in whole
// loses nothing.
class StreamDevice final : public Device {
 public:
  explicit StreamDevice(int keys) {
    for (int i = 0; i < keys; ++i) keys_.push_back(Key{static_cast<uint8_t>('a' + i)});
  }
  bool has_display() const override { return false; }
  bool echoes_console() const override { return false; }
  bool has_keyboard() const override { return !keys_.empty(); }
  bool holds_unread_keys() const override { return true; }
  double now() override { return clock_; }
  WaitEnd wait(double until, bool keys_wanted) override {
    if (keys_wanted && !keys_.empty()) return WaitEnd::Key;
    if (until != kForever) clock_ = std::max(clock_, until);
    return WaitEnd::Deadline;
  }
  bool next_key(Key& key) override {
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    return true;
  }
  void key_dropped() override { ++dropped; }
  int dropped = 0;

 private:
  std::deque<Key> keys_;
  double clock_ = 0;
};

TEST(Controls, KeysAStreamHoldsWaitThereInsteadOfBeingDropped) {
  auto device = std::make_unique<StreamDevice>(20);
  StreamDevice& stream = *device;
  Options options;
  options.program = "test";
  Session session(options, *device);
  set_session(&session);
  // a delay with the buffer full waits for its deadline, not for keys
  delay(5);
  delay(5);
  std::vector<int> codes;
  for (int i = 0; i < 20; ++i) codes.push_back(getch());
  EXPECT_EQ(stream.dropped, 0);
  EXPECT_EQ(codes.back(), 'a' + 19);
  EXPECT_EQ(session.ms(), 10);
  set_session(nullptr);
}

}  // namespace
}  // namespace rc::test
