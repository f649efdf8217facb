// Screen services: a 16-colour raster screen, origin top left, y downwards.
//
// Every program draws only through these operations. They keep the names
// and the argument order that the course's programs were written against,
// so a program reads as it did in the lecture notes. Coordinates and colours
// are plain integers; colours are palette indices 0 to 15.
//
// Every service that writes a trace line also takes the site of its call
// as a last parameter, defaulted to where the call stands (call_site.h), so
// the trace and the teaching view can name the program's line. getpixel
// alone takes none: it writes no trace line, so it has no site to tell.
#pragma once
#include <cstdint>

#include "call_site.h"
// The colour numbers, BLACK to WHITE, and the view the pixels are reached through.
#include "pixels.h"

// Driver and mode numbers for initgraph.
constexpr int16_t DETECT = 0;      // let initgraph find the adapter and its best mode
constexpr int16_t VGA = 9;         // the adapter detectgraph reports
constexpr int16_t VGAMED = 1;      // 640 x 350, two pages
constexpr int16_t VGAHI = 2;       // 640 x 480, one page

// Codes that graphresult reports.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grInvalidMode = -10;
constexpr int grError = -11;

// Reports the adapter in driver and its best mode in mode; driver is
// negative when no display can be opened.
void detectgraph(int16_t& driver, int16_t& mode, rc::SourceLocation site = rc::SourceLocation::current());
// Starts graphics: driver DETECT chooses the best mode, a detected driver
// with VGAMED gives 640 x 350 with two pages. The directory is accepted
// whatever it names, since the driver is built in.
void initgraph(int16_t& driver, int16_t& mode, const char* path,
               rc::SourceLocation site = rc::SourceLocation::current());
// The result of the last initgraph or failed request; reading it resets it to grOk.
int graphresult(rc::SourceLocation site = rc::SourceLocation::current());
// A message for a graphresult code.
const char* grapherrormsg(int code, rc::SourceLocation site = rc::SourceLocation::current());
// Leaves graphics and shows the text screen again.
void closegraph(rc::SourceLocation site = rc::SourceLocation::current());

// Fills the active page with the background and moves the position to (0, 0).
void cleardevice(rc::SourceLocation site = rc::SourceLocation::current());
void setcolor(int colour, rc::SourceLocation site = rc::SourceLocation::current());
int getcolor(rc::SourceLocation site = rc::SourceLocation::current());
// Pixels holding 0 are shown in this colour, at once.
void setbkcolor(int colour, rc::SourceLocation site = rc::SourceLocation::current());
// Line styles: only the solid one-pixel line is offered.
constexpr int SOLID_LINE = 0;
constexpr int NORM_WIDTH = 1;
void setlinestyle(int style, unsigned pattern, int thickness,
                  rc::SourceLocation site = rc::SourceLocation::current());
void moveto(int x, int y, rc::SourceLocation site = rc::SourceLocation::current());
int getx(rc::SourceLocation site = rc::SourceLocation::current());
int gety(rc::SourceLocation site = rc::SourceLocation::current());
int getmaxx(rc::SourceLocation site = rc::SourceLocation::current());
int getmaxy(rc::SourceLocation site = rc::SourceLocation::current());

inline void putpixel(int x, int y, int colour, rc::SourceLocation site = rc::SourceLocation::current());
// The colour last written at (x, y) on the active page; 0 off the screen.
inline int getpixel(int x, int y);
// Both end points are drawn; parts off the screen are clipped.
void line(int x1, int y1, int x2, int y2, rc::SourceLocation site = rc::SourceLocation::current());
// Draws from the position to (x, y) and moves the position there.
void lineto(int x, int y, rc::SourceLocation site = rc::SourceLocation::current());
void rectangle(int left, int top, int right, int bottom, rc::SourceLocation site = rc::SourceLocation::current());
// An elliptic arc from angle a0 to a1 in degrees, 0 to the east, counter-clockwise.
void ellipse(int x, int y, int a0, int a1, int rx, int ry, rc::SourceLocation site = rc::SourceLocation::current());

// Fill patterns: solid in the given colour, or empty (the background).
constexpr int EMPTY_FILL = 0;
constexpr int SOLID_FILL = 1;
void setfillstyle(int pattern, int colour, rc::SourceLocation site = rc::SourceLocation::current());
// Fills the 4-connected region around (x, y) bounded by the border colour.
void floodfill(int x, int y, int border, rc::SourceLocation site = rc::SourceLocation::current());

// 8 x 8 characters of code page 866 in the drawing colour; the texts are
// UTF-8 in the sources and each character is shown as its CP866 glyph.
void outtextxy(int x, int y, const char* text, rc::SourceLocation site = rc::SourceLocation::current());
// Draws at the position and moves it right by the text's width.
void outtext(const char* text, rc::SourceLocation site = rc::SourceLocation::current());
// The text's width in pixels: 8 a character.
int textwidth(const char* text, rc::SourceLocation site = rc::SourceLocation::current());

void setactivepage(int page, rc::SourceLocation site = rc::SourceLocation::current());
void setvisualpage(int page, rc::SourceLocation site = rc::SourceLocation::current());

// --- how putpixel and getpixel are made ---
// The seed fills call them millions of times, so they are defined here and
// inline into the programs' loops: a pixel on the screen of started
// graphics is one bounds test and one load or store, through the views of
// the active page (pixels.h); a pixel outside them takes the checked path.
namespace rc {

// A pixel outside the drawing view: the check for graphics, the trace line, the clipping.
[[gnu::cold]] void putpixel_checked(int x, int y, int colour, SourceLocation site);
// A pixel read before graphics have started, which ends the program.
[[noreturn, gnu::cold]] void getpixel_without_graphics();

}  // namespace rc

// The site is a constant that only the checked path reads, so the fast
// path does not even load it.
inline void putpixel(int x, int y, int colour, rc::SourceLocation site) {
  const rc::PixelView& view = rc::g_drawing_view;
  if (view.inside(x, y)) [[likely]] {
    view.at(x, y) = static_cast<uint8_t>(colour & rc::kColourMask);
    return;
  }
  rc::putpixel_checked(x, y, colour, site);
}

// Not traced: the seed fills read millions of pixels, and a read changes
// nothing. Off the screen it gives 0 without a call, so the loops of the
// fills that only read keep the view in registers.
inline int getpixel(int x, int y) {
  const rc::PixelView& view = rc::g_reading_view;
  if (view.inside(x, y)) [[likely]] return view.at(x, y);
  if (view.pixels) return 0;
  rc::getpixel_without_graphics();
}
