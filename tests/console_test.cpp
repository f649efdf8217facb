// The console's readers (typed lines and text files) and the call trace,
// run in-process on a headless session with a key script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "console.h"
#include "fonts.h"
#include "support/case_names.h"
#include "support/programs.h"
#include "support/session_fixture.h"
#include "support/trace.h"

namespace rc::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int kInvalidNumber = 106;
constexpr int kFileNotFound = 2;
constexpr int kCellWidth = 8, kCellHeight = 16;  // the text screen's cells
constexpr uint8_t kLeftmostPixel = 0x80;
constexpr char kFirstPrintable = ' ', kLastPrintable = '~';

// The printable ASCII character whose glyph a cell of the shown text
// screen holds, or '?' for any other picture.
char cell_char(const IndexedImage& screen, int column, int row) {
  for (char c = kFirstPrintable; c <= kLastPrintable; ++c) {
    bool same = true;
    for (int y = 0; y < kCellHeight && same; ++y) {
      for (int x = 0; x < kCellWidth && same; ++x) {
        const size_t at = (row * kCellHeight + y) * screen.width + column * kCellWidth + x;
        const bool ink = screen.pixels[at] != 0;
        same = ink == ((kFont8x16[uint8_t(c)][y] & (kLeftmostPixel >> x)) != 0);
      }
    }
    if (same) return c;
  }
  return '?';
}

// One row of the text screen as the user sees it, trailing blanks dropped.
std::string screen_row(const Session& session, int row) {
  const IndexedImage screen = session.shown_picture();
  std::string text;
  for (int column = 0; column < kTextColumns; ++column) text += cell_char(screen, column, row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Keeps the console's echo on standard output and the platform's messages
// on standard error out of the test log, and lets a test read the echo.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
  }
  void TearDown() override { end_capture(); }
  // What was written to standard output so far; ends the capture.
  const std::string& out() {
    end_capture();
    return out_;
  }

 private:
  // Ends both captures, once, keeping what standard output got.
  void end_capture() {
    if (captured_) return;
    captured_ = true;
    out_ = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();  // dropped: it repeats the runtime errors the echo has
  }
  bool captured_ = false;
  std::string out_;
};

// --- typed input, one reader call ---

// The number readers of typed input.
enum class Reader { Int, Real };

// Keys typed, the reader that reads them, and what one call gives: the
// value, or the explanation of the runtime error 106 that ends the run.
struct ReadCase {
  const char* name;
  const char* keys;
  Reader reader;
  double value;
  const char* error;  // nullptr: the value is read
};

// Names a case by its keys in failure messages.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << '"' << c.keys << '"'; }

constexpr Reader kInt = Reader::Int, kReal = Reader::Real;

