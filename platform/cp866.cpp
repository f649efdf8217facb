/*
 * Converts text between UTF-8 and CP866 one character at a time, with code points as the middle
 * step. Towards CP866, next_utf8 decodes and cp866_from_unicode searches the table backwards;
 * towards UTF-8, the code indexes the same table and append_utf8 encodes the result.
 */
#include "cp866.h"

#include <array>

#include "fonts.h"

namespace rc {

// The caller keeps pos below text.size(), as the lead byte is read unchecked.
char32_t next_utf8(std::string_view text, size_t& pos) {
  const char32_t kReplacement = 0xFFFD;
  const uint8_t lead = static_cast<uint8_t>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // the lead byte tells how many continuation bytes follow
  const int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
  if (extra == 0 || pos + extra >= text.size()) {
    ++pos;
    return kReplacement;
  }
  // The mask keeps the lead byte's payload: for D0 96, D0 & 1F gives 10, and the loop makes it
  // 416.
  char32_t c = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const uint8_t next = static_cast<uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) {
      // Only the lead is passed over, so in E2 41 the 41 still decodes as A.
      ++pos;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  pos += extra + 1;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::optional<uint8_t> cp866_from_unicode(char32_t c) {
  const unsigned kFirstPrintable = 0x20, kDelete = 0x7F;
  if (c < kDelete) return static_cast<uint8_t>(c);  // controls stay controls in text
  // Codes from 32 up are searched first, so they win over a duplicate below 32.
  for (unsigned code = kFirstPrintable; code < 256; ++code) {
    if (kCp866Unicode[code] == c) return static_cast<uint8_t>(code);
  }
  for (unsigned code = 1; code < kFirstPrintable; ++code) {
    if (kCp866Unicode[code] == c) return static_cast<uint8_t>(code);
  }
  return std::nullopt;
}

std::string to_cp866(std::string_view utf8) {
  std::string out;
  for (size_t pos = 0; pos < utf8.size();) out += static_cast<char>(cp866_from_unicode(next_utf8(utf8, pos)).value_or('?'));
  return out;
}

std::string cp866_to_utf8(std::string_view cp866) {
  const uint8_t kFirstPrintable = 0x20;
  std::string out;
  for (char ch : cp866) {
    uint8_t code = static_cast<uint8_t>(ch);
    // A symbol that cp866_from_unicode put below 32 comes back as a control character.
    append_utf8(out, code < kFirstPrintable ? char32_t{code} : kCp866Unicode[code]);
  }
  return out;
}

}  // namespace rc
