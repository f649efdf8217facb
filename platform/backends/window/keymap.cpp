/*
 * Sorts key-downs by what they are for: a teaching control, an entry in the panel, or a key for
 * the program. The functions keep no state and do not call on each other's precedence, so the
 * caller has to ask teaching_key_of() before key_of(): Ctrl+S, Alt+Enter and the cursor keys have
 * an answer in both. Symbols follow the keyboard layout, scan codes the key's place.
 */
#include "backends/window/keymap.h"

#include "cp866.h"

namespace rc {

// Programs never read Ctrl with minus, plus, 0 or S, on the PC or here; the
// keypad's keys are known by position, since what they type follows Num Lock.
std::optional<TeachingKey> teaching_key_of(const SDL_Keysym& keysym, bool held) {
  // Minus and plus go by symbol because layouts put them on different keys; 0 goes by place, since
  // some layouts type it only with Shift.
  if (keysym.mod & KMOD_CTRL) {
    if (keysym.sym == SDLK_MINUS || keysym.scancode == SDL_SCANCODE_KP_MINUS) return TeachingKey::Slower;
    if (keysym.sym == SDLK_EQUALS || keysym.sym == SDLK_PLUS || keysym.scancode == SDL_SCANCODE_KP_PLUS)
      return TeachingKey::Faster;
    if (keysym.scancode == SDL_SCANCODE_0 || keysym.scancode == SDL_SCANCODE_KP_0) return TeachingKey::NormalSpeed;
  }
  if ((keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) && (keysym.mod & KMOD_ALT))
    return TeachingKey::FullScreen;
  if (keysym.sym == SDLK_PRINTSCREEN) return (keysym.mod & KMOD_SHIFT) ? TeachingKey::Record : TeachingKey::SavePicture;
  if (keysym.sym == SDLK_PAUSE) return TeachingKey::Pause;
  // by position, as Ctrl+letter is; "S" for the source
  if ((keysym.mod & KMOD_CTRL) && keysym.scancode == SDL_SCANCODE_S) return TeachingKey::SourcePanel;
  // The keys above work whether or not the program is held; those below are left to the program
  // while it runs.
  if (!held) return std::nullopt;
  switch (keysym.sym) {
    case SDLK_RIGHT: return TeachingKey::Step;
    case SDLK_DOWN: return TeachingKey::StepCall;
    case SDLK_LEFT: return TeachingKey::Back;
    case SDLK_HOME: return TeachingKey::Oldest;
    case SDLK_END: return TeachingKey::Live;
    case SDLK_PAGEUP: return TeachingKey::TenthBack;
    case SDLK_PAGEDOWN: return TeachingKey::TenthForward;
    default: return std::nullopt;
  }
}

std::optional<char> moment_key_of(const SDL_Keysym& keysym) {
  if (keysym.mod & (KMOD_CTRL | KMOD_ALT)) return std::nullopt;
  // digits by position, whatever the layout or Num Lock makes their keys type
  for (const SDL_Scancode one : {SDL_SCANCODE_1, SDL_SCANCODE_KP_1}) {
    // Relies on SDL numbering the keys 1 to 9 in a row. Keypad 7 is out of range from the main 1,
    // then 6 from the keypad's 1, giving '7'. In both rows 0 comes after 9, at a distance of 9, so
    // it is tested apart.
    const int digit = keysym.scancode - one;
    if (digit >= 0 && digit < 9) return static_cast<char>('1' + digit);
  }
  if (keysym.scancode == SDL_SCANCODE_0 || keysym.scancode == SDL_SCANCODE_KP_0) return '0';
  if (keysym.sym == SDLK_PERIOD || keysym.scancode == SDL_SCANCODE_KP_PERIOD) return '.';
  if (keysym.scancode == SDL_SCANCODE_S) return 's';
  switch (keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return '\r';
    case SDLK_BACKSPACE: return '\b';
    case SDLK_ESCAPE: return '\x1b';
    default: return std::nullopt;
  }
}

// Goes by place, so a layout that gives these keys other symbols changes nothing.
bool is_modifier(const SDL_Keysym& keysym) {
  switch (keysym.scancode) {
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK: return true;
    default: return false;
  }
}

std::optional<uint8_t> pc_scan_code(SDL_Keycode key) {
  // F3 is 2 past F1 in both numberings. F11 and F12 are listed apart because their PC codes do not
  // follow F10's.
  if (key >= SDLK_F1 && key <= SDLK_F10) return static_cast<uint8_t>(scan::F1 + (key - SDLK_F1));
  switch (key) {
    case SDLK_F11: return scan::F11;
    case SDLK_F12: return scan::F12;
    case SDLK_UP: return scan::Up;
    case SDLK_DOWN: return scan::Down;
    case SDLK_LEFT: return scan::Left;
    case SDLK_RIGHT: return scan::Right;
    case SDLK_HOME: return scan::Home;
    case SDLK_END: return scan::End;
    case SDLK_PAGEUP: return scan::PgUp;
    case SDLK_PAGEDOWN: return scan::PgDn;
    case SDLK_INSERT: return scan::Ins;
    case SDLK_DELETE: return scan::Del;
    default: return std::nullopt;
  }
}

// The named keys come first and ignore modifiers, so Shift+Tab gives the same key as Tab. With
// Ctrl, the third letter's place, C, gives 1 + 2 = 3.
std::optional<Key> key_of(const SDL_Keysym& keysym) {
  switch (keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key{kKeyEnter};
    case SDLK_ESCAPE: return Key{kKeyEsc};
    case SDLK_BACKSPACE: return Key{kKeyBackspace};
    case SDLK_TAB: return Key{kKeyTab};
    default: break;
  }
  // by position, so Ctrl+A is 1 under any layout
  if ((keysym.mod & KMOD_CTRL) && keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z)
    return Key{static_cast<uint8_t>(1 + keysym.scancode - SDL_SCANCODE_A)};
  if (auto scan_code = pc_scan_code(keysym.sym)) return extended_key(*scan_code);
  return std::nullopt;
}

// The result can be shorter than the text, or empty, as characters without a key are dropped
// silently.
std::vector<Key> keys_of_text(std::string_view utf8) {
  std::vector<Key> keys;
  for (size_t pos = 0; pos < utf8.size();) {
    // Moves pos past the character it reads, which is what advances the loop.
    const char32_t c = next_utf8(utf8, pos);
    if (c < kKeySpace) continue;
    if (auto key = key_for_char(c)) keys.push_back(*key);
  }
  return keys;
}

}  // namespace rc
