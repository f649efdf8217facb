// The graphics services: each checks that graphics have started, writes its
// trace line when tracing, and hands the work to the raster core. putpixel
// and getpixel are defined in screen.h, to inline into the programs' loops;
// only their checked paths are here.
#include "screen.h"

#include <string>

#include "cp866.h"
#include "fonts.h"
#include "session/session.h"

using rc::Graphics;
using rc::Session;
using rc::TraceLine;

namespace {

constexpr int kColourMask = 0x0F;  // the adapter keeps four bits of a colour
constexpr int kGlyphSize = 8;

constexpr rc::ModeSize kHighMode{640, 480, 1};
constexpr rc::ModeSize kMediumMode{640, 350, 2};

void add(TraceLine& line, int value) { line.arg(value); }
void add(TraceLine& line, const char* text) { line.text(text); }

// Writes "<ms> <name> <args>" when the run is traced.
template <class... Args>
[[gnu::cold, gnu::noinline]] void write_trace(Session& s, const char* name, Args... args) {
  TraceLine line(s.ms(), name);
  (add(line, args), ...);
  s.trace().write(line);
}

// The check stays in the caller and the writing out of line, so an
// untraced call costs one test.
template <class... Args>
void trace(Session& s, const char* name, Args... args) {
  if (s.trace().on()) [[unlikely]] write_trace(s, name, args...);
}

// Writes "<ms> <name> -> <result>" when traced, and gives the result back.
int answer(Session& s, const char* name, int result) {
  if (s.trace().on()) s.trace().write(TraceLine(s.ms(), name).result().arg(result));
  return result;
}

// Drawing before graphics have started ends the program, with the message
// the graphics library of the course gave on the text screen.
[[noreturn, gnu::cold]] void fail_not_initialized(Session& s) {
  s.console().write("BGI Error: Graphics not initialized (use InitGraph)\n");
  throw rc::ProgramEnd{1};
}

// The session, once graphics are known to have started.
Session& drawing() {
  Session& s = rc::session();
  if (!s.graphics().on()) fail_not_initialized(s);
  return s;
}

}  // namespace

void detectgraph(int16_t& driver, int16_t& mode) {
  Session& s = rc::session();
  if (s.graphics().available()) {
    driver = VGA;
    mode = VGAHI;
  } else {
    driver = grNotDetected;
    mode = 0;
    s.graphics().report(grNotDetected);
  }
  if (s.trace().on()) s.trace().write(TraceLine(s.ms(), "detectgraph").result().arg(driver).arg(mode));
}

void initgraph(int16_t& driver, int16_t& mode, const char* path) {
  Session& s = rc::session();
  TraceLine line(s.ms(), "initgraph");
  line.arg(driver).arg(mode).text(path ? path : "");
  Graphics& graphics = s.graphics();
  if (!graphics.available()) {
    driver = grNotDetected;
    graphics.report(grNotDetected);
  } else {
    if (driver == DETECT) {
      driver = VGA;
      mode = VGAHI;
    }
    if (driver != VGA) {
      graphics.report(grNotDetected);
    } else if (mode != VGAHI && mode != VGAMED) {
      graphics.report(grInvalidMode);
    } else {
      s.start_graphics(mode == VGAHI ? kHighMode : kMediumMode);
      graphics.report(grOk);
    }
  }
  if (s.trace().on()) s.trace().write(line.result().arg(driver).arg(mode));
}

int graphresult() {
  Session& s = rc::session();
  return answer(s, "graphresult", s.graphics().take_result());
}

const char* grapherrormsg(int code) {
  const char* message;
  switch (code) {
    case grOk: message = "No error"; break;
    case grNoInitGraph: message = "Graphics not initialized"; break;
    case grNotDetected: message = "Graphics hardware not detected"; break;
    case grInvalidMode: message = "Invalid graphics mode for the selected driver"; break;
    case grError: message = "Graphics request not supported"; break;
    default: message = "Unknown graphics error"; break;
  }
  Session& s = rc::session();
  if (s.trace().on()) s.trace().write(TraceLine(s.ms(), "grapherrormsg").arg(code).result().text(message));
  return message;
}

void closegraph() {
  Session& s = rc::session();
  trace(s, "closegraph");
  if (s.graphics().on()) s.stop_graphics();
}

void cleardevice() {
  Session& s = drawing();
  trace(s, "cleardevice");
  s.graphics().raster().clear(BLACK);
  s.graphics().draw().x = s.graphics().draw().y = 0;
}

void setcolor(int colour) {
  Session& s = drawing();
  trace(s, "setcolor", colour);
  s.graphics().draw().colour = colour & kColourMask;
}

int getcolor() {
  Session& s = drawing();
  return answer(s, "getcolor", s.graphics().draw().colour);
}

void setbkcolor(int colour) {
  Session& s = drawing();
  trace(s, "setbkcolor", colour);
  s.graphics().draw().background = colour & kColourMask;
}

