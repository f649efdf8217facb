#include "backends/window/source_panel.h"

#include <algorithm>
#include <cmath>

#include "cp866.h"

namespace rc {

namespace {

// Source lines are numbered in this many columns, a blank after them.
constexpr int kNumberColumns = 4;
// A tab in the sources moves to the next multiple of this many columns.
constexpr int kTabColumns = 8;

// The colours of the 16-colour palette that the panel uses.
constexpr uint32_t kBlack = 0xFF000000, kBlue = 0xFF0000AA, kCyan = 0xFF00AAAA, kGrey = 0xFFAAAAAA,
                   kDarkGrey = 0xFF555555, kLightGreen = 0xFF55FF55, kYellow = 0xFFFFFF55, kWhite = 0xFFFFFFFF;

struct RowColours {
  uint32_t paper, ink;
};

RowColours colours_of(PanelRowKind kind) {
  switch (kind) {
    case PanelRowKind::Header: return {kGrey, kBlack};
    case PanelRowKind::Source: return {kBlue, kGrey};
    case PanelRowKind::Current: return {kCyan, kBlack};
    case PanelRowKind::LatestCall: return {kBlack, kYellow};
    case PanelRowKind::Waiting: return {kYellow, kBlack};
    case PanelRowKind::Call: return {kBlack, kGrey};
    case PanelRowKind::Routine: return {kBlack, kWhite};
    case PanelRowKind::Depth: return {kBlack, kLightGreen};
    case PanelRowKind::Gloss: return {kBlack, kLightGreen};
    case PanelRowKind::Note: return {kDarkGrey, kYellow};
    case PanelRowKind::Origin: return {kDarkGrey, kCyan};
    case PanelRowKind::Status: return {kDarkGrey, kWhite};
    case PanelRowKind::Help: return {kBlack, kCyan};
  }
  return {kBlack, kGrey};
}

// The teaching keys, as the README's table gives them.
constexpr const char* kHelp[kPanelHelpRows] = {
    "Pause: hold/go on  Right: end of a delay  Click: a pixel's origin",
    "Down: step a call         Left/Right: back/forward a picture",
    "Home/End: oldest/live     PgUp/PgDn: a tenth back/forward",
    "2113 Enter: to call 2113  12.5s: to 12.5 s    Ctrl+S: hide",
};

// A UTF-8 text as the panel's CP866 codes, tabs expanded; a text too long
// for the panel is cut, its last glyph the mark that it goes on.
std::string panel_text(std::string_view utf8) {
  std::string out;
  for (const char c : to_cp866(utf8)) {
    if (c == '\r') continue;
    if (c == '\t') out.append(kTabColumns - out.size() % kTabColumns, ' ');
    else out += c;
  }
  if (out.size() > static_cast<size_t>(kPanelColumns)) {
    out.resize(kPanelColumns - 1);
    out += kPanelGoesOn;
  }
  return out;
}

// The lines of a file, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A source line as the panel numbers it: "  97 " and the line.
std::string numbered(size_t number, std::string_view line) {
  std::string digits = std::to_string(number);
  if (digits.size() < static_cast<size_t>(kNumberColumns)) digits.insert(0, kNumberColumns - digits.size(), ' ');
  return panel_text(digits + " " + std::string(line));
}

// The latest call as its row says it: marked while the program waits at
// it, for a key or to the end of a delay.
std::string latest_call_text(const std::string& call, bool waiting) {
  if (!waiting) return "> " + call;
  const bool delay = call == "delay" || call.starts_with("delay ");
  return (delay ? "> waiting: " : "> waiting for a key: ") + call;
}

// A routine's row: "Link4 x 2,401 at 111", the times sign of the view's
// label an x, since code page 866 has none.
std::string routine_row_text(const StackRow& row) {
  std::string label = routine_label(row);
  const std::string times = "\u00d7";
  if (const size_t at = label.find(times); at != std::string::npos) label.replace(at, times.size(), "x");
  return label + " at " + std::to_string(row.line);
}

// The rows the routines take, their depth strip with them: none while
// there are none, and all of them however deep the program stands, so
// that the source does not move as the recursion grows and shrinks.
int stack_rows_of(const PanelContent& content) {
  return (content.stack.empty() ? 0 : kPanelStackRows) + (content.depths.empty() ? 0 : 1);
}

// How a panel's rows fall: those of the source, those of the glosses, and
// how many glosses a page of them holds.
struct PanelSplit {
  int source_rows;
  int gloss_rows;
  size_t per_page;
  size_t pages;
};

PanelSplit split_of(const PanelContent& content, int rows) {
  const int fixed = 1 + kPanelCallRows + stack_rows_of(content) + (content.kept.empty() ? 0 : 1) +
                    (content.origin ? kPanelOriginRows : 0) + 1 + kPanelHelpRows;
  const int most_glosses = std::max(kPanelGlossRows, rows - fixed - kPanelLeastSourceRows);
  const size_t glosses = content.glosses.size();
  PanelSplit split{};
  if (glosses <= static_cast<size_t>(most_glosses)) {
    split.gloss_rows = std::max(kPanelGlossRows, static_cast<int>(glosses));
    split.per_page = glosses;
    split.pages = 1;
  } else {
    // a page's last row says which glosses it holds
    split.gloss_rows = most_glosses;
    split.per_page = static_cast<size_t>(most_glosses - 1);
    split.pages = (glosses + split.per_page - 1) / split.per_page;
  }
  split.source_rows = std::max(1, rows - fixed - split.gloss_rows);
  return split;
}

}  // namespace

std::string depth_strip(const std::vector<DepthSpan>& spans, int columns) {
  if (spans.empty() || columns <= 0) return "";
  // code page 866's blank, light, medium and dark shades, and its full block
  constexpr char kShades[] = {' ', '\xB0', '\xB1', '\xB2'};
  constexpr char kDeepest = '\xDB';
  constexpr uint32_t kShadeCount = sizeof kShades;
  const double from = spans.front().from_ms, to = std::max(spans.back().to_ms, from + 1);
  uint32_t deepest = 0;
  for (const DepthSpan& span : spans) deepest = std::max(deepest, span.high);
  // where a time falls among the columns; a span ending on a column's
  // start stops short of that column
  const auto place = [&](double ms) { return (ms - from) / (to - from) * columns; };
  std::vector<uint32_t> column_high(static_cast<size_t>(columns), 0);
  for (const DepthSpan& span : spans) {
    const int first = std::clamp(static_cast<int>(place(span.from_ms)), 0, columns - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(place(span.to_ms))) - 1, first, columns - 1);
    for (int c = first; c <= last; ++c)
      column_high[static_cast<size_t>(c)] = std::max(column_high[static_cast<size_t>(c)], span.high);
  }
  std::string strip;
  for (const uint32_t high : column_high) {
    // program_main alone is no depth to show
    if (high == deepest && deepest > 1) strip += kDeepest;
    else if (high <= 1) strip += kShades[0];
    else strip += kShades[1 + (high - 1) * (kShadeCount - 1) / deepest];
  }
  return strip;
}

