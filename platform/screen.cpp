// The graphics services: each checks that graphics have started, writes its
// trace line when tracing, and hands the work to the raster core.
#include "screen.h"

#include <string>

#include "cp866.h"
#include "fonts.h"
#include "session.h"

using rc::Session;
using rc::TraceLine;

namespace {

constexpr int kColourMask = 0x0F;  // the adapter keeps four bits of a colour
constexpr int kGlyphSize = 8;

struct ModeSize {
  int width, height, pages;
};
constexpr ModeSize kHighMode{640, 480, 1};
constexpr ModeSize kMediumMode{640, 350, 2};

void add(TraceLine& line, int value) { line.arg(value); }
void add(TraceLine& line, const char* text) { line.text(text); }

// Writes "<ms> <name> <args>" when the run is traced.
template <class... Args>
[[gnu::cold, gnu::noinline]] void write_trace(Session& s, const char* name, Args... args) {
  TraceLine line(s.ms(), name);
  (add(line, args), ...);
  s.trace.write(line);
}

// The check stays in the caller and the writing out of line, so an
// untraced pixel costs one test.
template <class... Args>
void trace(Session& s, const char* name, Args... args) {
  if (s.trace.on()) [[unlikely]] write_trace(s, name, args...);
}

// Writes "<ms> <name> -> <result>" when traced, and gives the result back.
int answer(Session& s, const char* name, int result) {
  if (s.trace.on()) s.trace.write(TraceLine(s.ms(), name).result().arg(result));
  return result;
}

// The session, once graphics are known to have started.
Session& drawing() {
  Session& s = rc::session();
  s.require_graphics();
  return s;
}

}  // namespace

void detectgraph(int16_t& driver, int16_t& mode) {
  Session& s = rc::session();
  if (s.backend().has_display()) {
    driver = VGA;
    mode = VGAHI;
  } else {
    driver = grNotDetected;
    mode = 0;
    s.graph_result = grNotDetected;
  }
  if (s.trace.on()) s.trace.write(TraceLine(s.ms(), "detectgraph").result().arg(driver).arg(mode));
}

void initgraph(int16_t& driver, int16_t& mode, const char* path) {
  Session& s = rc::session();
  TraceLine line(s.ms(), "initgraph");
  line.arg(driver).arg(mode).text(path ? path : "");
  if (!s.backend().has_display()) {
    driver = grNotDetected;
    s.graph_result = grNotDetected;
  } else {
    if (driver == DETECT) {
      driver = VGA;
      mode = VGAHI;
    }
    if (driver != VGA) {
      s.graph_result = grNotDetected;
    } else if (mode != VGAHI && mode != VGAMED) {
      s.graph_result = grInvalidMode;
    } else {
      const ModeSize size = mode == VGAHI ? kHighMode : kMediumMode;
      s.enter_graphics(size.width, size.height, size.pages);
      s.graph_result = grOk;
    }
  }
  if (s.trace.on()) s.trace.write(line.result().arg(driver).arg(mode));
}

// Reading the result resets it, so each failure is reported once.
int graphresult() {
  Session& s = rc::session();
  const int code = s.graph_result;
  s.graph_result = grOk;
  return answer(s, "graphresult", code);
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
  if (s.trace.on()) s.trace.write(TraceLine(s.ms(), "grapherrormsg").arg(code).result().text(message));
  return message;
}

void closegraph() {
  Session& s = rc::session();
  trace(s, "closegraph");
  if (s.graphics_on) s.leave_graphics();
}

void cleardevice() {
  Session& s = drawing();
  trace(s, "cleardevice");
  s.raster.clear(BLACK);
  s.draw.x = s.draw.y = 0;
}

void setcolor(int colour) {
  Session& s = drawing();
  trace(s, "setcolor", colour);
  s.draw.colour = colour & kColourMask;
}

int getcolor() {
  Session& s = drawing();
  return answer(s, "getcolor", s.draw.colour);
}

void setbkcolor(int colour) {
  Session& s = drawing();
  trace(s, "setbkcolor", colour);
  s.draw.background = colour & kColourMask;
}