// Lines are always solid and one pixel wide; asking for another style is
// reported through graphresult and changes nothing.
void setlinestyle(int style, unsigned pattern, int thickness) {
  Session& s = drawing();
  trace(s, "setlinestyle", style, static_cast<int>(pattern), thickness);
  if (style != SOLID_LINE || thickness != NORM_WIDTH) s.graphics().report(grError);
}

void moveto(int x, int y) {
  Session& s = drawing();
  trace(s, "moveto", x, y);
  s.graphics().draw().x = x;
  s.graphics().draw().y = y;
}

int getx() {
  Session& s = drawing();
  return answer(s, "getx", s.graphics().draw().x);
}

int gety() {
  Session& s = drawing();
  return answer(s, "gety", s.graphics().draw().y);
}

int getmaxx() {
  Session& s = drawing();
  return answer(s, "getmaxx", s.graphics().raster().width() - 1);
}

int getmaxy() {
  Session& s = drawing();
  return answer(s, "getmaxy", s.graphics().raster().height() - 1);
}

void rc::putpixel_checked(int x, int y, int colour) {
  Session& s = drawing();
  trace(s, "putpixel", x, y, colour);
  s.graphics().raster().put(x, y, colour & kColourMask);
}

void rc::getpixel_without_graphics() { fail_not_initialized(rc::session()); }

void line(int x1, int y1, int x2, int y2) {
  Session& s = drawing();
  trace(s, "line", x1, y1, x2, y2);
  s.graphics().raster().line(x1, y1, x2, y2, s.graphics().draw().colour);
}

void lineto(int x, int y) {
  Session& s = drawing();
  trace(s, "lineto", x, y);
  s.graphics().raster().line(s.graphics().draw().x, s.graphics().draw().y, x, y, s.graphics().draw().colour);
  s.graphics().draw().x = x;
  s.graphics().draw().y = y;
}

void rectangle(int left, int top, int right, int bottom) {
  Session& s = drawing();
  trace(s, "rectangle", left, top, right, bottom);
  s.graphics().raster().rectangle(left, top, right, bottom, s.graphics().draw().colour);
}

void ellipse(int x, int y, int a0, int a1, int rx, int ry) {
  Session& s = drawing();
  trace(s, "ellipse", x, y, a0, a1, rx, ry);
  s.graphics().raster().ellipse(x, y, a0, a1, rx, ry, s.graphics().draw().colour);
}

// Patterns other than empty and solid are reported and fill solid.
void setfillstyle(int pattern, int colour) {
  Session& s = drawing();
  trace(s, "setfillstyle", pattern, colour);
  if (pattern != EMPTY_FILL && pattern != SOLID_FILL) s.graphics().report(grError);
  s.graphics().draw().fill_pattern = pattern == EMPTY_FILL ? EMPTY_FILL : SOLID_FILL;
  s.graphics().draw().fill_colour = colour & kColourMask;
}

void floodfill(int x, int y, int border) {
  Session& s = drawing();
  trace(s, "floodfill", x, y, border);
  const int colour = s.graphics().draw().fill_pattern == EMPTY_FILL ? BLACK : s.graphics().draw().fill_colour;
  s.graphics().raster().flood_fill(x, y, border & kColourMask, colour);
}

namespace {
// Draws a text's CP866 glyphs from (x, y) rightwards; returns its width.
int draw_text(Session& s, int x, int y, const char* text) {
  const std::string codes = rc::to_cp866(text);
  for (size_t i = 0; i < codes.size(); ++i) {
    s.graphics().raster().glyph(s.graphics().raster().active_page(), rc::kFont8x8[static_cast<uint8_t>(codes[i])], kGlyphSize,
                   x + static_cast<int>(i) * kGlyphSize, y, s.graphics().draw().colour, -1);
  }
  return static_cast<int>(codes.size()) * kGlyphSize;
}
}  // namespace

void outtextxy(int x, int y, const char* text) {
  Session& s = drawing();
  trace(s, "outtextxy", x, y, text);
  draw_text(s, x, y, text);
}

void outtext(const char* text) {
  Session& s = drawing();
  trace(s, "outtext", text);
  s.graphics().draw().x += draw_text(s, s.graphics().draw().x, s.graphics().draw().y, text);
}

int textwidth(const char* text) {
  Session& s = drawing();
  const int width = static_cast<int>(rc::to_cp866(text).size()) * kGlyphSize;
  if (s.trace().on()) s.trace().write(TraceLine(s.ms(), "textwidth").text(text).result().arg(width));
  return width;
}

void setactivepage(int page) {
  Session& s = drawing();
  trace(s, "setactivepage", page);
  s.graphics().set_active_page(page);
}

void setvisualpage(int page) {
  Session& s = drawing();
  trace(s, "setvisualpage", page);
  s.graphics().raster().set_visual_page(page);
}