std::vector<std::string> origin_rows(const PixelOrigin& origin) {
  // the views' separator, which code page 866 has
  const std::string kSeparator = " \u00b7 ";
  const std::string text = TeachingView::origin_text(origin);
  const auto fits = [](const std::string& utf8) { return to_cp866(utf8).size() <= static_cast<size_t>(kPanelColumns); };
  std::vector<std::string> rows{text, ""};
  // too long for a row: the first row the longest that ends before a separator
  if (!fits(text))
    for (size_t at = text.find(kSeparator); at != std::string::npos && fits(text.substr(0, at));
         at = text.find(kSeparator, at + 1))
      rows = {text.substr(0, at), "  " + text.substr(at + kSeparator.size())};
  std::string keys;
  if (!origin.unchanged) {
    keys = "Enter: to call " + grouped(origin.call_number) + "   Up: ";
    keys += origin.before ? "the one before, " + grouped(origin.before) : "none before";
    keys += "   ";
  }
  rows.push_back(keys + "Esc: put away");
  return rows;
}

size_t gloss_pages(const PanelContent& content, int rows) { return split_of(content, rows).pages; }

std::vector<PanelRow> panel_rows(const PanelContent& content, int rows) {
  std::vector<PanelRow> out;
  const auto add = [&](PanelRowKind kind, std::string text) { out.push_back({kind, std::move(text)}); };
  const PanelSplit split = split_of(content, rows);

  std::string header = content.place.file;
  if (header.empty()) header = "(no call yet)";
  else if (content.source.empty()) header += " (not among the sources)";
  add(PanelRowKind::Header, panel_text(header));

  const std::vector<std::string_view> lines = lines_of(content.source);
  const size_t line = content.place.line;
  const size_t source_rows = static_cast<size_t>(split.source_rows);
  size_t first = 1;
  if (line >= 1 && line <= lines.size()) {
    // centred, but no blank rows after the file's end while it is longer than the view
    first = line > source_rows / 2 ? line - source_rows / 2 : 1;
    if (lines.size() >= source_rows) first = std::min(first, lines.size() - source_rows + 1);
  }
  for (size_t i = 0; i < source_rows; ++i) {
    const size_t number = first + i;
    if (content.source.empty() || number > lines.size()) add(PanelRowKind::Source, "");
    else add(number == line ? PanelRowKind::Current : PanelRowKind::Source, numbered(number, lines[number - 1]));
  }

  for (size_t i = 0; i < static_cast<size_t>(kPanelCallRows); ++i) {
    if (i >= content.calls.size()) add(PanelRowKind::Call, "");
    else if (i == 0)
      add(content.waiting ? PanelRowKind::Waiting : PanelRowKind::LatestCall,
          panel_text(latest_call_text(content.calls[0], content.waiting)));
    else add(PanelRowKind::Call, panel_text("  " + content.calls[i]));
  }

  const size_t routines = std::min(static_cast<size_t>(kPanelStackRows), content.stack.size());
  for (size_t i = 0; i < routines; ++i) {
    std::string text = routine_row_text(content.stack[i]);
    if (i == 0) text += ", deepest " + grouped(content.deepest);
    if (i + 1 == routines && content.stack.size() > routines)
      text += " (" + std::to_string(content.stack.size() - routines) + " more to " + content.stack.back().function + ")";
    add(PanelRowKind::Routine, panel_text(text));
  }
  if (!content.stack.empty())
    for (size_t i = routines; i < static_cast<size_t>(kPanelStackRows); ++i) add(PanelRowKind::Routine, "");
  if (!content.depths.empty()) add(PanelRowKind::Depth, depth_strip(content.depths, kPanelColumns));

  // pages count up from the screen's bottom, where a console's newest line stands
  const size_t page = content.gloss_page % split.pages, to = content.glosses.size() - page * split.per_page;
  const size_t from = to > split.per_page ? to - split.per_page : 0;
  for (size_t i = from; i < to; ++i) add(PanelRowKind::Gloss, panel_text(content.glosses[i]));
  if (split.pages > 1) {
    for (size_t i = to - from; i < split.per_page; ++i) add(PanelRowKind::Gloss, "");
    add(PanelRowKind::Note, panel_text(std::to_string(from + 1) + "-" + std::to_string(to) + " of " +
                                       std::to_string(content.glosses.size()) + " texts, the others in turn"));
  } else {
    for (int i = static_cast<int>(to - from); i < split.gloss_rows; ++i) add(PanelRowKind::Gloss, "");
  }

  if (!content.kept.empty()) add(PanelRowKind::Note, panel_text(content.kept));
  if (content.origin)
    for (const std::string& text : origin_rows(*content.origin)) add(PanelRowKind::Origin, panel_text(text));
  add(PanelRowKind::Status, panel_text(content.status));
  for (const char* help : kHelp) add(PanelRowKind::Help, panel_text(help));

  if (out.size() > static_cast<size_t>(std::max(rows, 0))) out.resize(std::max(rows, 0));
  return out;
}

