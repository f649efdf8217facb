#include "backends/window/source_panel.h"

#include <algorithm>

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
    case PanelRowKind::Call: return {kBlack, kGrey};
    case PanelRowKind::Gloss: return {kBlack, kLightGreen};
    case PanelRowKind::Status: return {kDarkGrey, kWhite};
    case PanelRowKind::Help: return {kBlack, kCyan};
  }
  return {kBlack, kGrey};
}

// The teaching keys, as the README's table gives them.
constexpr const char* kHelp[kPanelHelpRows] = {
    "Pause: hold, go on      Right: step to the end of a delay",
    "Down: step a call       Left/Right: back/forward in history",
    "Home/End: oldest/live picture        Ctrl+S: hide this panel",
};

// A UTF-8 text as the panel's CP866 codes, tabs expanded, cut to the panel.
std::string panel_text(std::string_view utf8) {
  std::string out;
  for (const char c : to_cp866(utf8)) {
    if (c == '\r') continue;
    if (c == '\t') out.append(kTabColumns - out.size() % kTabColumns, ' ');
    else out += c;
  }
  if (out.size() > static_cast<size_t>(kPanelColumns)) out.resize(kPanelColumns);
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

}  // namespace

std::vector<PanelRow> panel_rows(const PanelContent& content, int rows) {
  std::vector<PanelRow> out;
  const auto add = [&](PanelRowKind kind, std::string text) { out.push_back({kind, std::move(text)}); };

  std::string header = content.place.file;
  if (header.empty()) header = "(no call yet)";
  else if (content.source.empty()) header += " (not among the sources)";
  add(PanelRowKind::Header, panel_text(header));

  // the source takes what the fixed rows under it leave, one row at least
  const int kFixedRows = 1 + kPanelCallRows + kPanelGlossRows + 1 + kPanelHelpRows;
  const int source_rows = std::max(1, rows - kFixedRows);
  const std::vector<std::string_view> lines = lines_of(content.source);
  const size_t line = content.place.line;
  size_t first = 1;
  if (line >= 1 && line <= lines.size()) {
    // centred, but no blank rows after the file's end while it is longer than the view
    first = line > static_cast<size_t>(source_rows / 2) ? line - source_rows / 2 : 1;
    if (lines.size() >= static_cast<size_t>(source_rows))
      first = std::min(first, lines.size() - source_rows + 1);
  }
  for (int i = 0; i < source_rows; ++i) {
    const size_t number = first + i;
    if (content.source.empty() || number > lines.size()) add(PanelRowKind::Source, "");
    else add(number == line ? PanelRowKind::Current : PanelRowKind::Source, numbered(number, lines[number - 1]));
  }

  for (int i = 0; i < kPanelCallRows; ++i) {
    if (static_cast<size_t>(i) >= content.calls.size()) add(PanelRowKind::Call, "");
    else if (i == 0) add(PanelRowKind::LatestCall, panel_text("> " + content.calls[i]));
    else add(PanelRowKind::Call, panel_text("  " + content.calls[i]));
  }
  for (int i = 0; i < kPanelGlossRows; ++i)
    add(PanelRowKind::Gloss, static_cast<size_t>(i) < content.glosses.size() ? panel_text(content.glosses[i]) : "");
  add(PanelRowKind::Status, panel_text(content.status));
  for (const char* help : kHelp) add(PanelRowKind::Help, panel_text(help));

  if (out.size() > static_cast<size_t>(std::max(rows, 0))) out.resize(std::max(rows, 0));
  return out;
}

ArgbImage panel_of(const PanelContent& content, int height) {
  ArgbImage panel;
  panel.width = kPanelWidth;
  panel.height = std::max(height, 0);
  panel.pixels.assign(static_cast<size_t>(panel.width) * panel.height, kBlack);
  const std::vector<PanelRow> rows = panel_rows(content, panel.height / kPanelRowHeight);
  for (size_t i = 0; i < rows.size(); ++i) {
    const RowColours colours = colours_of(rows[i].kind);
    const int top = static_cast<int>(i) * kPanelRowHeight;
    std::fill_n(panel.pixels.begin() + static_cast<ptrdiff_t>(top) * panel.width,
                static_cast<ptrdiff_t>(kPanelRowHeight) * panel.width, colours.paper);
    draw_text(panel, 0, top, rows[i].text, colours.ink);
  }
  return panel;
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
