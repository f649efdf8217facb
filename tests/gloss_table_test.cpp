// Gloss tables: the English of the texts a program writes, read from the
// table beside each program, on a small table of our own.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "program_texts.h"
#include "support/case_names.h"

namespace rc::test {
namespace {

const char kTable[] =
    "# a comment, and a blank line\n"
    "\n"
    "Нажмите клавишу | Press a key\n"
    "  Рисуем фигуру|We draw the figure  \n"
    "Введите координату {} {} ребра | Enter coordinate {} of edge {}\n"
    "{} градусов | {} degrees\n"
    "САР |\n"
    "Шаг {} из {} | {} of {}";  // the last line has no line end

struct GlossCase {
  const char* name;
  const char* text;
  std::optional<std::string> english;
};
void PrintTo(const GlossCase& c, std::ostream* out) { *out << c.name; }

class Glosses : public ::testing::TestWithParam<GlossCase> {};

TEST_P(Glosses, GiveTheEnglishOfAnEntryAndNoGuess) {
  const GlossTable table(kTable);
  EXPECT_EQ(table.english(GetParam().text), GetParam().english);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Glosses,
    ::testing::Values(
        GlossCase{"Exact", "Нажмите клавишу", "Press a key"},
        GlossCase{"LineEndsAndBlanksAround", "\nНажмите клавишу  ", "Press a key"},
        GlossCase{"BlanksAroundTheBarInTheTable", "Рисуем фигуру", "We draw the figure"},
        GlossCase{"NoEntry", "Нажмите любую клавишу", std::nullopt},
        GlossCase{"NoPartOfAnEntry", "Нажмите", std::nullopt},
        GlossCase{"NoMoreThanAnEntry", "Нажмите клавишу еще раз", std::nullopt},
        GlossCase{"WordsFilledIn", "Введите координату y 12 ребра", "Enter coordinate y of edge 12"},
        GlossCase{"AWordHoldsNoBlank", "Введите координату x 1 2 ребра", std::nullopt},
        GlossCase{"AWordIsNeverEmpty", "Введите координату  1 ребра", std::nullopt},
        GlossCase{"AWordFirst", "90 градусов", "90 degrees"},
        GlossCase{"AWordLast", "Шаг 3 из 15", "3 of 15"},
        GlossCase{"LastLineWithoutLineEnd", "Шаг 1 из 1", "1 of 1"},
        GlossCase{"LeftWithoutEnglishOnPurpose", "САР", ""}),
    CaseName{});

// Each line that is no entry is named, with what is wrong; the good ones are read.
TEST(GlossTable, NamesTheLinesThatAreNoEntries) {
  std::vector<std::string> problems;
  const GlossTable table(
      "Перенос | Translation\n"
      "Поворот\n"
      " | Scaling\n"
      "Шаг {} | Step\n"
      "{}{} градусов | {}{} degrees\n"
      "Перенос | Transfer\n"
      "Поворот | Rotation\n",
      &problems);
  EXPECT_EQ(problems, (std::vector<std::string>{"line 2: no | between the Russian and the English", "line 3: no Russian",
                                                "line 4: the English has 0 {} where the Russian has 1",
                                                "line 5: two {} side by side, which no text can tell apart",
                                                "line 6: the Russian has an entry already"}));
  EXPECT_EQ(table.english("Перенос"), "Translation");
  EXPECT_EQ(table.english("Поворот"), "Rotation");
}

// What a view shows for the texts on the screen: the English there is, in order, each once.
TEST(GlossTable, EnglishOfTheTextsOnTheScreen) {
  const GlossTable table(kTable);
  EXPECT_EQ(table.english_of({"Рисуем фигуру", "САР", "A", "Нажмите клавишу", "\nНажмите клавишу", "90 градусов"}),
            (std::vector<std::string>{"We draw the figure", "Press a key", "90 degrees"}));
}

// A test's own executable has no program texts: a view shows none.
TEST(ProgramTexts, NoneWithoutTheBuildsFile) {
  EXPECT_TRUE(program_sources().empty());
  EXPECT_EQ(program_source("rasterfill/rasterfill.cpp"), nullptr);
  EXPECT_EQ(program_glosses().english("Нажмите клавишу"), std::nullopt);
}

}  // namespace
}  // namespace rc::test
