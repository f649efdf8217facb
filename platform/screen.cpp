// The graphics services: each checks that graphics have started, hands its
// trace line with its site to the watchers when calls are watched
// (service_trace.h), and hands the work to the raster core; the texts
// drawn are told to the watchers too. putpixel and getpixel are defined
// in screen.h, to inline into the programs' loops; only their checked
// paths are here.
#include "screen.h"

#include <string>

#include "cp866.h"
#include "fonts.h"
#include "service_trace.h"
#include "session/session.h"

using rc::gives;
using rc::Graphics;
using rc::Session;
using rc::SourceLocation;
using rc::trace;
using rc::trace_since;

namespace {

using rc::kColourMask;
// Serves as both the glyph's height and the step from one character to the next, and textwidth
// multiplies by it too, so a measured width matches what draw_text covers.
constexpr int kGlyphSize = 8;

constexpr rc::ModeSize kHighMode{640, 480, 1};
constexpr rc::ModeSize kMediumMode{640, 350, 2};

// Hands "<ms> <name> -> <result>" over when watched, and gives the result back.
int answer(Session& s, const SourceLocation& site, const char* name, int result) {
  // The result is worked out before this call, so the trace line can end with it.
  trace(s, site, name, gives, result);
  return result;
}

// Drawing before graphics have started ends the program, with the message
// the graphics library of the course gave on the text screen.
[[noreturn, gnu::cold]] void fail_not_initialized(Session& s) {
  s.console().write("BGI Error: Graphics not initialized (use InitGraph)\n");
  // Thrown rather than exiting here, so the stack unwinds through the program's routines; 1 is the
  // code the run ends with.
  throw rc::ProgramEnd{1};
}

// The session, once graphics are known to have started.
Session& drawing() {
  Session& s = rc::session();
  // The drawing services call this before they trace, so a call refused here leaves no trace line.
  if (!s.graphics().on()) fail_not_initialized(s);
  return s;
}

}  // namespace

void detectgraph(int16_t& driver, int16_t& mode, SourceLocation site) {
  Session& s = rc::session();
  if (s.graphics().available()) {
    driver = VGA;
    mode = VGAHI;
  } else {
    driver = grNotDetected;
    mode = 0;
    // The failure is given twice: in driver for the caller to test, and as a report for
    // graphresult to return.
    s.graphics().report(grNotDetected);
  }
  trace(s, site, "detectgraph", gives, driver, mode);
}

void initgraph(int16_t& driver, int16_t& mode, const char* path, SourceLocation site) {
  Session& s = rc::session();
  // Taken before the mode switch, because the trace line is built last, with its results, yet is
  // stamped with the time the call was made.
  const long start = s.ms();
  // driver and mode are references that the code below may overwrite, so the trace needs copies of
  // what was asked: a call with driver 0 (DETECT) and mode 0 that succeeds is traced as 0 0 before
  // the arrow and 9 2 after it.
  const int16_t asked_driver = driver, asked_mode = mode;
  Graphics& graphics = s.graphics();
  if (!graphics.available()) {
    driver = grNotDetected;
    graphics.report(grNotDetected);
  } else {
    // DETECT is turned into a concrete pair first, whatever mode held, and then passes the same
    // checks as an explicit request.
    if (driver == DETECT) {
      driver = VGA;
      mode = VGAHI;
    }
    if (driver != VGA) {
      // A refused driver or mode leaves both arguments as they came and does not start graphics;
      // only the report tells the caller.
      graphics.report(grNotDetected);
    } else if (mode != VGAHI && mode != VGAMED) {
      graphics.report(grInvalidMode);
    } else {
      s.start_graphics(mode == VGAHI ? kHighMode : kMediumMode);
      graphics.report(grOk);
    }
  }
  // The path plays no part in the start and is only traced; a null one is traced as an empty text.
  trace_since(s, start, site, "initgraph", asked_driver, asked_mode, path ? path : "", gives, driver, mode);
}

