// The sites that --trace-sites gives calls, in the programs' demo runs: a
// table of calls whose site must be a given line, each line found by
// searching its file for the call, in the routine it belongs to.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "program_list.h"
#include "support/case_names.h"
#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {
namespace {

const std::string kRoot = RASTERCLASS_SOURCE_DIR;

struct SiteCase {
  const char* name;
  const char* program;       // run through its demo
  std::string after;         // the call looked for is the first after this one; empty: from the start
  std::string call;          // the call: its whole text, or its first words
  std::string file;          // where its site must be, relative to the root
  std::string routine;       // text of a line above the call's, where its routine (or part) begins
  std::string needle;        // the call as it stands on its line, the first such line below `routine`
};
void PrintTo(const SiteCase& c, std::ostream* out) { *out << c.name; }

// The number (from 1) of the first line holding `needle` at or below the
// first line holding `routine`; 0 when there is none.
unsigned line_of(const std::string& file, const std::string& routine, const std::string& needle) {
  std::ifstream in(kRoot + "/" + file);
  bool inside = false;
  unsigned number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    inside = inside || line.find(routine) != std::string::npos;
    if (inside && line.find(needle) != std::string::npos) return number;
  }
  return 0;
}

// The program's demo, traced with sites; each program is run once.
const std::vector<std::string>& sited_demo(const std::string& program) {
  static std::map<std::string, std::vector<std::string>> runs;
  if (runs.contains(program)) return runs[program];
  const auto& programs = listed_programs();
  const auto listed =
      std::find_if(programs.begin(), programs.end(), [&](const Program& p) { return p.name == program; });
  std::vector<std::string> args = listed->demo_arguments();
  const std::string trace = fresh_folder("call-sites-" + program) + "/demo.trace";
  // clipburst's segments are random; these are the same in every run
  args.insert(args.end(), {"--trace", trace, "--trace-sites", "--seed", "1"});
  const ProgramResult result = run_program(program, args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return runs[program] = trace_lines(trace);
}

// Whether a call is `wanted`, or begins with its words.
bool is_call(const std::string& call, const std::string& wanted) {
  return call == wanted || call.starts_with(wanted + " ");
}

class CallSites : public ::testing::TestWithParam<SiteCase> {};

TEST_P(CallSites, NameTheLineOfTheCall) {
  const SiteCase& c = GetParam();
  const unsigned expected = line_of(c.file, c.routine, c.needle);
  ASSERT_NE(expected, 0u) << "no line holds " << c.needle << " below " << c.routine << " in " << c.file;
  const std::vector<std::string>& lines = sited_demo(c.program);
  bool looking = c.after.empty();
  for (const std::string& line : lines) {
    const SitedLine sited = sited_line(line);
    const std::string call = call_of(sited.line);
    if (!looking) {
      looking = is_call(call, c.after);
      continue;
    }
    if (!is_call(call, c.call)) continue;
    EXPECT_EQ(sited.file, c.file) << line;
    EXPECT_EQ(sited.number, expected) << line;
    return;
  }
  FAIL() << c.program << "'s demo makes no call " << c.call << (c.after.empty() ? "" : " after " + c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Demos, CallSites,
    ::testing::Values(
        SiteCase{"FourConnectedFillsPixel", "rasterfill", "", "putpixel 420 150 9", "rasterfill/rasterfill.cpp",
                 "void Link4(", "putpixel("},
        SiteCase{"EightConnectedFillsPixel", "rasterfill", "", "putpixel 230 130 9", "rasterfill/rasterfill.cpp",
                 "void Link8(", "putpixel("},
        // a call that gives a value: the site follows its result
        SiteCase{"PromptsKey", "rasterfill", "", "getch", "rasterfill/rasterfill.cpp", "void WaitForKey(", "getch("},
        SiteCase{"ScanFillsRun", "polyfill", "", "putpixel", "polyfill/fills.cpp", "void FillRow(", "putpixel("},
        SiteCase{"FourConnectedFillOfTheSharedFills", "polyfill", "outtextxy 250 150", "putpixel",
                 "polyfill/fills.cpp", "void Fill4(", "putpixel("},
        // through writeline's overload for a std::string
        SiteCase{"ComposedPrompt", "polyfill", "", "writeline \"Введите координату x 1 ребра\"",
                 "polyfill/polyfill.cpp", "void ReadPolygon(", "writeline(std::string("},
        // polyfile calls the fills it shares with polyfill: the site is theirs
        SiteCase{"LineFillOfAnotherProgramsFolder", "polyfile", "setcolor 14", "line", "polyfill/fills.cpp",
                 "void LineFill(", "line("},
        // the first test segment is invisible; the second, through the corner, is clipped and drawn
        SiteCase{"ClippedSegment", "clipburst", "rectangle", "line", "clipburst/clipburst.cpp", "void ClipAndDraw(",
                 "line("},
        SiteCase{"WholeSegment", "clipburst", "setcolor 6", "line", "clipburst/clipburst.cpp", "setcolor(BROWN)",
                 "line("},
        SiteCase{"SharedGraphicsStart", "pivotturn", "", "initgraph", "common/graphinit.cpp", "void GraphInit(",
                 "initgraph("},
        SiteCase{"SharedGraphicsResult", "solidspin", "", "graphresult", "common/graphinit.cpp", "void GraphInit(",
                 "graphresult("},
        SiteCase{"OwnDetection", "solidspin", "", "detectgraph", "solidspin/solidspin.cpp", "void StartTwoPages(",
                 "detectgraph("}),
    ProgramCaseName{});

}  // namespace
}  // namespace rc::test
