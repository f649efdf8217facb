// rckit: writes the installed check kits of the programs from the build's,
// into a folder that `cmake --install` puts under lib/rasterclass/kit.
//   rckit --root DIR --build-dir DIR --kit-dir DIR --bin-from-kit PATH [--objcopy PATH] PROGRAM...
// Exit codes: 0 written, 1 a kit could not be read or written, 64 bad arguments.
#include <CLI/CLI.hpp>
#include <iostream>

#include "kit_export.h"

namespace {

constexpr int kWritten = 0;
constexpr int kNotWritten = 1;
constexpr int kBadArguments = 64;

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes the programs' installed check kits from the build's"};
  rc::check::KitExport layout;
  std::vector<std::string> programs;
  app.add_option("--root", layout.root, "the sources the build was made from")->required();
  app.add_option("--build-dir", layout.build_dir, "the build")->required();
  app.add_option("--kit-dir", layout.kit_dir, "the installed kits' folder, written afresh")->required();
  app.add_option("--bin-from-kit", layout.bin_from_kit, "the installed programs' folder, relative to the kits'")
      ->required();
  app.add_option("--objcopy", layout.objcopy, "the tool that takes debugging information out of objects");
  app.add_option("programs", programs, "the programs")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    return app.exit(failure) == 0 ? kWritten : kBadArguments;
  }
  std::string error;
  if (!rc::check::write_installed_kits(layout, programs, &error)) {
    std::cerr << "rckit: " << error << "\n";
    return kNotWritten;
  }
  return kWritten;
}
