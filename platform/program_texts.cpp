/*
 * Finds a program's embedded source files by path and puts its Russian texts into English through
 * a table of Russian|English lines. The GlossTable constructor cuts both sides of a line at their
 * {}s, so that n words stand between n + 1 pieces; english() matches a text against the Russian
 * pieces and sets the words it finds between the English ones. Entries are tried in table order,
 * so a specific one belongs above a general one that also fits.
 */
#include "program_texts.h"

#include <algorithm>

namespace rc {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kWord = "{}";

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  // A blank text ends here, since substr would throw with npos as its start.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A side of an entry cut at its {}s.
std::vector<std::string> pieces(std::string_view side) {
  // An empty side gives one empty piece and a lone {} gives two, so the result always has a
  // front().
  std::vector<std::string> parts;
  for (size_t at; (at = side.find(kWord)) != std::string_view::npos; side.remove_prefix(at + kWord.size())) {
    parts.emplace_back(side.substr(0, at));
  }
  parts.emplace_back(side);
  return parts;
}

// The words that fill the {}s of `russian` to make `text`, or none when
// the text is not of that form. Each word runs to where the next piece
// begins (the last one to the text's end) and holds no blanks.
std::optional<std::vector<std::string_view>> words_of(const std::vector<std::string>& russian, std::string_view text) {
  if (!text.starts_with(russian.front())) return std::nullopt;
  size_t at = russian.front().size();
  std::vector<std::string_view> words;
  for (size_t i = 1; i < russian.size(); ++i) {
    const std::string& piece = russian[i];
    const bool last = i + 1 == russian.size();
    size_t end;
    if (last) {
      // The length test keeps the last piece from overlapping what is already matched: the pieces
      // "ab" and "b" must not fit the text "ab", where end would be 1 and at 2.
      if (!text.ends_with(piece) || text.size() < at + piece.size()) return std::nullopt;
      end = text.size() - piece.size();
    } else {
      // Starting one past at leaves room for a word of at least one byte. Only the first place
      // found is tried, with no going back.
      end = text.find(piece, at + 1);
      if (end == std::string_view::npos) return std::nullopt;
    }
    const std::string_view word = text.substr(at, end - at);
    if (word.empty() || word.find_first_of(kBlanks) != std::string_view::npos) return std::nullopt;
    words.push_back(word);
    at = end + piece.size();
  }
  // Without a {} the loop never ran, so the text has to equal the piece.
  if (russian.size() == 1 && text.size() != at) return std::nullopt;
  return words;
}

}  // namespace

const std::vector<SourceFile>& program_sources() { return embedded_texts().sources; }

const SourceFile* program_source(std::string_view path) {
  const auto& sources = program_sources();
  const auto found = std::find_if(sources.begin(), sources.end(), [&](const SourceFile& f) { return f.path == path; });
  return found == sources.end() ? nullptr : &*found;
}

GlossTable::GlossTable(std::string_view table, std::vector<std::string>* problems) {
  int number = 0;
  auto problem = [&](const std::string& what) {
    if (problems) problems->push_back("line " + std::to_string(number) + ": " + what);
  };
  while (!table.empty()) {
    const size_t end = std::min(table.find('\n'), table.size());
    const std::string_view line = trimmed(table.substr(0, end));
    table.remove_prefix(std::min(end + 1, table.size()));
    // Counts blank and comment lines too, so that problems name the table's own line.
    ++number;
    if (line.empty() || line.starts_with('#')) continue;
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos) {
      problem("no | between the Russian and the English");
      continue;
    }
    Entry entry{pieces(trimmed(line.substr(0, bar))), pieces(trimmed(line.substr(bar + 1)))};
    // An empty English side is kept however many {}s the Russian has; english() answers it with an
    // empty string.
    const bool no_english = entry.english.size() == 1 && entry.english.front().empty();
    if (entry.russian.size() == 1 && entry.russian.front().empty()) {
      problem("no Russian");
    } else if (!no_english && entry.english.size() != entry.russian.size()) {
      problem("the English has " + std::to_string(entry.english.size() - 1) + " {} where the Russian has " +
              std::to_string(entry.russian.size() - 1));
    } else if (entry.russian.size() > 2 &&
               std::any_of(entry.russian.begin() + 1, entry.russian.end() - 1,
                           [](const std::string& piece) { return piece.empty(); })) {
      // the pieces between two {}s: none with fewer than two {}s
      problem("two {} side by side, which no text can tell apart");
    } else if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.russian == entry.russian; })) {
      problem("the Russian has an entry already");
    } else {
      entries_.push_back(std::move(entry));
    }
  }
}

// The first entry that fits decides, even one without English: its empty string tells a known text
// from an unknown one, which gives nullopt.
std::optional<std::string> GlossTable::english(std::string_view text) const {
  text = trimmed(text);
  for (const Entry& entry : entries_) {
    const auto words = words_of(entry.russian, text);
    if (!words) continue;
    if (entry.english.size() != words->size() + 1) return std::string();  // an entry left without English
    std::string english = entry.english.front();
    for (size_t i = 0; i < words->size(); ++i) {
      english += (*words)[i];
      english += entry.english[i + 1];
    }
    return english;
  }
  return std::nullopt;
}

// Texts without an entry or without English are left out and repeats are merged, so positions in
// the result do not match those in texts.
std::vector<std::string> GlossTable::english_of(const std::vector<std::string>& texts) const {
  std::vector<std::string> glosses;
  for (const std::string& text : texts) {
    std::optional<std::string> gloss = english(text);
    if (gloss && !gloss->empty() && std::find(glosses.begin(), glosses.end(), *gloss) == glosses.end()) {
      glosses.push_back(std::move(*gloss));
    }
  }
  return glosses;
}

const GlossTable& program_glosses() {
  // Built once, on the first call; problems in the table go unreported here, as no list is passed.
  static const GlossTable table(embedded_texts().glosses);
  return table;
}

// A weak definition, so that the build's file for a program replaces it.
__attribute__((weak)) const EmbeddedTexts& embedded_texts() {
  static const EmbeddedTexts none;
  return none;
}

}  // namespace rc
