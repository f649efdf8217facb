// The keys of the window: the teaching controls' own keys, which never
// reach the program, and what any other key-down or text input of the
// desktop becomes in the PC's codes. Printable keys arrive as text, in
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

// The teaching controls' keys, as the README's table gives them.
enum class TeachingKey {
  Pause,        // Pause: hold the program, or let it go on
  Step,         // Right, while held: one step, or forward a picture while in the history
  StepCall,     // Down, while held: to the program's next traced call
  Back,         // Left, while held: back a picture in the history
  Oldest,       // Home, while held: the oldest picture kept
  Live,         // End, while held: the live picture
  TenthBack,    // Page Up, while held: back a tenth of the history
  TenthForward, // Page Down, while held: forward a tenth of the history
  SourcePanel,  // Ctrl+S: show or hide the source panel
  SavePicture,  // PrintScreen
  Record,       // Shift+PrintScreen: start or stop recording
  FullScreen,   // Alt+Enter
  Slower,       // Ctrl+minus, on the main keys or the keypad
  Faster,       // Ctrl+plus (or Ctrl+=, the key plus is on), on either
  NormalSpeed,  // Ctrl+0, on either
};

// The teaching control that a key-down works, if any; `held` says whether
// the program is held, when the cursor keys (Right, Down, Left, Home, End,
// Page Up, Page Down) step it or move through its history rather than
// reaching it.
std::optional<TeachingKey> teaching_key_of(const SDL_Keysym& keysym, bool held);

// What a key-down types into the source panel's entry of a moment to go
// to: a digit (of the main keys or the keypad, by position) or a decimal
// point as itself, S (by position, under any layout) as 's', Enter as '\r',
// Backspace as '\b', Esc as '\x1b'; none for any other key, or with Ctrl
// or Alt held.
std::optional<char> moment_key_of(const SDL_Keysym& keysym);

// Whether the key only modifies others (Shift, Ctrl, Alt, the logo keys,
// the locks): pressed alone it neither reaches the program nor lets a held
// one go on, so that Ctrl+minus does not end a pause with its Ctrl.
bool is_modifier(const SDL_Keysym& keysym);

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
