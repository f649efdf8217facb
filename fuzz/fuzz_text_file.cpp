// The text-file reader on any file: the input is written to a scratch file
// that polyfile's way of reading (a number, then the rest of its line
// dropped) reads through, past its end. Runtime error 106 for a bad number
// is an expected end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console.h"
#include "support/session_fixture.h"

namespace {

constexpr int kInvalidNumber = 106;
// More numbers than polyfile's 32, so every input is also read past its end.
constexpr int kNumbers = 40;

// A file of this process's own in the temporary folder, removed at exit.
class ScratchFile {
 public:
  ScratchFile()
      : path_((std::filesystem::temp_directory_path() / ("fuzz_text_file." + std::to_string(getpid()))).string()) {}
  ~ScratchFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Replaces the file's contents with the input's bytes.
void write_file(const char* path, const uint8_t* data, size_t size) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) std::abort();
}

}  // namespace

// libFuzzer's entry: one input, one file read in a headless run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFile scratch;
  write_file(scratch.path(), data, size);
  rc::test::HeadlessRun run;
  TextFile file;
  const int code = run.run([&] {
    openread(file, scratch.path());
    for (int i = 0; i < kNumbers; ++i) {
      readint(file);
      readln(file);
    }
  });
  if (code != 0 && code != kInvalidNumber) std::abort();
  return 0;
}
