// One program's embedded texts, against the files they were made from and
// against a whole run of its demo: linked once for each program, with that
// program's texts and its name (tested_program.cpp), since each program's
// texts are its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "program_list.h"
#include "program_texts.h"
#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {

// The program whose texts this executable holds.
extern const char* const tested_program;

namespace {

const std::string kProgram = tested_program;
const std::filesystem::path kRoot = RASTERCLASS_SOURCE_DIR;

// The shared files each program calls, besides its own folder.
const std::map<std::string, std::vector<std::string>> kShared = {
    {"polyfile", {"polyfill/fills.cpp", "polyfill/fills.h"}},
    {"pivotturn", {"common/graphinit.cpp", "common/graphinit.h"}},
    {"stepturn", {"common/graphinit.cpp", "common/graphinit.h"}},
    {"wirespin", {"common/graphinit.cpp", "common/graphinit.h"}},
    {"solidspin", {"common/graphinit.cpp", "common/graphinit.h", "wirespin/perspective.cpp", "wirespin/perspective.h"}},
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> paths_of(const std::vector<SourceFile>& files) {
  std::vector<std::string> paths;
  for (const SourceFile& file : files) paths.emplace_back(file.path);
  return paths;
}

// The program's own file, the other C++ files of its folder, then the shared ones.
TEST(EmbeddedSources, AreTheFolderAndTheSharedFilesItCalls) {
  const std::string main = kProgram + "/" + kProgram + ".cpp";
  std::vector<std::string> own;
  for (const auto& entry : std::filesystem::directory_iterator(kRoot / kProgram)) {
    const std::string extension = entry.path().extension().string();
    const std::string path = kProgram + "/" + entry.path().filename().string();
    if ((extension == ".cpp" || extension == ".h") && path != main) own.push_back(path);
  }
  std::sort(own.begin(), own.end());
  std::vector<std::string> expected = {main};
  expected.insert(expected.end(), own.begin(), own.end());
  if (kShared.contains(kProgram)) {
    const auto& shared = kShared.at(kProgram);
    expected.insert(expected.end(), shared.begin(), shared.end());
  }
  EXPECT_EQ(paths_of(program_sources()), expected);
}

TEST(EmbeddedSources, EqualTheFilesOnDisk) {
  ASSERT_FALSE(program_sources().empty());
  for (const SourceFile& file : program_sources()) {
    EXPECT_EQ(file.text, read_file(kRoot / file.path)) << file.path;
    EXPECT_EQ(program_source(file.path), &file);
  }
}

TEST(Glosses, TableIsEmbeddedWholeAndWellFormed) {
  EXPECT_EQ(embedded_texts().glosses, read_file(kRoot / kProgram / "gloss.txt"));
  std::vector<std::string> problems;
  GlossTable table(embedded_texts().glosses, &problems);
  EXPECT_THAT(problems, ::testing::IsEmpty());
}

// The texts a call hands over, as its trace line quotes them, unescaped.
std::vector<std::string> texts_of(const std::string& call) {
  std::vector<std::string> texts;
  for (size_t i = call.find('"'); i != std::string::npos; i = call.find('"', i + 1)) {
    std::string text;
    for (++i; i < call.size() && call[i] != '"'; ++i) {
      if (call[i] != '\\') {
        text += call[i];
        continue;
      }
      const char escaped = call[++i];
      switch (escaped) {
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x':
          text += static_cast<char>(std::stoi(call.substr(i + 1, 2), nullptr, 16));
          i += 2;
          break;
        default: text += escaped;
      }
    }
    texts.push_back(text);
  }
  return texts;
}

// Cyrillic letters take two bytes in UTF-8, led by 0xD0 or 0xD1.
bool is_russian(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\xD0' || c == '\xD1'; });
}

// The source's lines, from 1.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines = {""};
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Whether a line of source calls `name`: the name, not inside a longer one
// (line in writeline), then an opening parenthesis.
bool calls(const std::string& line, const std::string& name) {
  auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
    if (at > 0 && identifier(line[at - 1])) continue;
    const size_t next = line.find_first_not_of(' ', at + name.size());
    if (next != std::string::npos && line[next] == '(') return true;
  }
  return false;
}

// The program's whole demo, traced with sites and without, once for all
// the tests below.
class DemoRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto& programs = listed_programs();
    const auto listed =
        std::find_if(programs.begin(), programs.end(), [](const Program& p) { return p.name == kProgram; });
    ASSERT_NE(listed, programs.end());
    const std::string folder = fresh_folder("program-texts-" + kProgram);
    // clipburst's segments are random: both runs draw the same ones
    const std::vector<std::string> seeded = {"--seed", "1"};
    for (const bool sites : {true, false}) {
      std::vector<std::string> args = listed->demo_arguments();
      const std::string trace = folder + (sites ? "/sites.trace" : "/plain.trace");
      args.insert(args.end(), {"--trace", trace});
      args.insert(args.end(), seeded.begin(), seeded.end());
      if (sites) args.push_back("--trace-sites");
      const ProgramResult result = run_program(kProgram, args);
      ASSERT_EQ(result.exit_code, 0) << result.err;
      (sites ? sited_ : plain_) = trace_lines(trace);
    }
  }

  static std::vector<std::string> sited_, plain_;
};
std::vector<std::string> DemoRun::sited_, DemoRun::plain_;

// The sites end the lines and change nothing else.
TEST_F(DemoRun, SitesChangeNothingElse) {
  ASSERT_EQ(sited_.size(), plain_.size());
  ASSERT_FALSE(sited_.empty());
  for (size_t i = 0; i < sited_.size(); ++i) {
    const SitedLine sited = sited_line(sited_[i]);
    ASSERT_FALSE(sited.file.empty()) << sited_[i];
    ASSERT_EQ(sited.line, plain_[i]);
  }
}

// Every site is a line of the program's embedded sources that calls the
// service by its name, so a view can always show the line of a call.
TEST_F(DemoRun, EverySiteIsALineThatMakesTheCall) {
  std::map<std::string, std::vector<std::string>> lines;
  for (const SourceFile& file : program_sources()) lines[std::string(file.path)] = lines_of(file.text);
  for (const std::string& line : sited_) {
    const SitedLine sited = sited_line(line);
    ASSERT_TRUE(lines.contains(sited.file)) << line;
    const std::vector<std::string>& source = lines[sited.file];
    ASSERT_GT(sited.number, 0u) << line;
    ASSERT_LT(sited.number, source.size()) << line;
    EXPECT_TRUE(calls(source[sited.number], name_of(call_of(sited.line)))) << line << "\n" << source[sited.number];
  }
}

// Every Russian text the demo writes has an entry in the program's table,
// with its English or left without one on purpose.
TEST_F(DemoRun, EveryRussianTextHasAGloss) {
  const std::vector<std::string> writers = {"outtextxy", "outtext", "writetext", "writeline"};
  for (const std::string& line : plain_) {
    const std::string call = call_of(line);
    if (std::find(writers.begin(), writers.end(), name_of(call)) == writers.end()) continue;
    for (const std::string& text : texts_of(call)) {
      if (!is_russian(text)) continue;
      EXPECT_TRUE(program_glosses().english(text).has_value()) << "no entry in " << kProgram << "/gloss.txt for \""
                                                               << text << "\"";
    }
  }
}

}  // namespace
}  // namespace rc::test
