// The key-script parser on any bytes: a script it cannot read must end in
// KeyScriptError, never in a crash or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "keys.h"

// libFuzzer's entry: one input, parsed as a whole script.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    rc::parse_key_script(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  } catch (const rc::KeyScriptError&) {
    // a script the grammar rejects is an expected outcome
  }
  return 0;
}
