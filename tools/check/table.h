// The table format of programs.txt and exercises/exercises.txt, read for
// C++: lines that begin with # and blank lines hold nothing, the first other
// line names the columns, and fields are separated by |, with the spaces
// around them taken off.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace rc {

// A row of a table: its fields by the names of their columns.
using TableRow = std::map<std::string, std::string>;

// The rows of the table file at `path`, in its order. A row holds as many
// fields as the header names columns; an error names the line that does not,
// or the file that cannot be read, and gives no rows.
std::vector<TableRow> read_table(const std::string& path, std::string* error);

// A field's words, separated by spaces (a list column: args, files, routines).
std::vector<std::string> field_words(const std::string& field);

// The text with the spaces around it taken off.
std::string trim(const std::string& text);

// True for a line of our text files that holds nothing to read: blank, or
// a # comment (the tables and the check cases alike).
bool holds_nothing(const std::string& line);

}  // namespace rc
