/*
 * Turns characters and script text into Key values, and hands queued keys out either code by code
 * or whole. parse_key_script walks its text once, trying a doubled brace, a braced key name, a
 * braced wait and then a plain character through key_for_char; it returns a list and touches no
 * KeyQueue. The queue's two ways of taking share second_code_due_, and both need a waiting key, so
 * has_code() comes first.
 */
#include "keys.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <utility>

#include "cp866.h"

namespace rc {

std::optional<Key> key_for_char(char32_t c) {
  if (c == '\n' || c == '\r') return Key{kKeyEnter};
  auto code = cp866_from_unicode(c);
  if (!code) return std::nullopt;
  return Key{*code};
}

bool KeyQueue::push(Key key) {
  if (keys_.size() == kCapacity) return false;
  keys_.push_back(key);
  return true;
}

// For Up, {0, 72}, the first call returns 0 and leaves the key queued, so has_code() stays true;
// the second returns 72 and removes it.
int KeyQueue::take_code() {
  Key head = keys_.front();
  if (head.code == 0 && !second_code_due_) {
    second_code_due_ = true;
    return 0;
  }
  second_code_due_ = false;
  keys_.pop_front();
  return head.code == 0 ? head.scan : head.code;
}

Key KeyQueue::take_key() {
  Key head = keys_.front();
  keys_.pop_front();
  // Clears the mark of a half-taken key too; otherwise the next extended key would give its scan
  // code without the 0 before it.
  second_code_due_ = false;
  return head;
}

namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

const NamedKey kNamedKeys[] = {
    {"Enter", Key{kKeyEnter}}, {"Esc", Key{kKeyEsc}}, {"Tab", Key{kKeyTab}},
    {"Backspace", Key{kKeyBackspace}}, {"Space", Key{kKeySpace}},
    {"Up", extended_key(scan::Up)}, {"Down", extended_key(scan::Down)},
    {"Left", extended_key(scan::Left)}, {"Right", extended_key(scan::Right)},
    {"Home", extended_key(scan::Home)}, {"End", extended_key(scan::End)},
    {"PgUp", extended_key(scan::PgUp)}, {"PgDn", extended_key(scan::PgDn)},
    {"Ins", extended_key(scan::Ins)}, {"Del", extended_key(scan::Del)},
    {"F11", extended_key(scan::F11)}, {"F12", extended_key(scan::F12)},
};

// Names of different length differ, as both ends are given. The casts keep bytes above 127 from
// reaching tolower as negative numbers, which it does not accept.
bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

std::optional<Key> named_key(std::string_view name) {
  for (const auto& named : kNamedKeys) {
    if (same_name(name, named.name)) return named.key;
  }
  // F1 to F10 have consecutive scan codes
  const int kFunctionKeys = scan::F10 - scan::F1 + 1;
  // {F10} gives 59 + 10 - 1 = 68. F11 and F12 were found in the table, F13 is out of range, and
  // F1x fails because the digits must reach the name's end.
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    if (error == std::errc() && end == name.data() + name.size() && n >= 1 && n <= kFunctionKeys)
      return extended_key(static_cast<uint8_t>(scan::F1 + n - 1));
  }
  return std::nullopt;
}

// "{wait N}" with N a whole number of milliseconds
std::optional<unsigned> wait_time(std::string_view name) {
  const std::string_view kWait = "wait ";
  if (name.size() <= kWait.size() || !same_name(name.substr(0, kWait.size()), kWait)) return std::nullopt;
  std::string_view digits = name.substr(kWait.size());
  unsigned ms = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
  // A number too large for unsigned is refused here, so the parser reports it as an unknown key
  // name.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return ms;
}

}  // namespace

std::vector<ScriptKey> parse_key_script(std::string_view text, const std::string& source) {
  std::vector<ScriptKey> keys;
  // Goes to the next key pressed and is then 0 again; a wait with no key after it is lost.
  unsigned pending_wait = 0;
  int line = 1, column = 1;
  auto place = [&] { return source + ", line " + std::to_string(line) + ", column " + std::to_string(column); };
  auto press = [&](Key key) {
    keys.push_back({key, pending_wait});
    pending_wait = 0;
  };
  for (size_t pos = 0; pos < text.size();) {
    if (text[pos] == '\n') {
      ++pos, ++line, column = 1;
      continue;
    }
    if (text[pos] == '\r') {
      ++pos;
      continue;
    }
    if (text.substr(pos, 2) == "{{") {
      press(Key{'{'});
      pos += 2, column += 2;
      continue;
    }
    if (text[pos] == '{') {
      size_t close = text.find('}', pos);
      // Without a newline ahead this is npos, the largest value, so only a newline inside the
      // braces comes before close.
      size_t newline = text.find('\n', pos);
      if (close == std::string_view::npos || newline < close)
        throw KeyScriptError("key script " + place() + ": '{' without a closing '}' (write {{ for a brace)");
      std::string_view name = text.substr(pos + 1, close - pos - 1);
      if (auto key = named_key(name)) press(*key);
      // waits in a row add up to at most the longest wait, never round to a short one
      else if (auto ms = wait_time(name))
        pending_wait += std::min(*ms, std::numeric_limits<unsigned>::max() - pending_wait);
      else throw KeyScriptError("key script " + place() + ": unknown key name {" + std::string(name) + "}");
      column += static_cast<int>(close + 1 - pos);
      pos = close + 1;
      continue;
    }
    const size_t start = pos;
    char32_t c = next_utf8(text, pos);
    auto key = key_for_char(c);
    if (!key) {
      throw KeyScriptError("key script " + place() + ": no key types '" + std::string(text.substr(start, pos - start)) +
                           "'");
    }
    press(*key);
    ++column;
  }
  return keys;
}

}  // namespace rc
