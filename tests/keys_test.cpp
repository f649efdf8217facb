// Keys: the bounded key queue, the key-script grammar, and when a
// headless run presses script keys on the program's virtual clock.
#include "keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console.h"
#include "support/case_names.h"
#include "support/session_fixture.h"

namespace rc {

// Names a script key in failure messages.
void PrintTo(const ScriptKey& k, std::ostream* out) {
  *out << "{code " << int(k.key.code) << " scan " << int(k.key.scan) << " wait " << k.wait_ms << "}";
}

namespace test {
namespace {

using ::testing::HasSubstr;

// --- the queue ---

TEST(KeyQueueTest, TwoCodeKeyGivesZeroThenScanCodeAndStaysWaitingBetween) {
  KeyQueue queue;
  queue.push(extended_key(scan::F1));
  queue.push(Key{'a'});
  EXPECT_EQ(queue.take_code(), 0);
  EXPECT_TRUE(queue.has_code());
  EXPECT_EQ(queue.take_code(), scan::F1);
  EXPECT_EQ(queue.take_code(), 'a');
  EXPECT_FALSE(queue.has_code());
}

// Line input takes whole keys; one whose first code a getch already took
// must not leave its second code behind for the next key.
TEST(KeyQueueTest, TakingAHalfTakenKeyWholeForgetsItsSecondCode) {
  KeyQueue queue;
  queue.push(extended_key(scan::Up));
  queue.push(extended_key(scan::Down));
  EXPECT_EQ(queue.take_code(), 0);
  EXPECT_EQ(queue.take_key(), extended_key(scan::Up));
  EXPECT_EQ(queue.take_code(), 0);
  EXPECT_EQ(queue.take_code(), scan::Down);
}

TEST(KeyQueueTest, HoldsFifteenKeysAndRefusesTheSixteenth) {
  KeyQueue queue;
  for (size_t i = 0; i < KeyQueue::kCapacity; ++i) EXPECT_TRUE(queue.push(Key{uint8_t('a' + i)}));
  EXPECT_FALSE(queue.push(Key{'z'}));
  // a taken key makes room again, and the refused key is not there
  EXPECT_EQ(queue.take_code(), 'a');
  EXPECT_TRUE(queue.push(Key{'!'}));
  for (size_t i = 1; i < KeyQueue::kCapacity; ++i) queue.take_code();
  EXPECT_EQ(queue.take_code(), '!');
}

// --- the script grammar ---

struct ScriptCase {
  const char* name;
  const char* script;
  std::vector<ScriptKey> keys;
};

// Names a case by its script in failure messages.
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << '"' << c.script << '"'; }

// A key that types `code`, and one that gives 0 and then `scan_code`.
ScriptKey typed(uint8_t code, unsigned wait_ms = 0) { return {Key{code}, wait_ms}; }
ScriptKey extended(uint8_t scan_code) { return {extended_key(scan_code), 0}; }

class KeyScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(KeyScriptTest, Parses) { EXPECT_EQ(parse_key_script(GetParam().script, "--keys"), GetParam().keys); }

INSTANTIATE_TEST_SUITE_P(
    Grammar, KeyScriptTest,
    ::testing::Values(
        ScriptCase{"Characters", "a1 ", {typed('a'), typed('1'), typed(' ')}},
        // Cyrillic letters type their CP866 codes
        ScriptCase{"CyrillicLetters", "Жя", {typed(0x86), typed(0xEF)}},
        ScriptCase{"NamedKeys", "{Enter}{Esc}{Tab}{Backspace}{Space}{{}",
                   {typed(kKeyEnter), typed(kKeyEsc), typed(kKeyTab), typed(kKeyBackspace), typed(kKeySpace),
                    typed('{'), typed('}')}},
        // keys that give 0 first, with their scan codes
        ScriptCase{"FunctionKeys", "{F1}{F10}{F11}{F12}", {extended(59), extended(68), extended(133), extended(134)}},
        ScriptCase{"CursorAndEditingKeys", "{Up}{Down}{Left}{Right}{Home}{End}{PgUp}{PgDn}{Ins}{Del}",
                   {extended(72), extended(80), extended(75), extended(77), extended(71), extended(79),
                    extended(73), extended(81), extended(82), extended(83)}},
        // names are not case-sensitive
        ScriptCase{"NamesInAnyCase", "{enter}{f2}", {typed(kKeyEnter), extended(60)}},
        // a wait belongs to the next key, and waits in a row add up
        ScriptCase{"Waits", "a{wait 250}b{wait 100}{wait 50}c", {typed('a'), typed('b', 250), typed('c', 150)}},
        // ... to at most the longest wait, instead of wrapping round to a short one
        ScriptCase{"WaitsAddUpToTheLongest", "{wait 4294967295}{wait 2}x", {typed('x', 4294967295u)}},
        // line ends only lay the script out
        ScriptCase{"LineEnds", "a\nb\r\nc\n", {typed('a'), typed('b'), typed('c')}}),
    CaseName{});

struct BadScriptCase {
  const char* name;
  const char* script;
  const char* message;  // a part of the error's message
};

// Names a case by its script in failure messages.
void PrintTo(const BadScriptCase& c, std::ostream* out) { *out << '"' << c.script << '"'; }

class BadKeyScriptTest : public ::testing::TestWithParam<BadScriptCase> {};

TEST_P(BadKeyScriptTest, ThrowsNamingThePlace) {
  try {
    parse_key_script(GetParam().script, "keys.txt");
    ADD_FAILURE() << "no error";
  } catch (const KeyScriptError& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(Grammar, BadKeyScriptTest,
                         ::testing::Values(BadScriptCase{"UnknownName", "ab{Foo}",
                                                         "keys.txt, line 1, column 3: unknown key name {Foo}"},
                                           BadScriptCase{"UnknownFunctionKey", "x\nЖ{F13}",
                                                         "line 2, column 2: unknown key name {F13}"},
                                           BadScriptCase{"WaitWithoutItsTime", "{wait}x",
                                                         "line 1, column 1: unknown key name {wait}"},
                                           BadScriptCase{"UnclosedBrace", "a\n\nbc{Enter",
                                                         "line 3, column 3: '{' without a closing '}'"},
                                           // a name does not run on over a line end
                                           BadScriptCase{"NameOverALineEnd", "{Enter\n}",
                                                         "line 1, column 1: '{' without a closing '}'"}),
                         CaseName{});

// --- timing on the virtual clock ---

// Keeps the platform's messages on standard error out of the test log,
// and lets a test read them.
class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override { ::testing::internal::CaptureStderr(); }
  void TearDown() override { err(); }
  // What was written to standard error so far; ends the capture.
  const std::string& err() {
    if (!captured_) err_ = ::testing::internal::GetCapturedStderr();
    captured_ = true;
    return err_;
  }

 private:
  bool captured_ = false;
  std::string err_;
};

TEST_F(TimingTest, FirstKeyIsThereAtTimeZero) {
  HeadlessRun run("x");
  EXPECT_EQ(run.run([&] {
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'x');
  }),
            0);
  EXPECT_EQ(run.session().now(), 0);
}

TEST_F(TimingTest, WaitingGetchReturnsWhenTheWaitHasPassed) {
  HeadlessRun run("{wait 500}x");
  EXPECT_EQ(run.run([&] { EXPECT_EQ(getch(), 'x'); }), 0);
  EXPECT_EQ(run.session().now(), 500);
}

// With "a{wait 300}b": the program waits `before_ms`, takes 'a', waits
// `between_ms` and takes 'b'. The wait counts from when 'a' was taken,
// not from the start of the script.
struct TakenCase {
  const char* name;
  unsigned before_ms, between_ms;
  double b_taken_at;
};

// Names a case by what the program does.
void PrintTo(const TakenCase& c, std::ostream* out) {
  *out << "delay " << c.before_ms << ", a, delay " << c.between_ms << ", b";
}

class WaitAfterTakenTest : public TimingTest, public ::testing::WithParamInterface<TakenCase> {};

TEST_P(WaitAfterTakenTest, NextKeyIsDueThatLongAfterThePreviousWasTaken) {
  HeadlessRun run("a{wait 300}b");
  double a_taken_at = -1, b_taken_at = -1;
  EXPECT_EQ(run.run([&] {
    delay(GetParam().before_ms);
    EXPECT_EQ(getch(), 'a');
    a_taken_at = run.session().now();
    delay(GetParam().between_ms);
    EXPECT_EQ(getch(), 'b');
    b_taken_at = run.session().now();
  }),
            0);
  EXPECT_EQ(a_taken_at, GetParam().before_ms);
  EXPECT_EQ(b_taken_at, GetParam().b_taken_at);
}

INSTANTIATE_TEST_SUITE_P(Script, WaitAfterTakenTest,
                         ::testing::Values(TakenCase{"TakenEarly", 0, 100, 300},  // getch waits the rest
                                           // 'b' has been waiting since 300
                                           TakenCase{"TakenLate", 0, 1000, 1000},
                                           TakenCase{"FirstTakenLate", 1000, 0, 1300}),
                         CaseName{});

TEST_F(TimingTest, KbhitTurnsTrueWhenTheWaitHasPassedAndLeavesTheKey) {
  HeadlessRun run("{wait 250}x");
  std::vector<double> polled_at;
  EXPECT_EQ(run.run([&] {
    while (!kbhit()) {
      polled_at.push_back(run.session().now());
      delay(100);
    }
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'x');
    EXPECT_FALSE(kbhit());
  }),
            0);
  EXPECT_EQ(polled_at, (std::vector<double>{0, 100, 200}));
  EXPECT_EQ(run.session().now(), 300);
}

TEST_F(TimingTest, TwoCodeKeySatisfiesTwoGetchCalls) {
  HeadlessRun run("{F1}x");
  std::vector<int> codes;
  EXPECT_EQ(run.run([&] {
    codes.push_back(getch());
    EXPECT_TRUE(kbhit());
    codes.push_back(getch());
    codes.push_back(getch());
  }),
            0);
  EXPECT_EQ(codes, (std::vector<int>{0, scan::F1, 'x'}));
}

TEST_F(TimingTest, GetchWithNoKeyLeftEndsTheRun) {
  HeadlessRun run("a");
  EXPECT_EQ(run.run([] {
    getch();
    delay(40);
    getch();
  }),
            kExitNoKeysLeft);
  EXPECT_THAT(err(), HasSubstr("waits for a key at 40 ms"));
}

// A program that goes on past a 500 ms limit, and its keys.
struct LimitCase {
  const char* name;
  const char* keys;
  void (*body)();
};

// Names a case by its script in failure messages.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << '"' << c.keys << '"'; }

class TimeLimitTest : public TimingTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(TimeLimitTest, EndsTheRunAtTheLimit) {
  Options options;
  options.time_limit_ms = 500;
  HeadlessRun run(GetParam().keys, options);
  EXPECT_EQ(run.run(GetParam().body), kExitTimeLimit);
  EXPECT_EQ(run.session().now(), 500);
  EXPECT_THAT(err(), HasSubstr("time limit of 500 ms"));
}

INSTANTIATE_TEST_SUITE_P(Run, TimeLimitTest,
                         ::testing::Values(LimitCase{"InADelay", "", [] { delay(1000); }},
                                           LimitCase{"WaitingForAKey", "{wait 1000}x", [] { getch(); }}),
                         CaseName{});

// A key wait shorter than the margin by which delays catch up on lateness
// is still a pause: the delay after it is whole.
TEST_F(TimingTest, DelayAfterAKeyWaitCountsFromTheKey) {
  HeadlessRun run("{wait 40}x");
  EXPECT_EQ(run.run([] {
    getch();
    delay(10);
  }),
            0);
  EXPECT_EQ(run.session().now(), 50);
}

TEST_F(TimingTest, AThousandOneMillisecondDelaysTakeExactlyOneSecond) {
  HeadlessRun run;
  EXPECT_EQ(run.run([] {
    for (int i = 0; i < 1000; ++i) delay(1);
  }),
            0);
  EXPECT_EQ(run.session().now(), 1000);
}

}  // namespace
}  // namespace test
}  // namespace rc
