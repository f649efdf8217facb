// The files an installation is given that the build writes from the
// project's own: the README's tables read, their Markdown written as roff
// for the man pages, and a program's icon made from its pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "image.h"
#include "markdown.h"
#include "program_icon.h"
#include "support/case_names.h"
#include "support/programs.h"

namespace {

namespace fs = std::filesystem;
using rc::install::MarkdownTable;

// A cell's Markdown and the roff and the plain text it is written as.
struct InlineCase {
  // GoogleTest takes only letters, digits and underscores in a parameterized test's name, so the
  // spaces, commas and apostrophes in these names must not reach it as they stand.
  std::string name;
  std::string markdown, roff, plain;
};

class InlineMarks : public ::testing::TestWithParam<InlineCase> {};

// Both writers get the same Markdown and must return the whole expected text. The checks are
// EXPECTs, so a wrong roff text does not hide a wrong plain one.
TEST_P(InlineMarks, AreWrittenAsRoffAndAsPlainText) {
  EXPECT_EQ(rc::install::roff_text(GetParam().markdown), GetParam().roff);
  EXPECT_EQ(rc::install::plain_text(GetParam().markdown), GetParam().plain);
}

// In roff `\fB` turns bold on and `\fR` goes back to roman, `\-` is a minus sign, `\e` prints a
// backslash, and `\&` prints nothing but keeps a dot from being first on its line, where it would
// start a request. So `--keys` in code becomes `\-\-keys`, while "8-connected" outside code keeps
// its plain hyphen. In the link case the last bracket is no part of the link and has to survive.
INSTANTIATE_TEST_SUITE_P(
    Markdown, InlineMarks,
    ::testing::Values(
        InlineCase{"code is bold, its minus signs no hyphens", "`--keys SCRIPT`, `--keys @FILE`",
                   R"(\fB\-\-keys SCRIPT\fR, \fB\-\-keys @FILE\fR)", "--keys SCRIPT, --keys @FILE"},
        InlineCase{"a hyphen in words stays one", "4- and 8-connected", "4- and 8-connected", "4- and 8-connected"},
        InlineCase{"strong text is bold", "**Call** (step a call)", R"(\fBCall\fR (step a call))", "Call (step a call)"},
        InlineCase{"a link is its text", "figures in [docs/performance.md](docs/performance.md))",
                   "figures in docs/performance.md)", "figures in docs/performance.md)"},
        InlineCase{"code in a link is bold", "[`x`](y) z", R"(\fBx\fR z)", "x z"},
        InlineCase{"brackets that are no link stay", "[PROGRAM] DIR... (a folder)", "[PROGRAM] DIR... (a folder)",
                   "[PROGRAM] DIR... (a folder)"},
        InlineCase{"a backslash is roff's escape written out", R"(`\n` and `\xHH`)", R"(\fB\en\fR and \fB\exHH\fR)",
                   R"(\n and \xHH)"},
        InlineCase{"an escaped mark is the mark", R"(a \* b)", "a * b", "a * b"},
        InlineCase{"a leading dot is no request", ".case files", R"(\&.case files)", ".case files"},
        InlineCase{"a lone backquote is a backquote", "a ` b", "a ` b", "a ` b"}),
    rc::test::CaseName());

// A table row and its cells.
struct RowCase {
  std::string name;
  std::string row;
  // In order and without the outer bars, which make no empty cells of their own; an empty cell
  // between two bars does count.
  std::vector<std::string> cells;
};

class TableRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(TableRow, SplitsIntoItsCells) { EXPECT_EQ(rc::install::table_cells(GetParam().row), GetParam().cells); }

// Only the bar's escape is undone here. The backquotes stay in the cell, as inline marks are for
// roff_text and plain_text to read, and they do not shield a bar: "`a|b`" gives the two cells "`a"
// and "b`".
INSTANTIATE_TEST_SUITE_P(
    Markdown, TableRow,
    ::testing::Values(RowCase{"cells without their spaces", "| a |  b c  |", {"a", "b c"}},
                      RowCase{"an escaped bar is the cell's", R"(| `a\|b` | c |)", {"`a|b`", "c"}},
                      RowCase{"a bar ends a cell in code too", "| `a|b` |", {"`a", "b`"}},
                      RowCase{"an empty cell", "| a |  |", {"a", ""}}),
    rc::test::CaseName());

// A README with tables at several levels, one in fenced code, and
// sections without any.
const std::string kReadme = R"(# Title

## Options

The lead's first paragraph
goes on here.

Its second.

```
| fenced | no table |
|---|---|
```

| option | what it does |
|---|---|
| `--a` | the first |
| `--b` | the second |

After the table.

### Exit codes

| code | meaning |
|---|---|
| 0 | a normal run |

## Without a table

Words only.

## Last

| x | y |
|---|---|
)";

