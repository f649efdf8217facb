#include "man_pages.h"

#include <vector>

#include "markdown.h"

namespace rc::install {
namespace {

// A section of a page and the heading of the README whose table, with the
// paragraphs that lead to it, the section holds.
struct SectionSource {
  const char* title;
  const char* heading;
};

// The launcher's page, from the README's section for a lab and a course.
constexpr char kLauncherCommands[] = "### The launcher's commands";
constexpr SectionSource kLauncherSections[] = {
    {"COMMANDS", kLauncherCommands},
    {"CHECK OPTIONS", "### The check's options"},
    {"EXIT STATUS", "### What a check ends with"},
    {"FILES", "### Where an installation puts its files"},
};
// The programs' page.
constexpr SectionSource kProgramSections[] = {
    {"OPTIONS", "## Options"},
    {"THE WINDOW", "## The window"},
    {"EXIT STATUS", "### Exit codes"},
};
constexpr char kLauncherPage[] = "rasterclass";
constexpr char kProgramsPage[] = "rasterclass-programs";
constexpr char kManSection[] = "1";

// The page's title line: its name, section and source, no date (a page
// built twice from the same sources is the same).
std::string title_line(const std::string& page, const std::string& version) {
  std::string upper = page;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ".TH " + upper + " " + kManSection + " \"\" \"rasterclass " + version + "\" \"rasterclass\"\n";
}

// A tagged paragraph: the tag on its line, the text indented under it.
std::string tagged(const std::string& tag, const std::string& text) { return ".TP\n" + tag + "\n" + text + "\n"; }

// The sections written from the README: each its lead's paragraphs and its
// table's rows, tagged by their first cell.
bool table_sections(const std::string& readme, const SectionSource* sources, size_t count, std::string* roff,
                    std::string* error) {
  for (size_t i = 0; i < count; ++i) {
    MarkdownTable table;
    if (!markdown_table(readme, sources[i].heading, &table, error)) return false;
    if (table.columns.size() != 2) {
      *error = "the table under \"" + std::string(sources[i].heading) + "\" has " +
               std::to_string(table.columns.size()) + " columns where a man page takes two";
      return false;
    }
    *roff += ".SH " + std::string(sources[i].title) + "\n";
    for (const std::string& paragraph : table.lead) *roff += roff_text(paragraph) + "\n.PP\n";
    for (const std::vector<std::string>& row : table.rows) {
      *roff += tagged(roff_text(row.at(0)), roff_text(row.size() > 1 ? row[1] : ""));
    }
  }
  return true;
}

// rasterclass(1): the synopsis is the first cell of each of the commands' rows.
bool launcher_page(const std::string& readme, const std::string& version, std::string* roff, std::string* error) {
  MarkdownTable commands;
  if (!markdown_table(readme, kLauncherCommands, &commands, error)) return false;
  *roff = title_line(kLauncherPage, version);
  *roff += ".SH NAME\nrasterclass \\- run the rasterclass programs, write their exercises and check students' routines\n";
  *roff += ".SH SYNOPSIS\n.nf\n";
  for (const std::vector<std::string>& row : commands.rows) *roff += roff_text(row.at(0)) + "\n";
  *roff += ".fi\n";
  if (!table_sections(readme, kLauncherSections, std::size(kLauncherSections), roff, error)) return false;
  *roff += ".SH SEE ALSO\n.BR " + std::string(kProgramsPage) + " (" + kManSection + ")\n";
  return true;
}

// rasterclass-programs(1): every program by name, each with what it shows.
bool programs_page(const std::string& readme, const std::vector<ListedProgram>& programs, const std::string& version,
                   std::string* roff, std::string* error) {
  std::string names;
  for (const ListedProgram& program : programs) names += (names.empty() ? "" : ", ") + program.name;
  *roff = title_line(kProgramsPage, version);
  *roff += ".SH NAME\n" + names + " \\- the rasterclass programs and the options they share\n";
  *roff += ".SH SYNOPSIS\n.I program\n.RI [ option \" ...]\"\n";
  *roff += ".SH DESCRIPTION\n";
  for (const ListedProgram& program : programs) *roff += tagged("\\fB" + program.name + "\\fR", roff_text(program.about));
  if (!table_sections(readme, kProgramSections, std::size(kProgramSections), roff, error)) return false;
  *roff += ".SH SEE ALSO\n.BR " + std::string(kLauncherPage) + " (" + kManSection + ")\n";
  return true;
}

}  // namespace

bool man_pages(const std::string& readme, const std::vector<ListedProgram>& programs, const std::string& version,
               std::map<std::string, std::string>* pages, std::string* error) {
  const std::string suffix = std::string(".") + kManSection;
  if (!launcher_page(readme, version, &(*pages)[kLauncherPage + suffix], error)) return false;
  if (!programs_page(readme, programs, version, &(*pages)[kProgramsPage + suffix], error)) return false;
  // `man rasterfill` shows the programs' page, which man reads in its place
  for (const ListedProgram& program : programs) {
    (*pages)[program.name + suffix] = ".so man" + std::string(kManSection) + "/" + kProgramsPage + suffix + "\n";
  }
  return true;
}

}  // namespace rc::install
