// What the window makes of the desktop's keys, in-process: the teaching
// controls' keys and where Page Up and Page Down go in the history, every
// key that types no text and every kind of text, through the same mapping
// the window uses, without a display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "backends/window/keymap.h"
#include "backends/window/teaching_keys.h"
#include "support/case_names.h"

namespace rc {
// GoogleTest finds this by the argument's namespace, so it has to stand in rc beside Key and not
// in rc::test. The casts print both codes as numbers, so a failure for F1 shows {0, 59} and no
// unprintable character.
void PrintTo(const Key& key, std::ostream* out) { *out << "{" << int(key.code) << ", " << int(key.scan) << "}"; }
// A scoped enum does not convert to a number by itself, hence the cast. A failure shows the
// enumerator's value, to be looked up in the enum's declaration.
void PrintTo(const TeachingKey& key, std::ostream* out) { *out << "TeachingKey " << static_cast<int>(key); }
}  // namespace rc

namespace rc::test {
namespace {

// The key event's symbol of a case of the tables below, each of which
// names its key by its symbol, its scan code and its modifiers.
template <typename Case>
SDL_Keysym keysym_of(const Case& c) {
  // The braces zero the members that no case sets, so the mapping never reads an indeterminate
  // value.
  SDL_Keysym keysym{};
  // Symbol and scan code are set apart from each other, so a case can pair them as a foreign
  // layout does: 0x0444 on the key of A, for instance.
  keysym.sym = c.sym;
  keysym.scancode = c.scancode;
  keysym.mod = c.mod;
  return keysym;
}

// One key press and what key_of must make of it. A key with a character code is written with that
// alone, as Key{13}; an extended key has code 0 and its scan code second, as Key{0, 59}.
struct KeyDownCase {
  const char* name;
  SDL_Keycode sym;
  SDL_Scancode scancode;
  Uint16 mod;
  // Empty when the key-down itself must give nothing, either because the character arrives as text
  // or because the key has no code at all.
  std::optional<Key> key;
};
// Gives a failing case its name in GoogleTest's output, in place of a dump of the struct's bytes.
void PrintTo(const KeyDownCase& c, std::ostream* out) { *out << c.name; }

// Ctrl with a letter gives the letter's place in the alphabet, 1 for A and 26 for Z, with either
// Ctrl key. F1 to F10 run from 59 to 68, but F11 and F12 go on at 133 and 134, so one formula over
// all twelve would fail here.
const KeyDownCase kKeyDowns[] = {
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, Key{13}},
    {"KeypadEnter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, Key{13}},
    {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, Key{27}},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, Key{8}},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, Key{9}},
    {"CtrlA", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, Key{1}},
    {"CtrlZ", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, Key{26}},
    // under a Russian layout the key of A gives another letter, and Ctrl+A is still 1
    {"CtrlAUnderAnotherLayout", 0x0444, SDL_SCANCODE_A, KMOD_LCTRL, Key{1}},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, Key{0, 59}},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, Key{0, 68}},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, Key{0, 133}},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, Key{0, 134}},
    {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, Key{0, 72}},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, Key{0, 80}},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, Key{0, 75}},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, Key{0, 77}},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, Key{0, 71}},
    {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, Key{0, 79}},
    {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, Key{0, 73}},
    {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, Key{0, 81}},
    {"Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, Key{0, 82}},
    {"Del", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, Key{0, 83}},
    // printable keys come as text, and keys the PC had not give nothing
    {"LetterAlone", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, std::nullopt},
    {"ShiftedLetter", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, std::nullopt},
    {"F13", SDLK_F13, SDL_SCANCODE_F13, KMOD_NONE, std::nullopt},
    {"ShiftAlone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, std::nullopt},
};

class KeyDown : public ::testing::TestWithParam<KeyDownCase> {};

TEST_P(KeyDown, GivesThePcsCodes) {
  const KeyDownCase& c = GetParam();
  const SDL_Keysym keysym = keysym_of(c);
  // Both sides are optionals: an empty expectation is met only by an empty result, and even a Key
  // of zeros would fail it.
  EXPECT_EQ(key_of(keysym), c.key);
}

// A TEST_P body runs only for the values given here, so a row added to the table becomes a test
// with no further change.
INSTANTIATE_TEST_SUITE_P(Window, KeyDown, ::testing::ValuesIn(kKeyDowns), CaseName{});

// A key press, the state it comes in, and the control it must work; empty when the key is not a
// control's in that state.
struct TeachingCase {
  const char* name;
  SDL_Keycode sym;
  SDL_Scancode scancode;
  Uint16 mod;
  // Passed on as teaching_key_of's second argument. It decides who owns the plain keys: Right is
  // Step when it is true and stays the program's when it is false.
  bool held;
  std::optional<TeachingKey> teaching;
};
void PrintTo(const TeachingCase& c, std::ostream* out) { *out << c.name; }

// Neither symbol nor scan code is enough alone. Ctrl+S under another layout is known only by its
// scan code, while Ctrl+Plus sits on the right bracket's scan code and is known only by its
// symbol. The Ctrl, Alt and Print Screen rows need no held program, and Up or Ctrl+A get no
// control even with one.
const TeachingCase kTeachingKeys[] = {
    {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_NONE, false, TeachingKey::Pause},
    {"PauseWhileHeld", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_NONE, true, TeachingKey::Pause},
    {"RightWhileHeld", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, true, TeachingKey::Step},
    {"DownWhileHeld", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, true, TeachingKey::StepCall},
    {"LeftWhileHeld", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, true, TeachingKey::Back},
    {"HomeWhileHeld", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, true, TeachingKey::Oldest},
    {"EndWhileHeld", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, true, TeachingKey::Live},
    {"PageUpWhileHeld", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, true, TeachingKey::TenthBack},
    {"PageDownWhileHeld", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, true, TeachingKey::TenthForward},
    {"CtrlS", SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL, false, TeachingKey::SourcePanel},
    {"CtrlSWhileHeld", SDLK_s, SDL_SCANCODE_S, KMOD_RCTRL, true, TeachingKey::SourcePanel},
    // under a Russian layout the key of S gives another letter, and is still the panel's
    {"CtrlSUnderAnotherLayout", 0x044B, SDL_SCANCODE_S, KMOD_LCTRL, false, TeachingKey::SourcePanel},
    {"PrintScreen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, false, TeachingKey::SavePicture},
    {"ShiftPrintScreen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, KMOD_LSHIFT, false, TeachingKey::Record},
    {"AltEnter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, false, TeachingKey::FullScreen},
    {"AltKeypadEnter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT, false, TeachingKey::FullScreen},
    {"CtrlMinus", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LCTRL, false, TeachingKey::Slower},
    {"CtrlKeypadMinus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KMOD_RCTRL, false, TeachingKey::Slower},
    {"CtrlEquals", SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LCTRL, false, TeachingKey::Faster},
    // Shift and = typing plus, or a key of plus's own
    {"CtrlShiftEquals", SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LCTRL | KMOD_LSHIFT, false, TeachingKey::Faster},
    {"CtrlPlus", SDLK_PLUS, SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL, false, TeachingKey::Faster},
    {"CtrlKeypadPlus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_LCTRL, false, TeachingKey::Faster},
    {"Ctrl0", SDLK_0, SDL_SCANCODE_0, KMOD_LCTRL, false, TeachingKey::NormalSpeed},
    // with Num Lock off the keypad's 0 is Insert, and still Ctrl+0
    {"CtrlKeypad0", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_LCTRL, false, TeachingKey::NormalSpeed},
    {"CtrlKeypadInsert", SDLK_INSERT, SDL_SCANCODE_KP_0, KMOD_LCTRL, false, TeachingKey::NormalSpeed},
    // the program's own keys
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, false, std::nullopt},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, false, std::nullopt},
    {"PageUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, false, std::nullopt},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, false, std::nullopt},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, false, std::nullopt},
    {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, false, std::nullopt},
    {"SAlone", SDLK_s, SDL_SCANCODE_S, KMOD_NONE, false, std::nullopt},
    {"UpWhileHeld", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, true, std::nullopt},
    {"Minus", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, false, std::nullopt},
    {"KeypadPlus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, false, std::nullopt},
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, false, std::nullopt},
    {"CtrlA", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, true, std::nullopt},
};

class Teaching : public ::testing::TestWithParam<TeachingCase> {};

TEST_P(Teaching, KeysWorkTheirControls) {
  const TeachingCase& c = GetParam();
  const SDL_Keysym keysym = keysym_of(c);
  // The same key is tried in both states by separate rows: Left gives Back with held true, and an
  // empty result with held false.
  EXPECT_EQ(teaching_key_of(keysym, c.held), c.teaching);
}

INSTANTIATE_TEST_SUITE_P(Window, Teaching, ::testing::ValuesIn(kTeachingKeys), CaseName{});

// Held, a key lets the program go on, unless it only modifies the next.
TEST(Window, ModifiersAloneAreNoKeys) {
  // Only the scan code changes in the loops below. Symbol and modifiers stay zero, so is_modifier
  // has to decide by the scan code to pass.
  SDL_Keysym keysym{};
  for (const SDL_Scancode modifier : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LALT, SDL_SCANCODE_RGUI,
                                      SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR}) {
    keysym.scancode = modifier;
    // One test covers the whole list, so the message names the key that failed; EXPECT lets the
    // remaining keys be tried too.
    EXPECT_TRUE(is_modifier(keysym)) << SDL_GetScancodeName(modifier);
  }
  for (const SDL_Scancode key : {SDL_SCANCODE_A, SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN, SDL_SCANCODE_F1}) {
    keysym.scancode = key;
    EXPECT_FALSE(is_modifier(keysym)) << SDL_GetScancodeName(key);
  }
}

// A place in the history, a direction, and the place a page key must lead to.
struct TenthCase {
  const char* name;
  // end is one past the newest picture: with first 0 and end 100 the newest is 99. shown is the
  // picture the move starts from.
  HistorySpan span;
  bool back;
  size_t to;
};
void PrintTo(const TenthCase& c, std::ostream* out) { *out << c.name; }

// The step is a tenth of end - first, and the result stays between first and end - 1. With 100
// kept, 99 goes back to 89, and 95 forward stops at 99 instead of 105. From 45 with first at 40,
// back stops at 40, not 35. Seven pictures give a tenth below one, so the step is raised to 1 and
// 6 goes to 5.
const TenthCase kTenths[] = {
    {"BackFromTheNewest", {.first = 0, .end = 100, .shown = 99}, true, 89},
    {"ForwardToTheNewest", {.first = 0, .end = 100, .shown = 89}, false, 99},
    {"BackNoFurtherThanTheOldest", {.first = 0, .end = 100, .shown = 5}, true, 0},
    {"ForwardNoFurtherThanTheNewest", {.first = 0, .end = 100, .shown = 95}, false, 99},
    // the oldest pictures dropped: a tenth of those kept
    {"BackInWhatIsKept", {.first = 40, .end = 140, .shown = 139}, true, 129},
    {"BackNoFurtherThanTheOldestKept", {.first = 40, .end = 140, .shown = 45}, true, 40},
    {"OneAtLeastInAShortHistory", {.first = 0, .end = 7, .shown = 6}, true, 5},
};

class PageKeys : public ::testing::TestWithParam<TenthCase> {};

TEST_P(PageKeys, MoveATenthOfTheHistory) { EXPECT_EQ(tenth_away(GetParam().span, GetParam().back), GetParam().to); }

INSTANTIATE_TEST_SUITE_P(Window, PageKeys, ::testing::ValuesIn(kTenths), CaseName{});

// A key press and the character it puts into the entry of a moment; empty when the key is not one
// the entry uses.
struct MomentKeyCase {
  const char* name;
  SDL_Keycode sym;
  SDL_Scancode scancode;
  Uint16 mod;
  std::optional<char> typed;
};
void PrintTo(const MomentKeyCase& c, std::ostream* out) { *out << c.name; }

// Digits go by position: symbol 0x26 on the key of 1 still types 1, and so does the keypad's 1
// when its symbol is End. Enter, Backspace and Esc become the control characters that MomentEntry
// edits by. Ctrl or Alt takes a key out of the entry, which leaves Ctrl+S, Ctrl+0 and Alt+Enter to
// teaching_key_of.
const MomentKeyCase kMomentKeys[] = {
    {"Digit", SDLK_7, SDL_SCANCODE_7, KMOD_NONE, '7'},
    {"Zero", SDLK_0, SDL_SCANCODE_0, KMOD_NONE, '0'},
    // a layout whose number row types other characters unshifted
    {"DigitByPosition", 0x26, SDL_SCANCODE_1, KMOD_NONE, '1'},
    {"KeypadDigitWithoutNumLock", SDLK_END, SDL_SCANCODE_KP_1, KMOD_NONE, '1'},
    {"KeypadNine", SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NONE, '9'},
    {"KeypadZero", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, '0'},
    {"Point", SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_NONE, '.'},
    {"KeypadPoint", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, '.'},
    {"S", SDLK_s, SDL_SCANCODE_S, KMOD_NONE, 's'},
    {"SUnderAnotherLayout", 0x044B, SDL_SCANCODE_S, KMOD_NONE, 's'},
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, '\r'},
    {"KeypadEnter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, '\r'},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, '\b'},
    {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, '\x1b'},
    {"Letter", SDLK_x, SDL_SCANCODE_X, KMOD_NONE, std::nullopt},
    {"CtrlS", SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL, std::nullopt},
    {"Ctrl0", SDLK_0, SDL_SCANCODE_0, KMOD_RCTRL, std::nullopt},
    {"AltEnter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, std::nullopt},
};

class MomentKeys : public ::testing::TestWithParam<MomentKeyCase> {};

TEST_P(MomentKeys, TypeIntoTheEntry) {
  const MomentKeyCase& c = GetParam();
  const SDL_Keysym keysym = keysym_of(c);
  EXPECT_EQ(moment_key_of(keysym), c.typed);
}

INSTANTIATE_TEST_SUITE_P(Window, MomentKeys, ::testing::ValuesIn(kMomentKeys), CaseName{});

// A run of keys typed into one entry, with all that must come of it: the finished targets, the
// unfinished text and the count of refused keys.
struct EntryCase {
  const char* name;
  std::string keys;                     // as moment_key_of gives them
  std::vector<std::string> targets;     // the moments gone to, in order
  std::string left;                     // typed and not yet ended
  size_t not_taken;                     // keys left to do what they did
};
void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

// Enter ends an entry and is not part of the target, while s ends it and stays, as in 12.5s. In
// 214, Backspace, 3 the 4 is taken back and 213 remains. After 3 and Enter the entry is empty
// again, so a second Enter is refused and counted. The literal after \x1b is split because a hex
// escape would otherwise swallow the 7 as another digit.
const EntryCase kEntries[] = {
    {"CallNumber", "2113\r", {"2113"}, "", 0},
    {"ProgramTime", "12.5s", {"12.5s"}, "", 0},
    {"TimeFromAPoint", ".5s", {".5s"}, "", 0},
    {"StillTyping", "21", {}, "21", 0},
    {"BackspaceTakesBack", "214\b3\r", {"213"}, "", 0},
    {"EscClears", "21\x1b" "7\r", {"7"}, "", 0},
    {"TwoInARow", "3\r4s", {"3", "4s"}, "", 0},
    // with nothing typed, the keys that end or edit are not the entry's
    {"NothingTyped", "\rs\b\x1b", {}, "", 4},
    {"AfterAnEnd", "3\r\r", {"3"}, "", 1},
};

class Entry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Entry, EndsInTheMomentTyped) {
  const EntryCase& c = GetParam();
  // One entry takes all the keys of a case, since what a key does depends on those typed before
  // it; each case starts with an empty one.
  MomentEntry entry;
  std::vector<std::string> targets;
  size_t not_taken = 0;
  for (const char key : c.keys) {
    const MomentEntry::Typed typed = entry.type(key);
    // A refused key is counted apart from a missing target: a digit in the middle of an entry has
    // no target either, yet it is taken.
    if (!typed.taken) ++not_taken;
    if (typed.target) targets.push_back(*typed.target);
  }
  EXPECT_EQ(targets, c.targets);
  // What was typed since the last end or Esc: 21 in StillTyping, nothing once an entry has ended.
  EXPECT_EQ(entry.text(), c.left);
  EXPECT_EQ(not_taken, c.not_taken);
}

INSTANTIATE_TEST_SUITE_P(Window, Entry, ::testing::ValuesIn(kEntries), CaseName{});

// A piece of typed text in UTF-8 and the keys it must become, in order; an empty list when it
// types none.
struct TextCase {
  const char* name;
  const char* utf8;
  std::vector<Key> keys;
};
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

// The counterpart of kKeyDowns: a plain letter gives nothing there and its key here, and Tab the
// reverse, so neither is typed twice. Characters are counted, not bytes: the Cyrillic letter in
// the mixed text takes two bytes in UTF-8 but gives the single key 0xA1. The euro sign has no
// CP866 code and is dropped without a substitute.
const TextCase kTexts[] = {
    {"Letter", "a", {Key{'a'}}},
    {"Brace", "{", {Key{'{'}}},
    {"CyrillicLetterIsItsCp866Code", "ж", {Key{0xA6}}},
    {"SeveralCharactersAtOnce", "aб1", {Key{'a'}, Key{0xA1}, Key{'1'}}},
    // a control character's key came as a key-down already
    {"ControlCharacterLeftOut", "\t", {}},
    {"CharacterNoKeyTypesLeftOut", "€", {}},
};

class TextInput : public ::testing::TestWithParam<TextCase> {};

// Comparing whole vectors checks number and order together, so a surplus key for a dropped
// character would fail as well.
TEST_P(TextInput, TypesItsCharactersCp866Codes) { EXPECT_EQ(keys_of_text(GetParam().utf8), GetParam().keys); }

INSTANTIATE_TEST_SUITE_P(Window, TextInput, ::testing::ValuesIn(kTexts), CaseName{});

}  // namespace
}  // namespace rc::test
