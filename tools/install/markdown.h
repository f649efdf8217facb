// The README's tables, read for the files an installation is given (man
// pages, desktop entries), and Markdown's marks inside a cell written as
// roff, so that a man page says what the README says.
#pragma once
#include <string>
#include <vector>

namespace rc::install {

// A table of the README: the paragraphs that lead to it under its
// heading, each a line, its columns' names and its rows, a cell a column.
struct MarkdownTable {
  std::vector<std::string> lead;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

// The first table under the heading line `heading` ("## Options", marks
// and words as written) of the Markdown text, before the next heading of
// its level or above, and the paragraphs between the heading and it; what
// fenced code holds is neither. False, with the reason, when there is no
// such heading or it holds no table.
bool markdown_table(const std::string& text, const std::string& heading, MarkdownTable* table, std::string* error);

// A table row's cells, "| a | `b\|c` | d |" as a, `b|c` and d: as GitHub
// reads a table, every | not written \| ends a cell, code spans too, and
// the spaces around a cell are not part of it.
std::vector<std::string> table_cells(const std::string& line);

// Markdown text as roff: a code span and **strong** text bold, a link as
// its text, and what roff would read as its own marks escaped (a
// backslash, a minus sign in code, a line that would begin with a control
// character).
std::string roff_text(const std::string& markdown);

// Markdown text as plain text: the marks of code spans, strong text and
// links taken off.
std::string plain_text(const std::string& markdown);

}  // namespace rc::install
