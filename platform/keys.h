// Keys as the PC's keyboard delivered them: a character code, or 0 and a
// scan code for function, cursor and editing keys. The queue is bounded
// like the PC's keyboard buffer; key scripts press keys on the program's
// clock in headless runs and tests.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

// One key press: `code` is the character, or 0 with `scan` the key's scan code.
struct Key {
  uint8_t code = 0;
  uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

// Character codes of the keys that type control characters.
constexpr uint8_t kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEsc = 27, kKeySpace = 32;

// Scan codes of the keys that give 0 first.
namespace scan {
constexpr uint8_t F1 = 59, F10 = 68, F11 = 133, F12 = 134;
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
                  Ins = 82, Del = 83;
}  // namespace scan

inline Key extended_key(uint8_t scan_code) { return Key{0, scan_code}; }

// The key that types a Unicode character: CP866 codes for Cyrillic letters,
// Enter for a line end; none for characters the keyboard cannot type.
std::optional<Key> key_for_char(char32_t c);

// Waiting keys, at most kCapacity of them; a key that gives two codes
// stays at the head until its second code is taken.
class KeyQueue {
 public:
  static constexpr size_t kCapacity = 15;  // the PC's buffer kept 15 keys

  // False when the queue is full and the key is dropped.
  bool push(Key key);
  // True while a code is waiting.
  bool has_code() const { return !keys_.empty(); }
  // True while another key fits.
  bool has_room() const { return keys_.size() < kCapacity; }
  // Takes the next code: a character, or 0 and then the scan code.
  int take_code();
  // Takes the next whole key, both codes of an extended one.
  Key take_key();

 private:
  std::deque<Key> keys_;
  bool second_code_due_ = false;
};

// A key of a script, pressed `wait_ms` of program time after the program
// has taken every earlier key.
struct ScriptKey {
  Key key;
  unsigned wait_ms = 0;
  bool operator==(const ScriptKey&) const = default;
};

// A script that cannot be read; what() names the place.
class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a key script: characters type themselves, {Name} names a key
// ({Enter} {Esc} {Tab} {Backspace} {Space} {F1}..{F12} {Up} {Down} {Left}
// {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del}), {{ is a brace and
// {wait N} delays the next key by N ms; line ends are ignored. `source`
// names the script in error messages.
std::vector<ScriptKey> parse_key_script(std::string_view text, const std::string& source);

}  // namespace rc
