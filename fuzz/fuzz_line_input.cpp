// The console's line editor and number readers on typed keys. After its
// first byte the input is a key script, each line end of it pressing
// Enter; the first byte picks the reader of every call, which goes on
// until the keys run out. The expected ends of a run are the grammar
// rejecting the script, the keys running out, runtime error 106 for a bad
// number, and the time limit for a script that waits past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "console.h"
#include "keys.h"
#include "options.h"
#include "support/session_fixture.h"

namespace {

constexpr int kInvalidNumber = 106;

// The script's text: the bytes as they are, a line end written as {Enter}
// since the grammar itself skips line ends. It starts with a wait of no
// time, so that a leading '@' types itself instead of naming a script file.
std::string script_text(const uint8_t* data, size_t size) {
  std::string text = "{wait 0}";
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') text += "{Enter}";
    else text += static_cast<char>(data[i]);
  }
  return text;
}

// Makes `calls` reader calls, the kind of each from a two-bit field of
// `mix`, the four fields taken in turn.
void read_mixed(uint8_t mix, size_t calls) {
  constexpr int kFields = 4, kFieldBits = 2, kFieldMask = 3;
  for (size_t call = 0; call < calls; ++call) {
    switch ((mix >> (kFieldBits * (call % kFields))) & kFieldMask) {
      case 0: readint(); break;
      case 1: readreal(); break;
      case 2: readchar(); break;
      default: readln(); break;
    }
  }
}

}  // namespace

// libFuzzer's entry: one input, one headless run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::unique_ptr<rc::test::HeadlessRun> run;
  try {
    run = std::make_unique<rc::test::HeadlessRun>(script_text(data + 1, size - 1));
  } catch (const rc::KeyScriptError&) {
    return 0;
  }
  // readchar at a line end gives 13 and takes no key, so a mix of readchar
  // alone would never run out of keys; every other mix uses up a line in
  // at most four calls, and the input holds at most `size` lines.
  constexpr size_t kCallsPerByte = 4;
  const int code = run->run([&] { read_mixed(data[0], kCallsPerByte * size); });
  if (code != 0 && code != rc::kExitNoKeysLeft && code != kInvalidNumber && code != rc::kExitTimeLimit) std::abort();
  return 0;
}