ArgbImage blank_panel(int height) {
  ArgbImage panel;
  panel.width = kPanelWidth;
  panel.height = std::max(height, 0);
  panel.pixels.assign(static_cast<size_t>(panel.width) * panel.height, kBlack);
  return panel;
}

std::pair<int, int> redraw_panel(ArgbImage& panel, const std::vector<PanelRow>& drawn,
                                 const std::vector<PanelRow>& rows) {
  int first = 0, end = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int top = static_cast<int>(i) * kPanelRowHeight;
    if ((i < drawn.size() && drawn[i] == rows[i]) || top + kPanelRowHeight > panel.height) continue;
    const RowColours colours = colours_of(rows[i].kind);
    std::fill_n(panel.pixels.begin() + static_cast<ptrdiff_t>(top) * panel.width,
                static_cast<ptrdiff_t>(kPanelRowHeight) * panel.width, colours.paper);
    draw_text(panel, 0, top, rows[i].text, colours.ink);
    if (first == end) first = static_cast<int>(i);
    end = static_cast<int>(i) + 1;
  }
  return {first, end};
}

ArgbImage panel_of(const PanelContent& content, int height) {
  ArgbImage panel = blank_panel(height);
  redraw_panel(panel, {}, panel_rows(content, panel.height / kPanelRowHeight));
  return panel;
}

