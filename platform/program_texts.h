// The running program's own texts, embedded when it is built, so a view
// beside its picture needs no file at run time: its sources, to show the
// line of the latest call (session/call_log.h), and its gloss table, to give
// the English of the Russian texts on the screen (session/screen_texts.h).
//
// A gloss table is PROGRAM/gloss.txt (a program that writes no Russian may
// have none, and embeds an empty table), a text a line:
//   # a comment; blank lines are skipped too
//   Нажмите клавишу | Press a key
//   Введите координату {} {} ребра | Enter the {} coordinate of edge {}
//   САР |
// The Russian is the text as the program writes it, without the blanks and
// line ends around it; `{}` stands for a word the program fills in (a
// number, a letter: no blanks), given again in the English in the same
// order. An entry with no English is a text left without one on purpose.
// A text without an entry gets no English at all, rather than a guess.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

// One file of the program's sources.
struct SourceFile {
  std::string_view path;  // relative to the sources' root, as call sites name it: "polyfill/fills.cpp"
  std::string_view text;  // UTF-8, byte for byte as the file holds it
};

// The program's sources: its own file (PROGRAM/PROGRAM.cpp) first, then the
// other C++ files of its folder, then the shared files it calls (the
// sources of the libraries it links, each with its header), in the order
// of their paths. Empty in an executable built without them, such as a
// test's.
const std::vector<SourceFile>& program_sources();
// The file of the program's sources at `path` (a call site's file), or null.
const SourceFile* program_source(std::string_view path);

// A gloss table, read from its text.
class GlossTable {
 public:
  // Reads the table; each line that is not an entry (no `|`, no Russian,
  // a Russian given twice, a different number of `{}` on either side,
  // two `{}` side by side) is left out and, with `problems`, named there
  // by its number and what is wrong with it.
  explicit GlossTable(std::string_view table = {}, std::vector<std::string>* problems = nullptr);

  // The English of a text as the program wrote it (the blanks and line
  // ends around it aside): none when the table has no entry for it, empty
  // when its entry has no English.
  std::optional<std::string> english(std::string_view text) const;
  // The English of those of `texts` that have one, in their order, each
  // English once: what a view shows for the texts on the screen.
  std::vector<std::string> english_of(const std::vector<std::string>& texts) const;

 private:
  // An entry's two sides, each cut at its {}s: one piece more than words.
  struct Entry {
    std::vector<std::string> russian;
    std::vector<std::string> english;
  };
  std::vector<Entry> entries_;
};

// The running program's gloss table: empty without one.
const GlossTable& program_glosses();

// --- how the texts are embedded ---

// What the build embeds in each program: its sources in the order above,
// and its gloss table's text.
struct EmbeddedTexts {
  std::vector<SourceFile> sources;
  std::string_view glosses;
};

// Defined for each program by the file that the build writes for it
// (cmake/program_texts.cmake); the platform's own definition gives no texts
// and stands in for an executable without that file.
const EmbeddedTexts& embedded_texts();

}  // namespace rc
