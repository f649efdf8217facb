// The desktop entry of a program, so that a student finds it by its name
// in the desktop's menu: it runs the program by the launcher, as
// `rasterclass run NAME` (polyfile then reads the polygon it ships with),
// in its window, and shows the program's icon (program_icon.h).
#pragma once
#include <string>

#include "man_pages.h"

namespace rc::install {

// The entry's file name in share/applications: rasterclass-NAME.desktop.
std::string desktop_file_name(const std::string& program);

// The icon's name in the icon theme: rasterclass-NAME.
std::string icon_name(const std::string& program);

// The entry's text, its comment the program's `about` as plain text.
std::string desktop_entry(const ListedProgram& program);

}  // namespace rc::install
