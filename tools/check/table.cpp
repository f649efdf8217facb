/*
 * Turns a |-separated text file into rows keyed by column name. read_table skips the lines
 * holds_nothing picks out, takes the first line left as the column names and splits each later one
 * with fields_of, giving up at the first whose field count differs. Both steps rest on trim, which
 * also drops a carriage return at a line's end.
 */
#include "table.h"

#include <fstream>
#include <sstream>

namespace rc {
namespace {

// The spaces a field may have around it.
constexpr const char* kSpaces = " \t\r";

// The line's fields, split at every |: a line that ends in one ends in an
// empty field.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, '|');) fields.push_back(trim(field));
  // getline yields nothing after a final |, so `a|b|` would come out as two fields and fail
  // against a three-column header.
  if (!line.empty() && line.back() == '|') fields.emplace_back();
  return fields;
}

}  // namespace

std::vector<TableRow> read_table(const std::string& path, std::string* error) {
  std::ifstream file(path);
  if (!file) {
    *error = "cannot read " + path;
    return {};
  }
  std::vector<std::string> columns;
  std::vector<TableRow> rows;
  int number = 0;
  for (std::string line; std::getline(file, line);) {
    // Counted before any line is skipped, so an error gives the place in the file.
    ++number;
    if (holds_nothing(line)) continue;
    const std::vector<std::string> fields = fields_of(trim(line));
    if (columns.empty()) {
      columns = fields;
      continue;
    }
    if (fields.size() != columns.size()) {
      *error = path + ":" + std::to_string(number) + ": " + std::to_string(fields.size()) +
               " fields where the header names " + std::to_string(columns.size());
      return {};
    }
    TableRow& row = rows.emplace_back();
    // The counts are equal here, so fields[i] exists; a column name given twice keeps its last
    // field.
    for (size_t i = 0; i < columns.size(); ++i) row[columns[i]] = fields[i];
  }
  return rows;
}

std::vector<std::string> field_words(const std::string& field) {
  std::istringstream stream(field);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(kSpaces);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

bool holds_nothing(const std::string& line) {
  const std::string text = trim(line);
  return text.empty() || text.front() == '#';
}

}  // namespace rc
