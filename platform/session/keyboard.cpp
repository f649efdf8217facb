#include "session/keyboard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cp866.h"
#include "options.h"

namespace rc {

namespace {

// The keys of a --keys script, parsed before the run.
class ParsedScript final : public ScriptSource {
 public:
  explicit ParsedScript(std::vector<ScriptKey> keys) : keys_(std::move(keys)) {}
  std::optional<ScriptKey> peek() override {
    if (next_ == keys_.size()) return std::nullopt;
    return keys_[next_];
  }
  void pop() override { ++next_; }

 private:
  std::vector<ScriptKey> keys_;
  size_t next_ = 0;
};

// The characters of standard input as keys, read only when the program
// wants the next one, so a person can type into a headless run too.
class StdinScript final : public ScriptSource {
 public:
  std::optional<ScriptKey> peek() override {
    while (!next_ && !ended_) read_next();
    return next_;
  }
  void pop() override { next_.reset(); }

 private:
  void read_next() {
    int lead = std::getchar();
    if (lead == EOF) {
      ended_ = true;
      return;
    }
    // a carriage return of a CR LF line end is not a key of its own
    if (lead == '\r') return;
    std::string bytes(1, static_cast<char>(lead));
    const int kContinuations = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
    for (int i = 0; i < kContinuations; ++i) {
      int c = std::getchar();
      if (c == EOF) break;
      bytes += static_cast<char>(c);
    }
    size_t pos = 0;
    if (auto key = key_for_char(next_utf8(bytes, pos))) next_ = ScriptKey{*key, 0};
  }

  std::optional<ScriptKey> next_;
  bool ended_ = false;
};

std::string read_script_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the key script " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

Keyboard::Keyboard(const Options& options) {
  if (options.keys) {
    std::string text = *options.keys, source = "--keys";
    if (!text.empty() && text.front() == '@') {
      source = text.substr(1);
      text = read_script_file(source);
    }
    script_ = std::make_unique<ParsedScript>(parse_key_script(text, source));
  } else if (options.headless()) {
    script_ = std::make_unique<StdinScript>();
  }
}

Keyboard::~Keyboard() = default;

void Keyboard::note_taken(double now) {
  if (!queue_.has_code()) taken_at_ = now;
}

int Keyboard::take_code(double now) {
  const int code = queue_.take_code();
  note_taken(now);
  return code;
}

Key Keyboard::take_key(double now) {
  const Key key = queue_.take_key();
  note_taken(now);
  return key;
}

// A script key is pressed once the program has taken every earlier key,
// and its wait has passed since then; so the buffer is empty and it fits.
bool Keyboard::press_due(double now) {
  if (queue_.has_code() || !script_) return false;
  auto next = script_->peek();
  if (!next || taken_at_ + next->wait_ms > now) return false;
  queue_.push(next->key);
  script_->pop();
  return true;
}

std::optional<double> Keyboard::next_due() {
  auto next = script_ ? script_->peek() : std::nullopt;
  if (!next) return std::nullopt;
  return taken_at_ + next->wait_ms;
}

}  // namespace rc