const ReadCase kReadCases[] = {
    // blanks, tabs and whole empty lines before the number are skipped
    {"BlanksAndTabsFirst", "  {Tab} 7{Enter}", kInt, 7, nullptr},
    {"EmptyLinesFirst", "{Enter}{Enter} {Enter}42{Enter}", kInt, 42, nullptr},
    {"PlusSign", "+5{Enter}", kInt, 5, nullptr},
    {"MinusSign", "-5{Enter}", kInt, -5, nullptr},
    // whole numbers are 16 bits
    {"LargestWhole", "32767{Enter}", kInt, 32767, nullptr},
    {"SmallestWhole", "-32768{Enter}", kInt, -32768, nullptr},
    {"WholeAboveSixteenBits", "40000{Enter}", kInt, 0, R"("40000" is not a whole number from -32768 to 32767)"},
    {"WholeBelowSixteenBits", "-32769{Enter}", kInt, 0, R"("-32769" is not a whole number from -32768 to 32767)"},
    {"TwoWholesJoinedByAComma", "200,280{Enter}", kInt, 0,
     R"("200,280" is not a whole number; put blanks between numbers)"},
    {"WholeWithALetter", "12a{Enter}", kInt, 0, R"("12a" is not a whole number)"},
    {"PlusAlone", "+{Enter}", kInt, 0, R"("+" is not a whole number)"},
    {"WholeWithAPoint", "1.5{Enter}", kInt, 0, R"("1.5" is not a whole number)"},
    // line editing: Backspace erases (nothing on an empty line), keys that
    // give two codes type nothing
    {"BackspaceErases", "12{Backspace}3{Enter}", kInt, 13, nullptr},
    {"BackspaceOnAnEmptyLine", "{Backspace}5{Enter}", kInt, 5, nullptr},
    {"TwoCodeKeysTypeNothing", "1{F1}{Left}2{Enter}", kInt, 12, nullptr},
    {"RealWithExponent", "-1.5e1{Enter}", kReal, -15, nullptr},
    {"RealWithPoint", "3.25{Enter}", kReal, 3.25, nullptr},
    {"RealWithoutPoint", "2{Enter}", kReal, 2, nullptr},
    {"RealWithCapitalExponent", " 2.5E-1{Enter}", kReal, 0.25, nullptr},
    {"RealWithSignedExponent", "1e+2{Enter}", kReal, 100, nullptr},
    // a digit on either side of the point is enough
    {"RealWithoutIntegerPart", ".5{Enter}", kReal, 0.5, nullptr},
    {"RealWithoutFraction", "5.{Enter}", kReal, 5, nullptr},
    {"PointAlone", ".{Enter}", kReal, 0, R"("." is not a number such as 45 or -12.5)"},
    {"ExponentWithoutDigits", "1e{Enter}", kReal, 0, R"("1e" is not a number such as 45 or -12.5)"},
    {"ExponentWithoutMantissa", "e5{Enter}", kReal, 0, R"("e5" is not a number such as 45 or -12.5)"},
    {"TwoPoints", "1.2.3{Enter}", kReal, 0, R"("1.2.3" is not a number such as 45 or -12.5)"},
    {"TwoRealsJoinedByAComma", "1,5{Enter}", kReal, 0,
     R"("1,5" is not a number such as 45 or -12.5; put blanks between numbers)"},
};

