// Models of the recursive fills, for the tests of the depth the trace and
// the teaching view give: each walks a copy of the picture as the
// program's routine does and counts its own nesting, so that the depth of
// every call a fill makes, and the deepest it reaches, are known apart from
// the program and its shadow stack.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "options.h"
#include "support/trace.h"

namespace rc::test {

// The options of a headless run whose trace goes to FOLDER/trace.txt,
// each line with its site and the depth the fill stands at.
inline Options depth_traced(const std::string& folder) {
  Options options;
  options.trace_path = folder + "/trace.txt";
  options.trace_sites = options.trace_depth = true;
  return options;
}

// A copy of a 640 x 480 page, a palette index a pixel.
struct Grid {
  static constexpr int kWidth = 640, kHeight = 480;
  std::vector<uint8_t> cells = std::vector<uint8_t>(size_t{kWidth} * kHeight, 0);
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < kWidth && y < kHeight; }
  // 0 off the page, as getpixel gives
  int at(int x, int y) const { return inside(x, y) ? cells[static_cast<size_t>(y) * kWidth + x] : 0; }
  void set(int x, int y, int colour) { cells[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(colour); }
  // The outline of a rectangle, both corners on it.
  void outline(int left, int top, int right, int bottom, int colour) {
    for (int x = left; x <= right; ++x) set(x, top, colour), set(x, bottom, colour);
    for (int y = top; y <= bottom; ++y) set(left, y, colour), set(right, y, colour);
  }
};

// One drawing call of a fill, at the depth it was made: a pixel (x2 == x1)
// or a run of a row.
struct Drawn {
  int x1, y, x2;
  uint32_t depth;
  bool operator==(const Drawn&) const = default;
};

// What a model of a fill gives: its drawing calls in order and the deepest
// any routine of it nested.
struct FillModel {
  std::vector<Drawn> drawn;
  uint32_t deepest = 0;
  void reached(uint32_t depth) { deepest = std::max(deepest, depth); }
};

struct Step {
  int dx, dy;
};

// A seed fill that paints the pixels of colour `old_colour` around (x, y)
// a pixel a call at `depth`, and calls itself on the neighbours in the
// order of `steps`. Its test of the screen's edge calls nothing and is
// never on the stack.
inline void seed_model(Grid& grid, int x, int y, int old_colour, int colour, std::span<const Step> steps,
                       uint32_t depth, FillModel& model) {
  model.reached(depth);
  if (!grid.inside(x, y) || grid.at(x, y) != old_colour || old_colour == colour) return;
  grid.set(x, y, colour);
  model.drawn.push_back(Drawn{x, y, x, depth});
  for (const Step step : steps) seed_model(grid, x + step.dx, y + step.dy, old_colour, colour, steps, depth + 1, model);
}

// The drawing calls named `name` (putpixel, line) of a trace written with
// --trace-sites --trace-depth, made at `site` ("rasterfill/rasterfill.cpp:111"),
// as the models give them.
inline std::vector<Drawn> traced_drawing(const std::vector<std::string>& lines, const std::string& name,
                                         const std::string& site) {
  std::vector<Drawn> drawn;
  for (const std::string& line : lines) {
    const size_t depth_at = line.rfind(" depth ");
    const SitedLine sited = sited_line(line.substr(0, depth_at));
    if (name_of(call_of(sited.line)) != name || sited.file + ":" + std::to_string(sited.number) != site) continue;
    int x1 = 0, y = 0, x2 = 0, y2 = 0;
    const std::string call = call_of(sited.line);
    if (name == "line") std::sscanf(call.c_str(), "line %d %d %d %d", &x1, &y, &x2, &y2);
    else std::sscanf(call.c_str(), "putpixel %d %d", &x1, &y), x2 = x1;
    drawn.push_back(Drawn{x1, y, x2, static_cast<uint32_t>(std::stoul(line.substr(depth_at + 7)))});
  }
  return drawn;
}

}  // namespace rc::test
