#include "markdown.h"

#include <cctype>
#include <sstream>

#include "table.h"

namespace rc::install {
namespace {

// How a piece of a Markdown line is shown.
enum class Style { kPlain, kCode, kStrong };

// A piece of a line and its style.
struct Span {
  Style style;
  std::string text;
};

constexpr char kFence[] = "```";
constexpr char kStrongMark[] = "**";

// The number of #s a heading line begins with, or 0 for a line that is no heading.
size_t heading_level(const std::string& line) {
  const size_t marks = line.find_first_not_of('#');
  return marks != std::string::npos && marks > 0 && line[marks] == ' ' ? marks : 0;
}

// A line's pieces: code spans, strong text, a link's text (its address
// dropped) and plain text, a backslash's escape taken as the mark it keeps.
std::vector<Span> spans(const std::string& line) {
  std::vector<Span> pieces;
  const auto add = [&](Style style, const std::string& text) {
    if (!pieces.empty() && pieces.back().style == style) pieces.back().text += text;
    else pieces.push_back({style, text});
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '`') {
      const size_t close = line.find('`', i + 1);
      if (close != std::string::npos) {
        add(Style::kCode, line.substr(i + 1, close - i - 1));
        i = close;
        continue;
      }
    }
    if (line.compare(i, 2, kStrongMark) == 0) {
      const size_t close = line.find(kStrongMark, i + 2);
      if (close != std::string::npos) {
        for (const Span& inner : spans(line.substr(i + 2, close - i - 2))) {
          add(inner.style == Style::kPlain ? Style::kStrong : inner.style, inner.text);
        }
        i = close + 1;
        continue;
      }
    }
    if (c == '[') {
      const size_t middle = line.find("](", i + 1), close = middle == std::string::npos ? middle : line.find(')', middle);
      // a bracket is a link's only where its text ends at the address
      if (close != std::string::npos && line.find(']', i + 1) == middle) {
        for (const Span& inner : spans(line.substr(i + 1, middle - i - 1))) add(inner.style, inner.text);
        i = close;
        continue;
      }
    }
    if (c == '\\' && i + 1 < line.size() && std::ispunct(static_cast<unsigned char>(line[i + 1]))) {
      add(Style::kPlain, std::string(1, line[++i]));
      continue;
    }
    add(Style::kPlain, std::string(1, c));
  }
  return pieces;
}

// Text as roff reads it literally: a backslash as \e, and in code a minus
// sign as \- (roff's - is a hyphen, which options must not become).
std::string roff_escaped(const std::string& text, bool code) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\') escaped += "\\e";
    else if (c == '-' && code) escaped += "\\-";
    else escaped += c;
  }
  return escaped;
}

}  // namespace

std::vector<std::string> table_cells(const std::string& line) {
  std::string row = trim(line);
  if (row.starts_with('|')) row.erase(0, 1);
  if (row.ends_with('|') && !row.ends_with("\\|")) row.pop_back();
  std::vector<std::string> cells(1);
  for (size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cells.back() += row[++i];
    } else if (row[i] == '|') {
      cells.emplace_back();
    } else {
      cells.back() += row[i];
    }
  }
  for (std::string& cell : cells) cell = trim(cell);
  return cells;
}

bool markdown_table(const std::string& text, const std::string& heading, MarkdownTable* table, std::string* error) {
  std::istringstream lines(text);
  const size_t level = heading_level(heading);
  bool under = false, fenced = false, paragraph_ended = true;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(kFence)) {
      fenced = !fenced;
      continue;
    }
    if (fenced) continue;
    if (!under) {
      under = trim(line) == heading;
      continue;
    }
    const size_t line_level = heading_level(line);
    if (line_level > 0 && line_level <= level) break;
    if (!line.starts_with('|')) {
      if (!table->columns.empty()) return true;
      // a paragraph is its lines joined; a blank line ends it
      const std::string words = trim(line);
      if (words.empty()) {
        paragraph_ended = true;
      } else if (paragraph_ended) {
        table->lead.push_back(words);
        paragraph_ended = false;
      } else {
        table->lead.back() += " " + words;
      }
      continue;
    }
    const std::vector<std::string> cells = table_cells(line);
    if (table->columns.empty()) {
      table->columns = cells;
      std::getline(lines, line);  // the line of dashes under the header
    } else {
      table->rows.push_back(cells);
    }
  }
  if (!table->columns.empty()) return true;
  *error = under ? "the README holds no table under \"" + heading + "\""
                 : "the README has no heading \"" + heading + "\"";
  return false;
}

std::string roff_text(const std::string& markdown) {
  std::string roff;
  for (const Span& span : spans(markdown)) {
    const std::string text = roff_escaped(span.text, span.style == Style::kCode);
    roff += span.style == Style::kPlain ? text : "\\fB" + text + "\\fR";
  }
  // a line that begins with a dot or an apostrophe would be a request
  if (roff.starts_with('.') || roff.starts_with('\'')) roff.insert(0, "\\&");
  return roff;
}

std::string plain_text(const std::string& markdown) {
  std::string plain;
  for (const Span& span : spans(markdown)) plain += span.text;
  return plain;
}

}  // namespace rc::install