class ReadNumber : public ConsoleTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadNumber, GivesTheValueOrEndsWithError106) {
  const ReadCase& c = GetParam();
  HeadlessRun run(c.keys);
  double value = 0;
  const int code = run.run([&] { value = c.reader == Reader::Int ? readint() : readreal(); });
  if (c.error) {
    EXPECT_EQ(code, kInvalidNumber);
    EXPECT_THAT(out(), HasSubstr("Runtime error 106: " + std::string(c.error) + "\n"));
  } else {
    EXPECT_EQ(code, 0);
    EXPECT_DOUBLE_EQ(value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Typed, ReadNumber, ::testing::ValuesIn(kReadCases), CaseName{});

// --- typed input, lines ---

TEST_F(ConsoleTest, TwoNumbersFromOneLineThenReadlnMovesToTheNextLine) {
  HeadlessRun run("200 280 999{Enter}7{Enter}");
  std::vector<int> values;
  EXPECT_EQ(run.run([&] {
    values.push_back(readint());
    values.push_back(readint());
    readln();
    values.push_back(readint());
  }),
            0);
  EXPECT_THAT(values, ElementsAre(200, 280, 7));
}

TEST_F(ConsoleTest, ReadlnWithNothingReadWaitsForAWholeLineAndDropsIt) {
  HeadlessRun run("skip me{Enter}9{Enter}");
  int16_t value = 0;
  EXPECT_EQ(run.run([&] {
    readln();
    value = readint();
  }),
            0);
  EXPECT_EQ(value, 9);
}

TEST_F(ConsoleTest, ReadcharTakesCharactersOfTheLineThenTheLineEnd) {
  HeadlessRun run("{Enter}yes{Enter}");
  std::string chars;
  EXPECT_EQ(run.run([&] {
    chars += readchar();  // the empty line
    readln();
    chars += readchar();
    chars += readchar();
    chars += readchar();
    chars += readchar();
  }),
            0);
  EXPECT_EQ(chars, "\ryes\r");
}

TEST_F(ConsoleTest, InvalidNumberShowsTheRuntimeErrorAndEndsWith106) {
  HeadlessRun run("200,280{Enter}");
  EXPECT_EQ(run.run([] { readint(); }), kInvalidNumber);
  const std::string kMessage = "Runtime error 106: \"200,280\" is not a whole number; put blanks between numbers";
  // the typed line is echoed, and the message follows on the next line
  EXPECT_EQ(screen_row(run.session(), 0), "200,280");
  EXPECT_EQ(screen_row(run.session(), 1), kMessage);
  EXPECT_THAT(out(), HasSubstr(kMessage + "\n"));
}

TEST_F(ConsoleTest, BackspaceErasesTheEchoToo) {
  HeadlessRun run("12{Backspace}3{Enter}");
  EXPECT_EQ(run.run([] { readint(); }), 0);
  EXPECT_EQ(screen_row(run.session(), 0), "13");
}

// --- text files ---

class FileReadTest : public ConsoleTest {
 protected:
  // Writes `content` to a file of the test's own folder; gives its path.
  std::string file_with(const std::string& content) {
    const std::string path = fresh_folder("console-file") + "/input.txt";
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
};

// A file's text and what successive "readint(file); readln(file)" give.
struct FileCase {
  const char* name;
  std::string content;
  std::vector<int> values;
};

// Names a case in failure messages.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class FileLinesTest : public FileReadTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileLinesTest, ReadsTheFirstNumberOfEachLine) {
  const std::string path = file_with(GetParam().content);
  HeadlessRun run;
  std::vector<int> values;
  EXPECT_EQ(run.run([&] {
    TextFile file;
    openread(file, path.c_str());
    for (size_t i = 0; i < GetParam().values.size(); ++i) {
      values.push_back(readint(file));
      readln(file);
    }
  }),
            0);
  EXPECT_EQ(values, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileLinesTest,
    ::testing::Values(
        // the numbers after the first on a line are dropped; past the end every number is 0
        FileCase{"SeveralOnALine", "1 2 3\n4 5\n", {1, 4, 0, 0}},
        FileCase{"EmptyLinesFirst", "\n\r\n  \n\t5\r\n", {5, 0}},
        FileCase{"Signs", "-3\r\n+4\r\n", {-3, 4, 0}},
        FileCase{"NoLastLineEnd", "10", {10, 0, 0}},
        // character 26 ends the file, whatever follows it
        FileCase{"EndCharacterAfterNumber", "6\x1a" "7\n", {6, 0, 0}},
        FileCase{"EndCharacterOnALine", "8\n\x1a" "9\n", {8, 0, 0}}),
    CaseName{});

TEST_F(FileReadTest, NumbersOnOneLineReadInTurnUntilCharacter26) {
  const std::string path = file_with("1 2\x1a 3\n");
  HeadlessRun run;
  std::vector<int> values;
  EXPECT_EQ(run.run([&] {
    TextFile file;
    openread(file, path.c_str());
    for (int i = 0; i < 4; ++i) values.push_back(readint(file));
  }),
            0);
  EXPECT_THAT(values, ElementsAre(1, 2, 0, 0));
}

TEST_F(FileReadTest, BadTokenIsRuntimeError106) {
  const std::string path = file_with("12a\n");
  HeadlessRun run;
  EXPECT_EQ(run.run([&] {
    TextFile file;
    openread(file, path.c_str());
    readint(file);
  }),
            kInvalidNumber);
  EXPECT_THAT(out(), HasSubstr("Runtime error 106: \"12a\" is not a whole number"));
}

TEST_F(FileReadTest, MissingFileIsRuntimeError2NamingTheFile) {
  const std::string path = fresh_folder("console-missing") + "/absent.txt";
  HeadlessRun run;
  EXPECT_EQ(run.run([&] {
    TextFile file;
    openread(file, path.c_str());
  }),
            kFileNotFound);
  EXPECT_THAT(out(), HasSubstr("Runtime error 2: file not found: \"" + path + "\""));
}

// --- the call trace ---

TEST_F(ConsoleTest, TraceHasOneLinePerCallStampedWhenTheCallBegan) {
  const std::string path = fresh_folder("console-trace") + "/trace.txt";
  Options options;
  options.trace_path = path;
  {
    // the line of numbers comes 100 ms after 'x' was taken, so readint waits for it
    HeadlessRun run("x{wait 100}5 2.5{Enter}", options);
    EXPECT_EQ(run.run([] {
      getch();
      delay(10);
      kbhit();
      writetext("a\"b\\c");
      writeline("one\ntwo\tthree");
      readint();
      readreal();
    }),
              0);
  }
  EXPECT_THAT(trace_lines(path), ElementsAre("0 getch -> 120", "0 delay 10", "10 kbhit -> 0",
                                            R"(10 writetext "a\"b\\c")", R"(10 writeline "one\ntwo\tthree")",
                                            "10 readint -> 5", "100 readreal -> 2.5"));
}

}  // namespace
}  // namespace rc::test
