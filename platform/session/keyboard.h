// The program's keyboard: the bounded queue of waiting keys, and the keys
// that a run presses on the program's clock, from a --keys script or, in a
// headless run without one, from standard input.
#pragma once
#include <memory>
#include <optional>

#include "keys.h"

namespace rc {

struct Options;

// Keys pressed on the program's clock, one after another.
class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  // The next key, or none when the script has ended.
  virtual std::optional<ScriptKey> peek() = 0;
  virtual void pop() = 0;
};

class Keyboard {
 public:
  // The script of --keys (text, or @FILE) is read and parsed here, so a bad
  // one stops the run before the program starts (KeyScriptError, or
  // std::runtime_error for a file that cannot be read).
  explicit Keyboard(const Options& options);
  ~Keyboard();

  // Puts a key that arrived into the buffer; false when the buffer is
  // full and the key is dropped, as the PC dropped it.
  bool arrive(Key key) { return queue_.push(key); }
  // True while a code is waiting.
  bool has_code() const { return queue_.has_code(); }
  // True while another key fits.
  bool has_room() const { return queue_.has_room(); }
  // Takes the next code (a character, or 0 and then the scan code) or
  // the next whole key, at program time `now`.
  int take_code(double now);
  Key take_key(double now);

  // Presses the next script key if every earlier key is taken and its wait
  // has passed by `now`; true when it did.
  bool press_due(double now);
  // When the next script key is due, counted from the moment the program
  // took every earlier key; none once the script has ended or without one.
  std::optional<double> next_due();

 private:
  void note_taken(double now);

  KeyQueue queue_;
  std::unique_ptr<ScriptSource> script_;
  double taken_at_ = 0;  // when the program last took every waiting key
};

}  // namespace rc