// Under "## Options" the wrapped lines of a paragraph are joined by a space and a blank line ends
// it. The fenced lines look like a table but are neither the table nor part of the lead, and
// "After the table." comes too late to count. The row of dashes is in neither columns nor rows.
TEST(Markdown, ATableIsTheFirstUnderItsHeadingWithTheParagraphsBeforeIt) {
  MarkdownTable table;
  std::string error;
  ASSERT_TRUE(rc::install::markdown_table(kReadme, "## Options", &table, &error)) << error;
  EXPECT_EQ(table.lead, (std::vector<std::string>{"The lead's first paragraph goes on here.", "Its second."}));
  EXPECT_EQ(table.columns, (std::vector<std::string>{"option", "what it does"}));
  EXPECT_EQ(table.rows, (std::vector<std::vector<std::string>>{{"`--a`", "the first"}, {"`--b`", "the second"}}));
  // A fresh table, so that nothing left from the first call can pass for a result of the second.
  MarkdownTable codes;
  ASSERT_TRUE(rc::install::markdown_table(kReadme, "### Exit codes", &codes, &error)) << error;
  EXPECT_EQ(codes.rows, (std::vector<std::vector<std::string>>{{"0", "a normal run"}}));
}

// "## Last" does have a table further down, so a search that ran on past the next heading would
// wrongly succeed. The two failures have different messages, and the second call must replace the
// text the first left in `error`.
TEST(Markdown, AHeadingWithoutATableBeforeTheNextIsSaid) {
  MarkdownTable table;
  std::string error;
  EXPECT_FALSE(rc::install::markdown_table(kReadme, "## Without a table", &table, &error));
  EXPECT_EQ(error, "the README holds no table under \"## Without a table\"");
  EXPECT_FALSE(rc::install::markdown_table(kReadme, "## Missing", &table, &error));
  EXPECT_EQ(error, "the README has no heading \"## Missing\"");
}

// --- icons ---

constexpr int kScreenWidth = 640, kGraphicsHeight = 480, kTextHeight = 400;
// Indexes into the palette that screen() fills, not brightnesses: 15 stands for the grey level
// 240.
constexpr uint8_t kBlack = 0, kWhite = 15;

// A picture of the screen's palette, all `fill`.
rc::IndexedImage screen(int height, uint8_t fill) {
  rc::IndexedImage picture{kScreenWidth, height, std::vector<uint8_t>(static_cast<size_t>(kScreenWidth) * height, fill),
                           {}};
  // Sixteen different greys from 0 to 240, the largest being 15 * 16, which still fits a byte.
  for (int i = 0; i < 16; ++i) picture.palette.push_back({uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16)});
  return picture;
}

// Each picture would give a different icon: the first is all index 9, the third all white, and
// only the second has a white line on black. At 16 pixels, 40 columns of the screen fall into one
// of the icon's, so the line fills a fortieth of its column and must still come out fully white,
// neither dropped nor blended.
TEST(ProgramIcon, KeepsTheLastGraphicsItsOneWideLinesSeenAtFourToThree) {
  const std::string folder = rc::test::fresh_folder("icon");
  rc::IndexedImage graphics = screen(kGraphicsHeight, kBlack);
  constexpr int kLine = 320;  // a one-pixel line down the middle
  for (int y = 0; y < kGraphicsHeight; ++y) graphics.pixels[y * kScreenWidth + kLine] = kWhite;
  ASSERT_TRUE(rc::write_png(folder + "/001.png", screen(kGraphicsHeight, 9)));
  ASSERT_TRUE(rc::write_png(folder + "/002.png", graphics));
  // Its height of 400 instead of 480 is what sets it apart from the graphics; being last, it would
  // be chosen if only the order counted.
  ASSERT_TRUE(rc::write_png(folder + "/003.png", screen(kTextHeight, kWhite)));  // the text screen after the graphics
  std::string error;
  constexpr int kSize = 16;
  ASSERT_TRUE(rc::install::write_icons(folder, folder + "/icons", "rasterclass-test", {kSize}, &error)) << error;
  rc::IndexedImage icon;
  ASSERT_TRUE(rc::read_png(folder + "/icons/16x16/apps/rasterclass-test.png", &icon, &error)) << error;
  // The loop below indexes the pixels by kSize, so a wrong size has to end the test here.
  ASSERT_EQ(icon.width, kSize);
  ASSERT_EQ(icon.height, kSize);
  // 4:3 in the square: two rows of the background above and below the picture
  constexpr int kShownFrom = 2, kShownTo = 14, kLineColumn = kLine * kSize / kScreenWidth;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool line = x == kLineColumn && y >= kShownFrom && y < kShownTo;
      EXPECT_EQ(icon.pixels[y * kSize + x], line ? kWhite : kBlack) << "at (" << x << ", " << y << ")";
    }
  }
  fs::remove_all(folder);
}

// The one picture has the text screen's height, so there is nothing to make an icon from. The call
// must fail before it creates the output folder, leaving no empty one behind.
TEST(ProgramIcon, ADemoOfTextAloneMakesNone) {
  const std::string folder = rc::test::fresh_folder("icon-text");
  ASSERT_TRUE(rc::write_png(folder + "/001.png", screen(kTextHeight, kWhite)));
  std::string error;
  EXPECT_FALSE(rc::install::write_icons(folder, folder + "/icons", "rasterclass-test", {16}, &error));
  EXPECT_NE(error.find("hold no picture of graphics"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(folder + "/icons"));
  fs::remove_all(folder);
}

}  // namespace