// Lines are always solid and one pixel wide; asking for another style is
// reported through graphresult and changes nothing.
void setlinestyle(int style, unsigned pattern, int thickness) {
  Session& s = drawing();
  trace(s, "setlinestyle", style, static_cast<int>(pattern), thickness);
  if (style != SOLID_LINE || thickness != NORM_WIDTH) s.graph_result = grError;
}

void moveto(int x, int y) {
  Session& s = drawing();
  trace(s, "moveto", x, y);
  s.draw.x = x;
  s.draw.y = y;
}

int getx() {
  Session& s = drawing();
  return answer(s, "getx", s.draw.x);
}

int gety() {
  Session& s = drawing();
  return answer(s, "gety", s.draw.y);
}

int getmaxx() {
  Session& s = drawing();
  return answer(s, "getmaxx", s.raster.width() - 1);
}

int getmaxy() {
  Session& s = drawing();
  return answer(s, "getmaxy", s.raster.height() - 1);
}

void putpixel(int x, int y, int colour) {
  Session& s = drawing();
  trace(s, "putpixel", x, y, colour);
  s.raster.put(x, y, colour & kColourMask);
}

// Not traced: the seed fills read millions of pixels, and a read changes nothing.
int getpixel(int x, int y) { return drawing().raster.get(x, y); }

void line(int x1, int y1, int x2, int y2) {
  Session& s = drawing();
  trace(s, "line", x1, y1, x2, y2);
  s.raster.line(x1, y1, x2, y2, s.draw.colour);
}

void lineto(int x, int y) {
  Session& s = drawing();
  trace(s, "lineto", x, y);
  s.raster.line(s.draw.x, s.draw.y, x, y, s.draw.colour);
  s.draw.x = x;
  s.draw.y = y;
}

void rectangle(int left, int top, int right, int bottom) {
  Session& s = drawing();
  trace(s, "rectangle", left, top, right, bottom);
  s.raster.rectangle(left, top, right, bottom, s.draw.colour);
}

void ellipse(int x, int y, int a0, int a1, int rx, int ry) {
  Session& s = drawing();
  trace(s, "ellipse", x, y, a0, a1, rx, ry);
  s.raster.ellipse(x, y, a0, a1, rx, ry, s.draw.colour);
}

// Patterns other than empty and solid are reported and fill solid.
void setfillstyle(int pattern, int colour) {
  Session& s = drawing();
  trace(s, "setfillstyle", pattern, colour);
  if (pattern != EMPTY_FILL && pattern != SOLID_FILL) s.graph_result = grError;
  s.draw.fill_pattern = pattern == EMPTY_FILL ? EMPTY_FILL : SOLID_FILL;
  s.draw.fill_colour = colour & kColourMask;
}

void floodfill(int x, int y, int border) {
  Session& s = drawing();
  trace(s, "floodfill", x, y, border);
  const int colour = s.draw.fill_pattern == EMPTY_FILL ? BLACK : s.draw.fill_colour;
  s.raster.flood_fill(x, y, border & kColourMask, colour);
}

namespace {
// Draws a text's CP866 glyphs from (x, y) rightwards; returns its width.
int draw_text(Session& s, int x, int y, const char* text) {
  const std::string codes = rc::to_cp866(text);
  for (size_t i = 0; i < codes.size(); ++i) {
    s.raster.glyph(s.raster.active_page(), rc::kFont8x8[static_cast<uint8_t>(codes[i])], kGlyphSize,
                   x + static_cast<int>(i) * kGlyphSize, y, s.draw.colour, -1);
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
  s.draw.x += draw_text(s, s.draw.x, s.draw.y, text);
}

int textwidth(const char* text) {
  Session& s = drawing();
  const int width = static_cast<int>(rc::to_cp866(text).size()) * kGlyphSize;
  if (s.trace.on()) s.trace.write(TraceLine(s.ms(), "textwidth").text(text).result().arg(width));
  return width;
}

void setactivepage(int page) {
  Session& s = drawing();
  trace(s, "setactivepage", page);
  s.raster.set_active_page(page);
}

void setvisualpage(int page) {
  Session& s = drawing();
  trace(s, "setvisualpage", page);
  s.raster.set_visual_page(page);
}
