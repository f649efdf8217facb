// The program whose embedded texts a program_texts_test executable checks:
// the one line of those tests that differs from program to program.
namespace rc::test {
extern const char* const tested_program;
const char* const tested_program = RASTERCLASS_TESTED_PROGRAM;
}  // namespace rc::test