int graphresult(SourceLocation site) {
  Session& s = rc::session();
  // Does not go through drawing(), so a program can ask why initgraph failed while graphics are
  // still off. With no result held, the answer is grOk.
  return answer(s, site, "graphresult", s.graphics().take_result().value_or(grOk));
}

const char* grapherrormsg(int code, SourceLocation site) {
  const char* message;
  switch (code) {
    case grOk: message = "No error"; break;
    case grNoInitGraph: message = "Graphics not initialized"; break;
    case grNotDetected: message = "Graphics hardware not detected"; break;
    case grInvalidMode: message = "Invalid graphics mode for the selected driver"; break;
    case grError: message = "Graphics request not supported"; break;
    default: message = "Unknown graphics error"; break;
  }
  trace(rc::session(), site, "grapherrormsg", code, gives, message);
  // Each message is a string literal, so the pointer stays valid for the whole run and the caller
  // must not free it.
  return message;
}

void closegraph(SourceLocation site) {
  Session& s = rc::session();
  trace(s, site, "closegraph");
  // Closing when graphics are off is traced but otherwise does nothing, so a second closegraph
  // does no harm.
  if (s.graphics().on()) s.stop_graphics();
}

void cleardevice(SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "cleardevice");
  // Clears to colour 0, not to draw().background: pixels holding 0 are shown in the background
  // colour, so a later setbkcolor recolours the cleared area as well.
  s.graphics().raster().clear(BLACK);
  s.watchers().texts().cleared(s.graphics().raster().active_page());
  s.graphics().draw().x = s.graphics().draw().y = 0;
}

void setcolor(int colour, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "setcolor", colour);
  // The trace above keeps the number as passed; only the stored colour is masked, so getcolor may
  // give back a different number.
  s.graphics().draw().colour = colour & kColourMask;
}

int getcolor(SourceLocation site) {
  Session& s = drawing();
  return answer(s, site, "getcolor", s.graphics().draw().colour);
}

void setbkcolor(int colour, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "setbkcolor", colour);
  // Changes no pixel: the background is applied when pixels holding 0 are shown.
  s.graphics().draw().background = colour & kColourMask;
}

// Lines are always solid and one pixel wide; asking for another style is
// reported through graphresult and changes nothing.
void setlinestyle(int style, unsigned pattern, int thickness, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "setlinestyle", style, static_cast<int>(pattern), thickness);
  if (style != SOLID_LINE || thickness != NORM_WIDTH) s.graphics().report(grError);
}

void moveto(int x, int y, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "moveto", x, y);
  s.graphics().draw().x = x;
  s.graphics().draw().y = y;
}

int getx(SourceLocation site) {
  Session& s = drawing();
  return answer(s, site, "getx", s.graphics().draw().x);
}

int gety(SourceLocation site) {
  Session& s = drawing();
  return answer(s, site, "gety", s.graphics().draw().y);
}

int getmaxx(SourceLocation site) {
  Session& s = drawing();
  // The last column, not the width: 639 on a screen 640 wide.
  return answer(s, site, "getmaxx", s.graphics().raster().width() - 1);
}

int getmaxy(SourceLocation site) {
  Session& s = drawing();
  return answer(s, site, "getmaxy", s.graphics().raster().height() - 1);
}

void rc::putpixel_checked(int x, int y, int colour, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "putpixel", x, y, colour);
  // The inline putpixel comes here only for a point outside its view, so the coordinates may lie
  // off the screen.
  s.graphics().raster().put(x, y, colour & kColourMask);
}

void rc::getpixel_without_graphics() { fail_not_initialized(rc::session()); }

void line(int x1, int y1, int x2, int y2, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "line", x1, y1, x2, y2);
  s.graphics().raster().line(x1, y1, x2, y2, s.graphics().draw().colour);
}