std::optional<SDL_Point> picture_pixel_at(SDL_Point at, Extent window, Extent drawable, bool panel, Extent picture) {
  if (window.width <= 0 || window.height <= 0) return std::nullopt;
  // the drawable's pixel under the point: a window unit may cover several
  const long x = static_cast<long>(at.x) * drawable.width / window.width;
  const long y = static_cast<long>(at.y) * drawable.height / window.height;
  const SDL_Rect place = window_layout(drawable.width, drawable.height, panel).picture;
  if (x < place.x || y < place.y || x >= place.x + place.w || y >= place.y + place.h) return std::nullopt;
  return SDL_Point{static_cast<int>((x - place.x) * picture.width / place.w),
                   static_cast<int>((y - place.y) * picture.height / place.h)};
}

int panel_width_at(int factor) { return kPanelWidth * std::max(1, factor / 2); }

WindowLayout window_layout(int width, int height, bool panel) {
  WindowLayout layout;
  int factor = std::min(width / kPictureWidth, height / kPictureHeight);
  if (panel) {
    while (factor >= 1 && kPictureWidth * factor + panel_width_at(factor) > width) --factor;
  }
  const int panel_width = panel ? (factor >= 1 ? panel_width_at(factor) : kPanelWidth) : 0;
  int w, h, pw;
  if (factor >= 1) {
    w = kPictureWidth * factor;
    h = kPictureHeight * factor;
    pw = panel_width;
    layout.panel_height = kPictureHeight * factor / std::max(1, factor / 2);
  } else {
    const double fit =
        std::min(double(width) / (kPictureWidth + panel_width), double(height) / kPictureHeight);
    w = static_cast<int>(kPictureWidth * fit);
    h = static_cast<int>(kPictureHeight * fit);
    pw = static_cast<int>(panel_width * fit);
    layout.panel_height = kPictureHeight;
  }
  const int left = (width - w - pw) / 2, top = (height - h) / 2;
  layout.picture = SDL_Rect{left, top, w, h};
  if (panel) layout.panel = SDL_Rect{left + w, top, pw, h};
  else layout.panel_height = 0;
  return layout;
}

}  // namespace rc
