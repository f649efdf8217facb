// The reader of the table format of programs.txt and exercises.txt, on
// small tables written for each case.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "table.h"

namespace rc {
namespace {

// A table file's text and the rows it reads as, or the error it stops with.
struct TableCase {
  const char* name;
  std::string text;
  std::vector<TableRow> rows;
  std::string error;  // after the file's path
};

// Names a case in the test's messages.
void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

const TableCase kTableCases[] = {
    {"comments and blank lines hold nothing, spaces around fields are not theirs",
     "# a comment\n\n  name | args \n  # indented comment\nrasterfill |   \npolyfile | a.txt  b.txt\n",
     {{{"name", "rasterfill"}, {"args", ""}}, {{"name", "polyfile"}, {"args", "a.txt  b.txt"}}},
     ""},
    {"a row that ends in a separator ends in an empty field", "a | b\nx |\n", {{{"a", "x"}, {"b", ""}}}, ""},
    {"a last line without a newline is read", "a\nx", {{{"a", "x"}}}, ""},
    {"a row with fewer fields than the header names is wrong", "a | b\nx | y\nz\n", {},
     ":3: 1 fields where the header names 2"},
    {"a row with more fields than the header names is wrong", "a\nx | y\n", {},
     ":2: 2 fields where the header names 1"},
};

class Table : public ::testing::TestWithParam<TableCase> {};

TEST_P(Table, ReadsItsRowsByColumnName) {
  const TableCase& c = GetParam();
  // ctest runs each case in a process of its own, at once: a file a case
  const std::string path = ::testing::TempDir() + "table-" + test::test_name_of(c.name) + ".txt";
  std::ofstream(path) << c.text;
  std::string error;
  const std::vector<TableRow> rows = read_table(path, &error);
  std::remove(path.c_str());
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(error, c.error.empty() ? "" : path + c.error);
}

INSTANTIATE_TEST_SUITE_P(Tables, Table, ::testing::ValuesIn(kTableCases), test::CaseName{});

TEST(TableReader, AFileThatCannotBeReadIsAnError) {
  std::string error;
  EXPECT_TRUE(read_table("/nonexistent/table.txt", &error).empty());
  EXPECT_EQ(error, "cannot read /nonexistent/table.txt");
}

TEST(TableReader, AFieldsWordsAreSeparatedBySpaces) {
  EXPECT_EQ(field_words(" a.txt  b.txt\t"), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_TRUE(field_words("").empty());
}

}  // namespace
}  // namespace rc
