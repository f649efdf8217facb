// The window's source panel: beside the picture, the program's own source
// around the line of the latest service call, that line highlighted and
// kept in view, the call with its arguments and the seven before it, the
// English of the texts on the screen, where the history stands while the
// program is held, and the teaching keys. It is drawn in the platform's
// own 8 x 16 font, so the Russian strings of the sources show as they are,
// and only ever into the window: snapshots, saved pictures and recordings
// never hold it.
//
// Everything here is pure: the rows from what the teaching view gives, the
// pixels from the rows, and where picture and panel go in the drawable, so
// that each can be tested without a window.
#pragma once
#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/teaching_view.h"
#include "backends/window/badge.h"

namespace rc {

// Every mode fills the same 4:3 picture, as on a monitor of the time.
inline constexpr int kPictureWidth = 640, kPictureHeight = 480;

// The panel is this many glyphs wide, of 8 x 16 pixels each.
inline constexpr int kPanelColumns = 64;
inline constexpr int kPanelGlyphWidth = 8, kPanelRowHeight = 16;
inline constexpr int kPanelWidth = kPanelColumns * kPanelGlyphWidth;
// The rows under the source: the calls the view gives, at most eight, the
// English of the texts on the screen (two rows at least, and as many more
// as they need while the source keeps kPanelLeastSourceRows), the history's
// place, the key help.
inline constexpr int kPanelCallRows = 8;
inline constexpr int kPanelGlossRows = 2;
inline constexpr int kPanelLeastSourceRows = 7;
inline constexpr int kPanelHelpRows = 4;
// The routines the program stands in, innermost first, under the calls:
// this many rows, and none while the view knows no routine.
inline constexpr int kPanelStackRows = 3;
// Where a clicked pixel came from, over the status while it is shown: its
// text in two rows and the keys that follow it in a third.
inline constexpr int kPanelOriginRows = 3;
// The last glyph of a line too long for the panel, saying that it goes on:
// the right arrow of code page 866.
inline constexpr char kPanelGoesOn = '\x1A';

// What the panel shows, as the teaching view gives it.
struct PanelContent {
  SourcePlace place{};
  std::string_view source{};          // the text of place.file, empty when the sources do not hold it
  std::vector<std::string> calls{};   // latest first
  std::vector<std::string> glosses{}; // in the order their texts stand on the screen
  std::string status{};               // while held, where the history stands; else empty
  bool waiting = false;               // the program waits at the latest call
  std::string kept{};                 // what the history dropped, when it dropped pictures; else empty
  size_t gloss_page = 0;              // the glosses' page shown when they take more than one: 0 the last, 1 the one before, ... (counted round)
  std::vector<StackRow> stack{};      // the program's routines, innermost first
  uint32_t deepest = 0;               // the deepest the routines have nested in this run
  std::vector<DepthSpan> depths{};    // the depth over program time, for the strip under the routines
  std::optional<PixelOrigin> origin{};  // where the pixel clicked came from, while it is shown
};

// How a row is drawn: its paper and its ink.
enum class PanelRowKind { Header, Source, Current, LatestCall, Waiting, Call, Routine, Depth, Gloss, Note, Origin, Status, Help };

struct PanelRow {
  PanelRowKind kind;
  std::string text;  // CP866 codes, a glyph each, at most kPanelColumns
  bool operator==(const PanelRow&) const = default;
};

// The panel's `rows` rows, top to bottom: the file's path; the source
// lines around the call's line, numbered, that line centred where the
// file allows and marked Current; the calls, the latest first, marked
// Waiting while the program waits at it; the routines the program stands
// in, innermost first, each with its line, a recursion folded into one
// row with its count ("Link4 x 2,401", since the font has no times sign),
// the first with the deepest of the run and the last, when more do not
// fit, with how many rows are left out; the depth strip (depth_strip),
// while the run has sampled its depth; the glosses, a page of them at a
// time when they do not fit (the last of them first, since a console's
// newest line is at the bottom), the page's last row saying which; what the
// history dropped, when it did; where the pixel clicked came from, while
// one is (origin_rows); the status; the key help. A line too long for the
// panel ends in kPanelGoesOn.
std::vector<PanelRow> panel_rows(const PanelContent& content, int rows);

// The depth over program time as a row of `columns` glyphs, the run's
// start at the left and its latest sample at the right: each the deepest
// of its stretch of time, in the shades of code page 866 from blank (none
// deeper than program_main) to dark, a full block where the run was
// deepest. Empty without spans.
std::string depth_strip(const std::vector<DepthSpan>& spans, int columns);

// The kPanelOriginRows rows of a pixel's origin: TeachingView's text,
// broken after a separator into two rows where one is too short (the
// second indented), then the keys that go from it: Enter to its call's
// moment, Up to the call before it, Esc to put it away.
std::vector<std::string> origin_rows(const PixelOrigin& origin);

// How many pages the glosses take in a panel of `rows` rows: 1 when they fit.
size_t gloss_pages(const PanelContent& content, int rows);

// A panel kPanelWidth x `height` with no row drawn yet: black.
ArgbImage blank_panel(int height);

// The rows of `panel` drawn anew where `rows` differ from `drawn`, the
// rows it holds now (none on a blank panel), a row a glyph high on a paper
// of its kind; gives the first row drawn and one past the last (the same
// when none was), so that only they need to be shown again.
std::pair<int, int> redraw_panel(ArgbImage& panel, const std::vector<PanelRow>& drawn,
                                 const std::vector<PanelRow>& rows);

// The panel's pixels, kPanelWidth x `height`: its rows, drawn on a blank panel.
ArgbImage panel_of(const PanelContent& content, int height);

// Where the picture and the panel go in a drawable.
struct WindowLayout {
  SDL_Rect picture{};
  SDL_Rect panel{};       // empty when the panel is not shown
  int panel_height = 0;   // the panel's image's height, in its own pixels
};

// Without the panel: the largest whole multiple of 640 x 480 that fits,
// centred, or the largest 4:3 fit when not even one does. With it: the
// picture by the largest whole factor that leaves room beside it for the
// panel (kPanelWidth at half the picture's factor, but at least 1), the two
// side by side and centred; when not even factor 1 leaves room, both shrink
// together to fit.
WindowLayout window_layout(int width, int height, bool panel);

// A width and a height, of a window or of a picture.
struct Extent {
  int width = 0, height = 0;
};

// The pixel of the picture, `picture` large in its own pixels, under the
// point `at` of the window, as the mouse gives it in the window's units:
// the window is `window` of them and its drawable `drawable` pixels (more
// on a high-DPI desktop), laid out by window_layout with the panel beside
// the picture when `panel`. None off the picture: on the panel, or on the
// black around them.
std::optional<SDL_Point> picture_pixel_at(SDL_Point at, Extent window, Extent drawable, bool panel, Extent picture);

// The drawable pixels the panel takes beside a picture scaled by `factor`.
int panel_width_at(int factor);

}  // namespace rc
