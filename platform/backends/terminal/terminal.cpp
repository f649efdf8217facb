#include "backends/terminal/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <csignal>
#include <deque>
#include <string>
#include <thread>

#include "cp866.h"
#include "options.h"

namespace rc {

namespace {

// The terminal's settings before the run, restored however the run ends.
termios g_saved_settings;
bool g_raw = false;

void restore_terminal() {
  if (g_raw) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_settings);
  g_raw = false;
}

// Ctrl+C and kills end the run at once, with the terminal as it was.
void on_signal(int signal_number) {
  restore_terminal();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Escape sequences that terminals send for the PC's extended keys.
struct Sequence {
  std::string_view bytes;
  uint8_t scan;
};
const Sequence kSequences[] = {
    {"[A", scan::Up}, {"[B", scan::Down}, {"[C", scan::Right}, {"[D", scan::Left},
    {"[H", scan::Home}, {"[F", scan::End}, {"OH", scan::Home}, {"OF", scan::End},
    {"[1~", scan::Home}, {"[2~", scan::Ins}, {"[3~", scan::Del}, {"[4~", scan::End},
    {"[5~", scan::PgUp}, {"[6~", scan::PgDn}, {"[7~", scan::Home}, {"[8~", scan::End},
    {"OP", scan::F1}, {"OQ", scan::F1 + 1}, {"OR", scan::F1 + 2}, {"OS", scan::F1 + 3},
    {"[11~", scan::F1}, {"[12~", scan::F1 + 1}, {"[13~", scan::F1 + 2}, {"[14~", scan::F1 + 3},
    {"[15~", scan::F1 + 4}, {"[17~", scan::F1 + 5}, {"[18~", scan::F1 + 6}, {"[19~", scan::F1 + 7},
    {"[20~", scan::F1 + 8}, {"[21~", scan::F1 + 9}, {"[23~", scan::F11}, {"[24~", scan::F12},
};

constexpr char kEscape = 27;
constexpr char kDelete = 127;  // what most terminals send for Backspace
// An escape with nothing after it for this long was the Esc key itself.
constexpr double kEscapeWaitMs = 30;

// The console is the terminal: keys from standard input, raw when it is a
// terminal and plain reads from a pipe, on the real clock. Graphics cannot
// be shown, so initgraph reports that no hardware was found.
class TerminalDevice final : public Device {
 public:
  TerminalDevice() : start_(std::chrono::steady_clock::now()) {
    tty_ = isatty(STDIN_FILENO);
    if (tty_ && tcgetattr(STDIN_FILENO, &g_saved_settings) == 0) {
      termios raw = g_saved_settings;
      // keys arrive one by one and unechoed; the console echoes line input itself
      raw.c_lflag &= ~(ICANON | ECHO);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      g_raw = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
      for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal_number, on_signal);
    }
  }
  ~TerminalDevice() override { restore_terminal(); }

  // The terminal's bell says that a key did not fit.
  void key_dropped() override {
    std::fputs("\a", stdout);
    std::fflush(stdout);
  }
  bool has_display() const override { return false; }
  bool echoes_console() const override { return true; }
  bool has_keyboard() const override { return !ended_ || !keys_.empty(); }

  double now() override {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }

  // Input read ahead stays here until the program's buffer has room for it.
  bool holds_unread_keys() const override { return true; }

  WaitEnd wait(double until, bool keys_wanted) override {
    for (;;) {
      if (keys_wanted && !keys_.empty()) return WaitEnd::Key;
      const double left = until - now();
      if (left <= 0 && until != kForever) {
        // at the end of input poll stays ready for ever, so it cannot be asked
        if (ended_ || !read_ready(0)) return WaitEnd::Deadline;
      } else if (ended_) {
        // no more input: only the clock is left to wait for
        if (until == kForever) return WaitEnd::Deadline;
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
        return WaitEnd::Deadline;
      } else if (!read_ready(until == kForever ? -1 : static_cast<int>(std::ceil(left)))) {
        continue;
      }
      read_input();
    }
  }

  bool next_key(Key& key) override {
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    return true;
  }

 private:
  bool read_ready(int timeout_ms) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, timeout_ms) > 0;
  }

  void read_input() {
    char buffer[256];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      ended_ = true;
      return;
    }
    pending_.append(buffer, n);
    // an escape alone may be the start of a sequence still arriving
    if (tty_ && pending_.back() == kEscape && read_ready(static_cast<int>(kEscapeWaitMs))) return read_input();
    decode();
  }

  void decode() {
    size_t pos = 0;
    while (pos < pending_.size()) {
      char c = pending_[pos];
      if (c == kEscape && tty_) {
        pos += decode_escape(std::string_view(pending_).substr(pos + 1)) + 1;
        continue;
      }
      if (c == '\n' || (c == '\r' && tty_)) {
        keys_.push_back(Key{kKeyEnter});
        ++pos;
        continue;
      }
      if (c == '\r') {
        ++pos;  // the CR of a CR LF line end in a pipe
        continue;
      }
      if (c == kDelete) {
        keys_.push_back(Key{kKeyBackspace});
        ++pos;
        continue;
      }
      const size_t start = pos;
      char32_t ch = next_utf8(pending_, pos);
      if (ch == 0xFFFD && pos == start + 1 && static_cast<uint8_t>(c) >= 0xC0 && pending_.size() - start < 4) {
        pos = start;  // a character cut in two by the read: wait for the rest
        break;
      }
      if (auto key = key_for_char(ch)) keys_.push_back(*key);
    }
    pending_.erase(0, pos);
  }

  // Decodes what follows an escape; returns how many bytes it used.
  size_t decode_escape(std::string_view rest) {
    for (const auto& sequence : kSequences) {
      if (rest.substr(0, sequence.bytes.size()) == sequence.bytes) {
        keys_.push_back(extended_key(sequence.scan));
        return sequence.bytes.size();
      }
    }
    keys_.push_back(Key{kKeyEsc});
    return 0;
  }

  std::chrono::steady_clock::time_point start_;
  bool tty_ = false;
  bool ended_ = false;
  std::string pending_;
  std::deque<Key> keys_;
};

}  // namespace

std::unique_ptr<Backend> make_terminal_backend(const Options&, std::string*) {
  return plain_host(std::make_unique<TerminalDevice>());
}

}  // namespace rc
