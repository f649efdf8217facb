// The window's source panel, in-process: which rows it shows for a call
// (the call's line highlighted and kept in view, long lines cut, the
// Russian of the sources in CP866 codes, the calls latest first), how its
// rows become pixels, and where picture and panel go in a drawable.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "backends/window/source_panel.h"
#include "cp866.h"
#include "support/case_names.h"

namespace rc::test {
namespace {

// A source of `lines` lines, each saying its number: "line 7".
std::string numbered_source(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// The panel's rows of a source that kind.
std::vector<PanelRow> rows_of(PanelRowKind kind, const std::vector<PanelRow>& rows) {
  std::vector<PanelRow> of;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(of), [&](const PanelRow& row) { return row.kind == kind; });
  return of;
}

// A panel of 30 rows, the height of the picture at 1x, has 15 rows of
// source under its header.
constexpr int kRows = 30;
constexpr int kSourceRows = kRows - 1 - kPanelCallRows - kPanelGlossRows - 1 - kPanelHelpRows;

struct ViewCase {
  const char* name;
  int lines;             // in the file
  unsigned line;         // the call's
  int current_row;       // where among the source rows it is highlighted
};

void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

const ViewCase kViews[] = {
    // centred where the file allows it
    {"MiddleOfALongFile", 200, 100, kSourceRows / 2},
    // the file's first lines stay at the top, its last at the bottom
    {"NearTheStart", 200, 3, 2},
    {"NearTheEnd", 200, 199, kSourceRows - 2},
    {"ShortFile", 5, 4, 3},
};

class PanelView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(PanelView, KeepsTheCallsLineInView) {
  const ViewCase& c = GetParam();
  const std::string source = numbered_source(c.lines);
  const PanelContent content{.place = {"prog/prog.cpp", c.line}, .source = source, .calls = {"putpixel 1 2 3"}};
  const std::vector<PanelRow> rows = panel_rows(content, kRows);
  ASSERT_EQ(rows.size(), size_t(kRows));
  EXPECT_EQ(rows[0].kind, PanelRowKind::Header);
  EXPECT_EQ(rows[0].text, "prog/prog.cpp");
  const auto current = std::find_if(rows.begin(), rows.end(), [](const PanelRow& r) { return r.kind == PanelRowKind::Current; });
  ASSERT_NE(current, rows.end());
  EXPECT_EQ(current - rows.begin() - 1, c.current_row);
  EXPECT_EQ(rows_of(PanelRowKind::Current, rows).size(), 1u);
  // numbered in four columns: "  97 line 97"
  std::string number = std::to_string(c.line);
  number.insert(0, 4 - number.size(), ' ');
  EXPECT_EQ(current->text, number + " line " + std::to_string(c.line));
}

INSTANTIATE_TEST_SUITE_P(Window, PanelView, ::testing::ValuesIn(kViews), CaseName{});

// A line longer than the panel is cut, its last glyph the mark that it
// goes on; one that just fits keeps its last character.
TEST(SourcePanel, CutsLongLinesWithAMarkAndShowsTheRussianInCp866) {
  const std::string russian = "  outtextxy(50, 400, \"Заполнение треугольника линиями\");";
  const std::string fits(kPanelColumns - 5, 'y');
  const std::string source = "\t" + std::string(100, 'x') + "\n" + russian + "\n" + fits + "\n";
  const PanelContent content{.place = {"prog/prog.cpp", 2}, .source = source};
  const std::vector<PanelRow> rows = panel_rows(content, kRows);
  // a tab moves to column 8, and the line stops at the panel's edge
  EXPECT_EQ(rows[1].text, "   1 " + std::string(3, ' ') + std::string(kPanelColumns - 9, 'x') + kPanelGoesOn);
  EXPECT_EQ(rows[2].kind, PanelRowKind::Current);
  EXPECT_EQ(rows[2].text, to_cp866("   2 " + russian));
  EXPECT_EQ(rows[3].text, "   3 " + fits);
}

TEST(SourcePanel, ListsTheCallsLatestFirstThenGlossesStatusAndKeys) {
  std::vector<std::string> calls;
  for (int i = 8; i >= 1; --i) calls.push_back("delay " + std::to_string(i));
  const PanelContent content{.place = {"prog/prog.cpp", 1}, .source = "x\n", .calls = calls, .glosses = {"Press a key"},
                              .status = "picture 3 of 9, history from 0 ms"};
  const std::vector<PanelRow> rows = panel_rows(content, kRows);
  const auto latest = rows_of(PanelRowKind::LatestCall, rows);
  ASSERT_EQ(latest.size(), 1u);
  EXPECT_EQ(latest[0].text, "> delay 8");
  const auto earlier = rows_of(PanelRowKind::Call, rows);
  ASSERT_EQ(earlier.size(), size_t(kPanelCallRows - 1));
  EXPECT_EQ(earlier.front().text, "  delay 7");
  EXPECT_EQ(earlier.back().text, "  delay 1");
  EXPECT_EQ(rows_of(PanelRowKind::Gloss, rows)[0].text, "Press a key");
  EXPECT_EQ(rows_of(PanelRowKind::Status, rows)[0].text, "picture 3 of 9, history from 0 ms");
  // the key help closes the panel, and names the panel's own key
  const auto help = rows_of(PanelRowKind::Help, rows);
  ASSERT_EQ(help.size(), size_t(kPanelHelpRows));
  EXPECT_EQ(rows.back().kind, PanelRowKind::Help);
  EXPECT_NE(help.back().text.find("Ctrl+S"), std::string::npos);
}

// The routines stand under the calls, innermost first, a recursion one
// row with its count in ASCII; the first row gives the run's deepest, and
// the last the rows that do not fit. The source gives up their rows.
TEST(SourcePanel, ShowsTheRoutinesInnermostFirstUnderTheCalls) {
  const std::vector<StackRow> stack = {{"StopsScan", "f.cpp", 165, 1}, {"Link4", "f.cpp", 112, 2401},
                                       {"SeedFillScreen", "f.cpp", 215, 1}, {"program_main", "f.cpp", 240, 1}};
  // the content holds a view of the source, which must outlive it
  const std::string source = numbered_source(40);
  const PanelContent content{.place = {"prog/prog.cpp", 1}, .source = source,
                             .calls = {"putpixel 1 2 3"}, .stack = stack, .deepest = 2403};
  const std::vector<PanelRow> rows = panel_rows(content, kRows);
  ASSERT_EQ(rows.size(), size_t(kRows));
  const std::vector<std::string> want = {"StopsScan at 165, deepest 2,403", "Link4 x 2,401 at 112",
                                         "SeedFillScreen at 215 (1 more to program_main)"};
  std::vector<std::string> shown;
  for (const PanelRow& row : rows_of(PanelRowKind::Routine, rows)) shown.push_back(row.text);
  EXPECT_EQ(shown, want);
  const auto first = std::find_if(rows.begin(), rows.end(), [](const PanelRow& r) { return r.kind == PanelRowKind::Routine; });
  EXPECT_EQ((first - 1)->kind, PanelRowKind::Call) << "right under the calls";
  EXPECT_EQ(rows_of(PanelRowKind::Source, rows).size() + rows_of(PanelRowKind::Current, rows).size(),
            size_t(kSourceRows - kPanelStackRows));
}

// The strip darkens with the depth of each stretch of time and marks the
// deepest with a full block; program_main alone stays blank.
TEST(SourcePanel, DrawsTheDepthOverTimeAsAStripOfShades) {
  const std::vector<DepthSpan> spans = {{0, 100, 1, 1}, {100, 200, 2, 500}, {200, 300, 400, 1000}, {300, 400, 1, 2}};
  EXPECT_EQ(depth_strip(spans, 4), " \xB1\xDB\xB0");
  EXPECT_EQ(depth_strip({}, 4), "");
  const PanelContent content{.place = {"prog/prog.cpp", 1}, .stack = {{"program_main", "f.cpp", 9, 1}}, .deepest = 1000,
                             .depths = spans};
  const std::vector<PanelRow> rows = panel_rows(content, kRows);
  const std::vector<PanelRow> depth = rows_of(PanelRowKind::Depth, rows);
  ASSERT_EQ(depth.size(), 1u);
  EXPECT_EQ(depth[0].text, depth_strip(spans, kPanelColumns));
  // a shallow stack keeps the routines' rows, blank, so the source stays put
  EXPECT_EQ(rows_of(PanelRowKind::Routine, rows).size(), size_t(kPanelStackRows));
}

struct OriginCase {
  const char* name;
  PixelOrigin origin;
  std::vector<std::string> rows;  // as the panel's codes hold them
};

void PrintTo(const OriginCase& c, std::ostream* out) { *out << c.name; }

// The separator of the views' origin text, as code page 866 draws it.
const std::string kDot = "\xFA";

const OriginCase kOrigins[] = {
    // too long for a row: broken before the site, the rest indented
    {"PaintedTwice",
     {.x = 420, .y = 150, .colour = 9, .call_number = 2113, .call = "putpixel 420 150 9",
      .site = "rasterfill/rasterfill.cpp:111", .ms = 3752, .before = 1900},
     {"(420, 150) colour 9 " + kDot + " call 2,113 putpixel 420 150 9",
      "  rasterfill/rasterfill.cpp:111 " + kDot + " 3.752 s",
      "Enter: to call 2,113   Up: the one before, 1,900   Esc: put away"}},
    {"PaintedOnce",
     {.x = 3, .y = 4, .colour = 4, .call_number = 7, .call = "line 0 4 9 4", .site = "f/f.cpp:9", .ms = 12},
     {"(3, 4) colour 4 " + kDot + " call 7 line 0 4 9 4 " + kDot + " f/f.cpp:9 " + kDot + " 0.012 s", "",
      "Enter: to call 7   Up: none before   Esc: put away"}},
    {"Unchanged",
     {.x = 5, .y = 6, .unchanged = true, .since_ms = 12800, .call = "", .site = ""},
     {"(5, 6) colour 0", "  unchanged since 12.8 s, where the history starts", "Esc: put away"}},
};

class PanelOrigin : public ::testing::TestWithParam<OriginCase> {};

// A pixel's origin stands in rows of its own over the status, in the
// panel's font (which has the views' separator, if not their times sign),
// with the keys that go from it; the source gives up their rows.
TEST_P(PanelOrigin, StandsOverTheStatusWithItsKeys) {
  const OriginCase& c = GetParam();
  ASSERT_TRUE(cp866_from_unicode(U'\u00b7'));
  const std::string source = numbered_source(40);
  const PanelContent content{.place = {"prog/prog.cpp", 1}, .source = source, .status = "call 7",
                             .origin = c.origin};
  const std::vector<PanelRow> rows = panel_rows(content, kRows);
  ASSERT_EQ(rows.size(), size_t(kRows));
  std::vector<std::string> shown;
  for (const PanelRow& row : rows_of(PanelRowKind::Origin, rows)) shown.push_back(row.text);
  EXPECT_EQ(shown, c.rows);
  const auto status = std::find_if(rows.begin(), rows.end(), [](const PanelRow& r) { return r.kind == PanelRowKind::Status; });
  ASSERT_NE(status, rows.end());
  EXPECT_EQ((status - 1)->kind, PanelRowKind::Origin);
  EXPECT_EQ(rows_of(PanelRowKind::Source, rows).size() + rows_of(PanelRowKind::Current, rows).size(),
            size_t(kSourceRows - kPanelOriginRows));
}

INSTANTIATE_TEST_SUITE_P(Window, PanelOrigin, ::testing::ValuesIn(kOrigins), CaseName{});

// Before any call, or for a file the sources do not hold, the header says
// so and no line is highlighted.
TEST(SourcePanel, SaysWhenThereIsNoSourceToShow) {
  for (const PanelContent& content : {PanelContent{}, PanelContent{.place = {"elsewhere.cpp", 3}}}) {
    const std::vector<PanelRow> rows = panel_rows(content, kRows);
    EXPECT_NE(rows[0].text.find(content.place.file.empty() ? "no call" : "not among"), std::string::npos);
    EXPECT_TRUE(rows_of(PanelRowKind::Current, rows).empty());
  }
}

// Each row is a glyph high, on a paper of its kind: the highlighted one's
// stands out from the other source rows.
TEST(SourcePanel, DrawsEachRowOnItsOwnPaper) {
  const std::string source = numbered_source(40);
  const PanelContent content{.place = {"prog/prog.cpp", 20}, .source = source};
  const int kHeight = kRows * kPanelRowHeight;
  const ArgbImage panel = panel_of(content, kHeight);
  ASSERT_EQ(panel.width, kPanelWidth);
  ASSERT_EQ(panel.height, kHeight);
  const std::vector<PanelRow> rows = panel_rows(content, kRows);
  // the last column is blank in every row here: the row's paper
  const auto paper = [&](size_t row) { return panel.pixels[(row * kPanelRowHeight) * panel.width + panel.width - 1]; };
  const size_t current = std::find_if(rows.begin(), rows.end(), [](const PanelRow& r) { return r.kind == PanelRowKind::Current; }) - rows.begin();
  EXPECT_NE(paper(current), paper(current - 1));
  EXPECT_EQ(paper(current - 1), paper(current + 1));
  EXPECT_NE(paper(0), paper(1)) << "the header stands out";
}

// The texts "text 1" ... "text N".
std::vector<std::string> texts(int count) {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back("text " + std::to_string(i));
  return out;
}

struct GlossCase {
  const char* name;
  int glosses;
  size_t page;
  std::vector<std::string> shown;  // the gloss rows' texts, blanks included
  std::string note;                // the page's note, none when they fit
};

void PrintTo(const GlossCase& c, std::ostream* out) { *out << c.name; }

// The texts "text FROM" ... "text TO".
std::vector<std::string> texts(int from, int to) {
  std::vector<std::string> all = texts(to);
  return {all.begin() + from - 1, all.end()};
}

// At 30 rows the source keeps kPanelLeastSourceRows, which leaves the
// glosses nine rows: eight glosses a page and the page's note. The pages
// count up from the last glosses, the screen's bottom.
const GlossCase kGlossCases[] = {
    {"OneTakesTwoRows", 1, 0, {"text 1", ""}, ""},
    {"FourAllInTheirOrder", 4, 0, {"text 1", "text 2", "text 3", "text 4"}, ""},
    {"NineJustFit", 9, 0, texts(9), ""},
    {"TwentyLastPageFirst", 20, 0, texts(13, 20), "13-20 of 20 texts, the others in turn"},
    {"TwentyPageBefore", 20, 1, texts(5, 12), "5-12 of 20 texts, the others in turn"},
    {"TwentyFirstPage", 20, 2, {"text 1", "text 2", "text 3", "text 4", "", "", "", ""},
     "1-4 of 20 texts, the others in turn"},
    {"TwentyRoundAgain", 20, 3, texts(13, 20), "13-20 of 20 texts, the others in turn"},
};

class PanelGlosses : public ::testing::TestWithParam<GlossCase> {};

// Every gloss is shown, in the order given: all at once while they fit
// beside the source's least rows, else a page at a time.
TEST_P(PanelGlosses, ShowsEveryGlossAPageAtATime) {
  const GlossCase& c = GetParam();
  const std::string source = numbered_source(200);
  const PanelContent content{
      .place = {"prog/prog.cpp", 100}, .source = source, .glosses = texts(c.glosses), .gloss_page = c.page};
  const std::vector<PanelRow> rows = panel_rows(content, kRows);
  ASSERT_EQ(rows.size(), size_t(kRows));
  std::vector<std::string> shown;
  for (const PanelRow& row : rows_of(PanelRowKind::Gloss, rows)) shown.push_back(row.text);
  EXPECT_EQ(shown, c.shown);
  const auto notes = rows_of(PanelRowKind::Note, rows);
  EXPECT_EQ(notes.empty() ? "" : notes[0].text, c.note);
  EXPECT_EQ(gloss_pages(content, kRows), c.note.empty() ? 1u : 3u);
  const size_t source_rows = rows_of(PanelRowKind::Source, rows).size() + rows_of(PanelRowKind::Current, rows).size();
  EXPECT_GE(source_rows, size_t(kPanelLeastSourceRows));
}

INSTANTIATE_TEST_SUITE_P(Window, PanelGlosses, ::testing::ValuesIn(kGlossCases), CaseName{});

// While the program waits at its latest call, that call's row says so: for
// a key, or to the end of a delay.
TEST(SourcePanel, MarksTheCallTheProgramWaitsAt) {
  for (const auto& [call, said] : {std::pair{"getch", "> waiting for a key: getch"},
                                  std::pair{"delay 500", "> waiting: delay 500"}}) {
    const PanelContent content{.place = {"prog/prog.cpp", 1}, .source = "x\n", .calls = {call, "putpixel 1 2 3"},
                               .waiting = true};
    const std::vector<PanelRow> rows = panel_rows(content, kRows);
    const auto waiting = rows_of(PanelRowKind::Waiting, rows);
    ASSERT_EQ(waiting.size(), 1u) << call;
    EXPECT_EQ(waiting[0].text, said);
    EXPECT_TRUE(rows_of(PanelRowKind::LatestCall, rows).empty());
  }
}

// What the history dropped is said above the status, and only when it did.
TEST(SourcePanel, SaysWhatTheHistoryDropped) {
  const std::string kept = "history from 12.8 s: older pictures dropped at the 1 MB cap";
  PanelContent content{.place = {"prog/prog.cpp", 1}, .source = "x\n", .status = "picture 1 of 9", .kept = kept};
  std::vector<PanelRow> rows = panel_rows(content, kRows);
  ASSERT_EQ(rows.size(), size_t(kRows));
  const auto status = std::find_if(rows.begin(), rows.end(), [](const PanelRow& r) { return r.kind == PanelRowKind::Status; });
  ASSERT_NE(status, rows.begin());
  EXPECT_EQ(*(status - 1), (PanelRow{PanelRowKind::Note, kept}));
  content.kept.clear();
  rows = panel_rows(content, kRows);
  EXPECT_TRUE(rows_of(PanelRowKind::Note, rows).empty());
}

// Drawn anew only where its rows changed, the panel holds the very pixels
// of one drawn whole, and says which rows it drew.
TEST(SourcePanel, RedrawsOnlyTheRowsThatChanged) {
  const std::string source = numbered_source(200);
  const int kHeight = kRows * kPanelRowHeight;
  PanelContent content{.place = {"prog/prog.cpp", 100}, .source = source, .calls = {"putpixel 1 2 3"}};
  ArgbImage panel = blank_panel(kHeight);
  const std::vector<PanelRow> before = panel_rows(content, kRows);
  EXPECT_EQ(redraw_panel(panel, {}, before), std::pair(0, kRows));
  content.calls = {"delay 1", "putpixel 1 2 3"};
  const std::vector<PanelRow> after = panel_rows(content, kRows);
  const auto [first, end] = redraw_panel(panel, before, after);
  // the two calls' rows, under the header and the source
  const int kCallsRow = kRows - kPanelCallRows - kPanelGlossRows - 1 - kPanelHelpRows;
  EXPECT_EQ(first, kCallsRow);
  EXPECT_EQ(end, kCallsRow + 2);
  EXPECT_EQ(panel.pixels, panel_of(content, kHeight).pixels);
}

struct LayoutCase {
  const char* name;
  int width, height;
  bool panel;
  SDL_Rect picture, panel_place;
  int panel_height;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

const LayoutCase kLayouts[] = {
    {"PictureAt1x", 640, 480, false, {0, 0, 640, 480}, {}, 0},
    {"PictureLetterboxedAt2x", 1500, 1100, false, {110, 70, 1280, 960}, {}, 0},
    {"PictureShrunkBelow1x", 320, 480, false, {0, 120, 320, 240}, {}, 0},
    // the panel beside the picture at 1x, the window grown by its width
    {"PanelAt1x", 640 + kPanelWidth, 480, true, {0, 0, 640, 480}, {640, 0, kPanelWidth, 480}, 480},
    // at 2x the panel keeps its own pixels, and shows twice the rows
    {"PanelBesidePictureAt2x", 1280 + kPanelWidth, 960, true, {0, 0, 1280, 960}, {1280, 0, kPanelWidth, 960}, 960},
    // at 4x the panel is drawn at 2x
    {"PanelAt2xBesidePictureAt4x", 2560 + 2 * kPanelWidth, 1920, true, {0, 0, 2560, 1920},
     {2560, 0, 2 * kPanelWidth, 1920}, 960},
    // no room for the panel at 2x: the picture goes down to 1x, both centred
    {"PanelTakesTheRoomOf2x", 1500, 1100, true, {174, 310, 640, 480}, {814, 310, kPanelWidth, 480}, 480},
    // not even 1x with the panel: both shrink together
    {"BothShrunk", 576, 480, true, {0, 120, 320, 240}, {320, 120, 256, 240}, 480},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PlacesPictureAndPanel) {
  const LayoutCase& c = GetParam();
  const WindowLayout layout = window_layout(c.width, c.height, c.panel);
  const auto same = [](const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; };
  EXPECT_TRUE(same(layout.picture, c.picture))
      << layout.picture.x << ", " << layout.picture.y << ", " << layout.picture.w << " x " << layout.picture.h;
  EXPECT_TRUE(same(layout.panel, c.panel_place))
      << layout.panel.x << ", " << layout.panel.y << ", " << layout.panel.w << " x " << layout.panel.h;
  EXPECT_EQ(layout.panel_height, c.panel_height);
}

INSTANTIATE_TEST_SUITE_P(Window, Layout, ::testing::ValuesIn(kLayouts), CaseName{});

struct ClickCase {
  const char* name;
  SDL_Point at;             // in the window's units
  Extent window, drawable;  // their sizes
  bool panel;
  Extent picture;
  std::optional<SDL_Point> pixel;
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

const Extent kVga{640, 480};
const ClickCase kClicks[] = {
    {"At1x", {420, 150}, kVga, kVga, false, kVga, SDL_Point{420, 150}},
    {"LastPixelAt1x", {639, 479}, kVga, kVga, false, kVga, SDL_Point{639, 479}},
    // letterboxed at 2x from (110, 70): each pixel two of the window's
    {"LetterboxedAt2x", {110 + 841, 70 + 301}, {1500, 1100}, {1500, 1100}, false, kVga, SDL_Point{420, 150}},
    {"OnTheLetterbox", {109, 500}, {1500, 1100}, {1500, 1100}, false, kVga, std::nullopt},
    // a mode of fewer pixels fills the same 4:3 place
    {"LowResolutionMode", {421, 301}, kVga, kVga, false, {320, 200}, SDL_Point{210, 125}},
    {"BesideThePanelAt1x", {639, 0}, {640 + kPanelWidth, 480}, {640 + kPanelWidth, 480}, true, kVga, SDL_Point{639, 0}},
    {"OnThePanel", {640, 0}, {640 + kPanelWidth, 480}, {640 + kPanelWidth, 480}, true, kVga, std::nullopt},
    // both shrunk to fit: the picture at half size
    {"Shrunk", {101, 121}, {576, 480}, {576, 480}, true, kVga, SDL_Point{202, 2}},
    // a high-DPI desktop: the window's unit is two of the drawable's pixels
    {"HighDpiAt2x", {420, 150}, kVga, {1280, 960}, false, kVga, SDL_Point{420, 150}},
};

class Click : public ::testing::TestWithParam<ClickCase> {};

TEST_P(Click, FindsThePicturesOwnPixel) {
  const ClickCase& c = GetParam();
  const std::optional<SDL_Point> pixel = picture_pixel_at(c.at, c.window, c.drawable, c.panel, c.picture);
  ASSERT_EQ(pixel.has_value(), c.pixel.has_value());
  if (pixel) {
    EXPECT_EQ(std::pair(pixel->x, pixel->y), std::pair(c.pixel->x, c.pixel->y));
  }
}

INSTANTIATE_TEST_SUITE_P(Window, Click, ::testing::ValuesIn(kClicks), CaseName{});

}  // namespace
}  // namespace rc::test
