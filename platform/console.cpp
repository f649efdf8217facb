// The console, keyboard and timing services over the run's session; each
// hands its trace line with its site to the watchers when calls are
// watched (service_trace.h).
#include "console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "cp866.h"
#include "program_end.h"
#include "service_trace.h"
#include "session/session.h"

using rc::gives;
using rc::ScreenTexts;
using rc::Session;
using rc::SourceLocation;
using rc::trace;
using rc::trace_since;

namespace {

constexpr uint8_t kEndOfFile = 26;  // Ctrl-Z ends a text file

// Runtime error numbers.
constexpr int kFileNotFound = 2;
constexpr int kFileAccessDenied = 5;
constexpr int kInvalidNumber = 106;

// Text for the console: its trace line, the text written at the cursor
// (and a line end after it, for writeline), and a text on the screen, over
// the shown page while graphics are on, where its first character stands:
// the blanks and line ends before it are written first, and the scrolls
// the rest makes move it up as they move its pixels.
void write_console(Session& s, const SourceLocation& site, const char* name, const char* text, bool line_end) {
  trace(s, site, name, text);
  const std::string_view all(text);
  const size_t lead = std::min(all.find_first_not_of(" \t\r\n"), all.size());
  s.console().write(all.substr(0, lead));
  const rc::Graphics& graphics = s.graphics();
  s.watchers().texts().written(text, graphics.on() ? graphics.raster().visual_page() : ScreenTexts::kTextScreen,
                               s.console().cursor_x(), s.console().cursor_y());
  s.console().write(all.substr(lead));
  if (line_end) s.console().write("\n");
}

// A token longer than this is cut short in the message, so that a line of
// a thousand digits still gives a message that fits on the screen.
constexpr size_t kShownTokenLength = 40;

// Says what was typed and what was expected instead, in words a student
// takes in at once; two numbers joined by a comma get a hint of their own.
[[noreturn]] void bad_number(const std::string& token, const std::string& expected) {
  std::string explanation = "\"" + rc::cp866_to_utf8(token.substr(0, kShownTokenLength));
  if (token.size() > kShownTokenLength) explanation += "...\" (" + std::to_string(token.size()) + " characters)";
  else explanation += "\"";
  explanation += " is not " + expected;
  if (token.find(',') != std::string::npos) explanation += "; put blanks between numbers";
  runerror(kInvalidNumber, explanation);
}

// Integers are 16-bit: an optional sign and decimal digits.
int16_t parse_integer(const std::string& token) {
  const long kMin = std::numeric_limits<int16_t>::min(), kMax = std::numeric_limits<int16_t>::max();
  size_t pos = token[0] == '+' || token[0] == '-' ? 1 : 0;
  if (pos == token.size()) bad_number(token, "a whole number");
  long value = 0;
  for (; pos < token.size(); ++pos) {
    if (token[pos] < '0' || token[pos] > '9') bad_number(token, "a whole number");
    // stop growing once out of range, so long digit strings cannot overflow
    if (value <= kMax + 1) value = value * 10 + (token[pos] - '0');
  }
  if (token[0] == '-') value = -value;
  if (value < kMin || value > kMax) bad_number(token, "a whole number from -32768 to 32767");
  return static_cast<int16_t>(value);
}

// Reals: an optional sign, digits with an optional fraction, and an
// optional exponent; at least one digit before the exponent.
double parse_real(const std::string& token) {
  auto fail = [&] { bad_number(token, "a number such as 45 or -12.5"); };
  auto digits = [&](size_t& pos) {
    size_t start = pos;
    while (pos < token.size() && token[pos] >= '0' && token[pos] <= '9') ++pos;
    return pos - start;
  };
  size_t pos = token[0] == '+' || token[0] == '-' ? 1 : 0;
  size_t mantissa = digits(pos);
  if (pos < token.size() && token[pos] == '.') mantissa += digits(++pos);
  if (mantissa == 0) fail();
  if (pos < token.size() && (token[pos] == 'e' || token[pos] == 'E')) {
    ++pos;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) ++pos;
    if (digits(pos) == 0) fail();
  }
  if (pos != token.size()) fail();
  const double value = std::strtod(token.c_str(), nullptr);
  // beyond the largest real the conversion gives infinity, which turns every
  // sum it enters into nonsense; a number too small to hold reads as 0
  if (std::isinf(value)) bad_number(token, "a number from -1.7e308 to 1.7e308");
  return value;
}

// The next token of the typed input: line ends before it are skipped too,
// asking for new lines as needed.
std::string next_token(Session& s) {
  for (;;) {
    if (!s.console().line_pending()) s.read_line();
    if (auto token = s.console().take_token()) return *token;
  }
}

// The typed line that a reader takes its value from, asked for when none is pending.
rc::TextConsole& typed_line(Session& s) {
  if (!s.console().line_pending()) s.read_line();
  return s.console();
}

// In a file a token ends at any control character, not only at blanks.
bool ends_file_token(int c) { return c == EOF || c <= ' '; }

}  // namespace

void writetext(const char* text, SourceLocation site) {
  Session& s = rc::session();
  write_console(s, site, "writetext", text, false);
}

