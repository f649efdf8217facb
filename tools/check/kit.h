// A program's check kit: what a student's build of it compiles against and
// links with. In a build tree it is read from the build itself
// (BUILD/check/PROGRAM.kit, compile_commands.json and the build tool's
// link command); installed, it is a folder that describes itself
// (KIT/PROGRAM.json, which kit_export.h writes from the build's): the
// commands with every file of the kit named relative to the kit, the
// headers and precompiled headers, and the plain twin's objects and
// libraries, so the installation may be moved.
#pragma once
#include <string>
#include <vector>

namespace rc::check {

// Stands in an installed kit's commands and paths for the kit's own folder.
inline constexpr char kKitMark[] = "{kit}";

// One of the program's C++ files and the twin's command that compiles it.
struct KitCompile {
  std::string file;                  // relative to the root: rasterfill/rasterfill.cpp
  std::string source;                // the file as the command names it
  std::vector<std::string> command;  // its -o names the twin's object by its whole path
};

// What a student's build of a program needs.
struct Kit {
  std::string executable;            // the reference's
  std::vector<std::string> files;    // the program's files, relative to the root
  std::vector<KitCompile> compiles;  // of its C++ files
  std::vector<std::string> link;     // the twin's link command, its files named by their whole paths
  // what a compile may read besides the system: the headers of the folders
  // the commands include from, and the precompiled headers
  std::vector<std::string> headers;
};

// Reads the program's kit from the build in `build_dir`; an error says
// what is missing.
bool read_build_kit(const std::string& build_dir, const std::string& program, Kit* kit, std::string* error);

// Reads the program's installed kit from the folder `kit_dir`
// (KIT/PROGRAM.json); an error says what is wrong.
bool read_installed_kit(const std::string& kit_dir, const std::string& program, Kit* kit, std::string* error);

}  // namespace rc::check
