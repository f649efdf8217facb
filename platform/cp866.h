// Code page 866, the character set of the screen and the keyboard: the
// programs' texts are UTF-8 in their sources and shown as CP866 glyphs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rc {

// Decodes one UTF-8 character at text[pos] and moves pos past it; a
// malformed byte decodes as U+FFFD and moves one byte.
char32_t next_utf8(std::string_view text, size_t& pos);
// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& out, char32_t c);

// The CP866 code of a character: ASCII and control codes as they are, the
// Cyrillic letters, box drawing and PC symbols by table; none for the rest.
std::optional<uint8_t> cp866_from_unicode(char32_t c);
// A UTF-8 text as CP866 codes, one a character; unknown characters become '?'.
std::string to_cp866(std::string_view utf8);
// CP866 codes as UTF-8; codes below 32 stay control characters, as a
// terminal expects them.
std::string cp866_to_utf8(std::string_view cp866);

}  // namespace rc
