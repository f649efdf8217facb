// The console, keyboard and timing services over the run's session.
#include "console.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "cp866.h"
#include "session.h"

using rc::Session;
using rc::TraceLine;

namespace {

constexpr uint8_t kEndOfFile = 26;  // Ctrl-Z ends a text file
constexpr char kLineEnd = 13;       // what a character read at the end of a line gives

// Runtime error numbers.
constexpr int kFileNotFound = 2;
constexpr int kFileAccessDenied = 5;
constexpr int kInvalidNumber = 106;
constexpr int kStackOverflow = 202;

void trace_text(Session& s, const char* name, std::string_view text) {
  if (s.trace.on()) s.trace.write(TraceLine(s.ms(), name).text(text));
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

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

// The next token of the typed input: blanks, tabs and line ends before it
// are skipped, asking for new lines as needed; it ends at a blank, a tab
// or the line end.
std::string next_token(Session& s) {
  for (;;) {
    if (!s.line_pending) s.read_line();
    while (s.line_pos < s.line.size() && is_blank(s.line[s.line_pos])) ++s.line_pos;
    if (s.line_pos < s.line.size()) break;
    s.line_pending = false;  // the line end is skipped too
  }
  const size_t start = s.line_pos;
  while (s.line_pos < s.line.size() && !is_blank(s.line[s.line_pos])) ++s.line_pos;
  return s.line.substr(start, s.line_pos - start);
}

// In a file a token ends at any control character, not only at blanks.
bool ends_file_token(int c) { return c == EOF || c <= ' '; }

// splitmix64: small, fast and the same on every platform, so a seeded run
// draws the same numbers everywhere.
uint64_t next_random(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

void writetext(const char* text) {
  Session& s = rc::session();
  trace_text(s, "writetext", text);
  s.write_console(text);
}

void writetext(const std::string& text) { writetext(text.c_str()); }

void writeline(const char* text) {
  Session& s = rc::session();
  trace_text(s, "writeline", text);
  s.write_console(text);
  s.write_console("\n");
}

void writeline(const std::string& text) { writeline(text.c_str()); }

void cleartext() {
  Session& s = rc::session();
  if (s.trace.on()) s.trace.write(TraceLine(s.ms(), "cleartext"));
  s.clear_console();
}

int16_t readint() {
  Session& s = rc::session();
  const long start = s.ms();
  const int16_t value = parse_integer(next_token(s));
  if (s.trace.on()) s.trace.write(TraceLine(start, "readint").result().arg(value));
  return value;
}

double readreal() {
  Session& s = rc::session();
  const long start = s.ms();
  const double value = parse_real(next_token(s));
  if (s.trace.on()) s.trace.write(TraceLine(start, "readreal").result().real(value));
  return value;
}

char readchar() {
  Session& s = rc::session();
  const long start = s.ms();
  if (!s.line_pending) s.read_line();
  const char c = s.line_pos < s.line.size() ? s.line[s.line_pos++] : kLineEnd;
  if (s.trace.on()) s.trace.write(TraceLine(start, "readchar").result().arg(static_cast<uint8_t>(c)));
  return c;
}

void readln() {
  Session& s = rc::session();
  const long start = s.ms();
  if (!s.line_pending) s.read_line();
  s.line_pending = false;
  if (s.trace.on()) s.trace.write(TraceLine(start, "readln"));
}

void openread(TextFile& file, const char* name) {
  file.name = name;
  file.at_end = false;
  file.handle = std::fopen(name, "rb");
  if (file.handle) return;
  if (errno == EACCES || errno == EISDIR || errno == EPERM)
    runerror(kFileAccessDenied, std::string("file access denied: \"") + name + "\"");
  runerror(kFileNotFound, std::string("file not found: \"") + name + "\"");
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

int getch() {
  Session& s = rc::session();
  const long start = s.ms();
  s.snapshot();
  s.await_key();
  const int code = s.take_code();
  if (s.trace.on()) s.trace.write(TraceLine(start, "getch").result().arg(code));
  return code;
}

bool kbhit() {
  Session& s = rc::session();
  const bool waiting = s.key_waiting();
  if (s.trace.on()) s.trace.write(TraceLine(s.ms(), "kbhit").result().arg(waiting ? 1 : 0));
  return waiting;
}

void delay(unsigned ms) {
  Session& s = rc::session();
  if (s.trace.on()) s.trace.write(TraceLine(s.ms(), "delay").arg(static_cast<long>(ms)));
  s.delay(ms);
}

int randomint(int n) {
  if (n <= 0) return 0;
  uint64_t& state = rc::session().random_state;
  // draws past the largest multiple of n are redrawn, so every value is equally likely
  const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % n;
  uint64_t r;
  do r = next_random(state);
  while (r >= limit);
  return static_cast<int>(r % n);
}

void seedrandom() {
  Session& s = rc::session();
  s.random_state = s.options().seed
                       ? *s.options().seed
                       : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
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
  s.write_console(message + "\n");
  // When the console already is the same terminal as standard error, once is enough.
  const bool same_terminal = s.backend().echoes_console() && isatty(STDOUT_FILENO) && isatty(STDERR_FILENO);
  if (!same_terminal) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  throw rc::ProgramEnd{code};
}

void stackcheck() {
  Session& s = rc::session();
  if (!s.stack_base) return;
  // room kept for the platform's own calls, among them this error's path
  const size_t kReserve = 256 * 1024;
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  const size_t used = static_cast<size_t>(s.stack_base - here);
  if (used + kReserve > s.stack_size) runerror(kStackOverflow, "stack overflow");
}
