// The installed check kits, written from a build's (kit.h): a folder that
// a student's build can use wherever the installation is put. Every file
// of the build or the sources that a kit's commands name is copied into
// the kit and named there relative to the kit (kKitMark): the headers
// under src/, the plain twins' objects and libraries under build/, without
// debugging information, and the precompiled header under pch/N/, one for
// every set of compile flags, which the programs share. A system library
// the link names by its development link (libSDL2.so) is named by its
// run-time name (libSDL2-2.0.so.0), which the package's dependencies
// bring, so a machine needs no development packages to check.
#pragma once
#include <string>
#include <vector>

namespace rc::check {

// Where write_installed_kits takes the build's kits from and puts them.
struct KitExport {
  std::string root;          // the sources the build was made from
  std::string build_dir;     // the build
  std::string kit_dir;       // the installed kits' folder, written afresh
  std::string bin_from_kit;  // the installed programs' folder, relative to the kits'
  std::string objcopy;       // the tool that takes debugging information out of objects; empty: none
};

// Writes the installed kits of `programs` from the build's: PROGRAM.json
// for each and the files they name. False, with the reason, when a kit
// cannot be read or a file not written.
bool write_installed_kits(const KitExport& layout, const std::vector<std::string>& programs, std::string* error);

// The name under which the dynamic loader finds a shared library (its
// ELF SONAME, "libpng16.so.16"), read from the file; empty when it has none.
std::string shared_library_name(const std::string& path);

}  // namespace rc::check
