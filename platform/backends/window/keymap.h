// The keys a window gives the program: what a key-down or a text input of
// the desktop becomes in the PC's codes. Printable keys arrive as text, in
// whatever keyboard layout is active, and give their CP866 codes; the keys
// that type no text give their control codes (Enter 13, Esc 27,
// Backspace 8, Tab 9, Ctrl+letter 1 to 26) or 0 and the PC's scan code.
#pragma once
#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "keys.h"

namespace rc {

// The PC's scan code of a key that gives 0 first: function, cursor and
// editing keys.
std::optional<uint8_t> pc_scan_code(SDL_Keycode key);

// The key a key-down gives the program, for keys that type no text; none
// for the keys that do (they come as text) and for keys the PC had not.
std::optional<Key> key_of(const SDL_Keysym& keysym);

// The keys that a text input types: one a character, leaving out control
// characters (their keys came as key-downs) and characters no key of code
// page 866 types.
std::vector<Key> keys_of_text(std::string_view utf8);

}  // namespace rc