void writetext(const std::string& text, SourceLocation site) { writetext(text.c_str(), site); }

void writeline(const char* text, SourceLocation site) {
  Session& s = rc::session();
  write_console(s, site, "writeline", text, true);
}

void writeline(const std::string& text, SourceLocation site) { writeline(text.c_str(), site); }

void cleartext(SourceLocation site) {
  Session& s = rc::session();
  trace(s, site, "cleartext");
  s.console().clear();
  s.watchers().texts().cleared(ScreenTexts::kTextScreen);
}

int16_t readint(SourceLocation site) {
  Session& s = rc::session();
  const long start = s.ms();
  s.watchers().calls().about_to_wait("readint", site);
  const int16_t value = parse_integer(next_token(s));
  trace_since(s, start, site, "readint", gives, value);
  return value;
}

double readreal(SourceLocation site) {
  Session& s = rc::session();
  const long start = s.ms();
  s.watchers().calls().about_to_wait("readreal", site);
  const double value = parse_real(next_token(s));
  trace_since(s, start, site, "readreal", gives, value);
  return value;
}

char readchar(SourceLocation site) {
  Session& s = rc::session();
  const long start = s.ms();
  s.watchers().calls().about_to_wait("readchar", site);
  const char c = typed_line(s).take_char();
  trace_since(s, start, site, "readchar", gives, static_cast<uint8_t>(c));
  return c;
}

void readln(SourceLocation site) {
  Session& s = rc::session();
  const long start = s.ms();
  s.watchers().calls().about_to_wait("readln", site);
  typed_line(s).drop_line();
  trace_since(s, start, site, "readln");
}

void openread(TextFile& file, const char* name) {
  file.at_end = false;
  file.handle = std::fopen(name, "rb");
  if (!file.handle) {
    if (errno == EACCES || errno == EISDIR || errno == EPERM)
      runerror(kFileAccessDenied, std::string("file access denied: \"") + name + "\"");
    runerror(kFileNotFound, std::string("file not found: \"") + name + "\"");
  }
  // a folder opens like a file here but has nothing to read: it would read
  // as an empty file, eight empty edges, and the run would look fine
  struct stat status;
  if (fstat(fileno(file.handle), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file.handle);
    file.handle = nullptr;
    runerror(kFileAccessDenied, std::string("file access denied: \"") + name + "\" is a folder, not a file");
  }
  rc::session().keep_open(file.handle);
}

int16_t readint(TextFile& file) {
  if (file.at_end) return 0;
  int c;
  do c = std::fgetc(file.handle);
  while (c != EOF && c != kEndOfFile && c <= ' ');
  if (c == EOF || c == kEndOfFile) {
    file.at_end = true;
    return 0;
  }
  std::string token;
  for (; !ends_file_token(c); c = std::fgetc(file.handle)) token += static_cast<char>(c);
  // the character that ended the number stays for readln to see
  if (c != EOF) std::ungetc(c, file.handle);
  return parse_integer(token);
}

void readln(TextFile& file) {
  if (file.at_end) return;
  int c;
  do c = std::fgetc(file.handle);
  while (c != EOF && c != '\n' && c != kEndOfFile);
  if (c == EOF || c == kEndOfFile) file.at_end = true;
}

int getch(SourceLocation site) {
  Session& s = rc::session();
  const long start = s.ms();
  s.watchers().snapshot();
  s.watchers().calls().about_to_wait("getch", site);
  s.await_key();
  const int code = s.take_code();
  trace_since(s, start, site, "getch", gives, code);
  return code;
}

bool kbhit(SourceLocation site) {
  Session& s = rc::session();
  const bool waiting = s.key_waiting();
  trace(s, site, "kbhit", gives, waiting ? 1 : 0);
  return waiting;
}

void delay(unsigned ms, SourceLocation site) {
  Session& s = rc::session();
  trace(s, site, "delay", static_cast<long>(ms));
  s.delay(ms);
}

int randomint(int n) { return rc::session().random().below(n); }

void seedrandom() {
  Session& s = rc::session();
  s.random().seed(s.options().seed
                      ? *s.options().seed
                      : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

long roundint(double x) {
  const double kLimit = static_cast<double>(std::numeric_limits<long>::max());
  if (std::isnan(x)) return 0;
  if (std::fabs(x) >= kLimit) return x > 0 ? std::numeric_limits<long>::max() : std::numeric_limits<long>::min();
  return std::lround(x);
}

const char* programargument(const char* otherwise) {
  const auto& argument = rc::session().options().argument;
  return argument ? argument->c_str() : otherwise;
}

void halt(int code) { throw rc::ProgramEnd{code}; }

void runerror(int code, const std::string& explanation) {
  Session& s = rc::session();
  const std::string message = "Runtime error " + std::to_string(code) + ": " + explanation;
  s.console().write(message + "\n");
  // When the console already is the same terminal as standard error, once is enough.
  const bool same_terminal = s.console().echoes() && isatty(STDOUT_FILENO) && isatty(STDERR_FILENO);
  if (!same_terminal) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  throw rc::ProgramEnd{code};
}
