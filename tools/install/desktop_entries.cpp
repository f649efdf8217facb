/*
 * Composes a program's desktop entry as text and writes no file itself. The file name and the icon
 * name share one prefix, and the entry's Icon line calls icon_name, so the two stay in step.
 */
#include "desktop_entries.h"

#include "markdown.h"

namespace rc::install {
namespace {

constexpr char kPrefix[] = "rasterclass-";

// A string value as a desktop entry holds it: a backslash written \\.
std::string entry_value(const std::string& text) {
  std::string value;
  for (const char c : text) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return value;
}

}  // namespace

std::string desktop_file_name(const std::string& program) { return kPrefix + program + ".desktop"; }

std::string icon_name(const std::string& program) { return kPrefix + program; }

std::string desktop_entry(const ListedProgram& program) {
  // The Markdown marks come off `about` before its backslashes are doubled: the other way round,
  // `\*` would become `\\*` and plain_text would leave `\*`.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + entry_value(program.name) + "\n"
         "GenericName=Raster graphics lesson\n"
         "Comment=" + entry_value(plain_text(program.about)) + "\n"
         "Exec=rasterclass run " + program.name + "\n"
         "Icon=" + icon_name(program.name) + "\n"
         "Terminal=false\n"
         "Categories=Education;ComputerScience;\n"
         "Keywords=graphics;raster;algorithm;\n";
}

}  // namespace rc::install