void lineto(int x, int y, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "lineto", x, y);
  // Must run before the two stores below, since the line starts at the old position.
  s.graphics().raster().line(s.graphics().draw().x, s.graphics().draw().y, x, y, s.graphics().draw().colour);
  s.graphics().draw().x = x;
  s.graphics().draw().y = y;
}

void rectangle(int left, int top, int right, int bottom, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "rectangle", left, top, right, bottom);
  s.graphics().raster().rectangle(left, top, right, bottom, s.graphics().draw().colour);
}

void ellipse(int x, int y, int a0, int a1, int rx, int ry, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "ellipse", x, y, a0, a1, rx, ry);
  s.graphics().raster().ellipse(x, y, a0, a1, rx, ry, s.graphics().draw().colour);
}

// Patterns other than empty and solid are reported and fill solid.
void setfillstyle(int pattern, int colour, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "setfillstyle", pattern, colour);
  if (pattern != EMPTY_FILL && pattern != SOLID_FILL) s.graphics().report(grError);
  // Runs after a report too: pattern 5 with colour 4 reports grError, then leaves empty_fill false
  // and fills in colour 4.
  s.graphics().draw().empty_fill = pattern == EMPTY_FILL;
  s.graphics().draw().fill_colour = colour & kColourMask;
}

void floodfill(int x, int y, int border, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "floodfill", x, y, border);
  const int colour = s.graphics().draw().empty_fill ? BLACK : s.graphics().draw().fill_colour;
  // The border is masked as the drawn colours are, so it can match the values the pixels hold.
  s.graphics().raster().flood_fill(x, y, border & kColourMask, colour);
}

namespace {
// Draws a text's CP866 glyphs from (x, y) rightwards; returns its width.
int draw_text(Session& s, int x, int y, const char* text) {
  // Converted first so that one byte is one character and i counts columns: three Cyrillic letters
  // are six bytes in UTF-8 but three codes here, 24 pixels wide.
  const std::string codes = rc::to_cp866(text);
  for (size_t i = 0; i < codes.size(); ++i) {
    // The cast matters where char is signed: codes from 128 up would otherwise index the font with
    // a negative number.
    s.graphics().raster().glyph(s.graphics().raster().active_page(), rc::kFont8x8[static_cast<uint8_t>(codes[i])], kGlyphSize,
                   x + static_cast<int>(i) * kGlyphSize, y, s.graphics().draw().colour, -1);
  }
  return static_cast<int>(codes.size()) * kGlyphSize;
}
}  // namespace

void outtextxy(int x, int y, const char* text, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "outtextxy", x, y, text);
  draw_text(s, x, y, text);
  // The watchers get the text as the program passed it, not its CP866 codes. The drawing position
  // stays where it was, unlike in outtext.
  s.watchers().texts().written(text, s.graphics().raster().active_page(), x, y);
}

void outtext(const char* text, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "outtext", text);
  // The start is copied because the next statement moves draw().x, while the watchers need where
  // the text began: three characters from x = 10 move the position to 34, and written still gets
  // 10.
  const int x = s.graphics().draw().x, y = s.graphics().draw().y;
  s.graphics().draw().x += draw_text(s, x, y, text);
  s.watchers().texts().written(text, s.graphics().raster().active_page(), x, y);
}

int textwidth(const char* text, SourceLocation site) {
  Session& s = drawing();
  const int width = static_cast<int>(rc::to_cp866(text).size()) * kGlyphSize;
  trace(s, site, "textwidth", text, gives, width);
  return width;
}

void setactivepage(int page, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "setactivepage", page);
  s.graphics().set_active_page(page);
}

void setvisualpage(int page, SourceLocation site) {
  Session& s = drawing();
  trace(s, site, "setvisualpage", page);
  s.graphics().raster().set_visual_page(page);
  // Reads the page back from the raster instead of passing on the argument, so the watchers follow
  // the page the raster holds.
  s.watchers().texts().shown(s.graphics().raster().visual_page());
}
