// The installed check kits as the build writes them (BUILD/check/installed-kit,
// what `cmake --install` puts under lib/rasterclass/kit): each names only
// files of its own folder and the system's run-time libraries, and
// compiles the program's files with its precompiled header; a kit that
// names a header outside its folder is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "kit.h"
#include "kit_export.h"
#include "program_list.h"
#include "support/case_names.h"
#include "support/programs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using rc::check::Kit;

const std::string kKits = RASTERCLASS_INSTALLED_KITS;
const std::string kRoot = RASTERCLASS_SOURCE_DIR;
constexpr char kSharedLibrary[] = ".so";

// The kit of a program, read as the installed checker reads it.
Kit installed_kit(const std::string& program) {
  Kit kit;
  std::string error;
  EXPECT_TRUE(rc::check::read_installed_kit(kKits, program, &kit, &error)) << error;
  return kit;
}

// True when `path` lies in the kit's folder.
bool in_kit(const std::string& path) {
  return fs::path(path).lexically_normal().string().starts_with(fs::absolute(kKits).lexically_normal().string() + "/");
}

class InstalledKit : public ::testing::TestWithParam<rc::Program> {};

TEST_P(InstalledKit, NamesItsOwnFilesAndTheSystemsRunTimeLibraries) {
  const Kit kit = installed_kit(GetParam().name);
  ASSERT_FALSE(kit.compiles.empty());
  for (const std::string& header : kit.headers) {
    EXPECT_TRUE(in_kit(header) && fs::is_regular_file(header)) << header;
  }
  bool output = false;
  for (const std::string& word : kit.link) {
    // the twin's executable, which a student's build names afresh, is no input
    if (std::exchange(output, word == "-o") || !word.starts_with('/')) continue;
    EXPECT_TRUE(fs::is_regular_file(word)) << word;
    if (!in_kit(word)) {
      // a system library by the name the loader finds it by, which a
      // machine without the development packages has
      EXPECT_FALSE(word.ends_with(kSharedLibrary)) << word << " is a development link";
      if (word.find(".so.") != std::string::npos) {
        EXPECT_EQ(rc::check::shared_library_name(word), fs::path(word).filename().string());
      }
    }
  }
  // the reference is the installed program, beside the kit's folder
  EXPECT_EQ(fs::path(kit.executable).filename(), GetParam().name);
  EXPECT_EQ(fs::path(kit.executable).parent_path().filename(), "bin");
}

TEST_P(InstalledKit, CompilesTheProgramsFilesWithItsPrecompiledHeader) {
  const Kit kit = installed_kit(GetParam().name);
  const std::string folder = rc::test::fresh_folder("kit-" + GetParam().name);
  for (const rc::check::KitCompile& compile : kit.compiles) {
    // a copy of the reference's file alone in the test's folder, as a
    // student's is compiled: its headers come from the kit alone, and one
    // that the compiler could not use as precompiled is an error
    const std::string name = fs::path(compile.file).filename().string();
    fs::copy_file(kRoot + "/" + compile.file, folder + "/" + name, fs::copy_options::overwrite_existing);
    std::vector<std::string> command = compile.command;
    for (size_t i = 0; i + 1 < command.size(); ++i) {
      if (command[i] == "-o") command[i + 1] = folder + "/" + name + ".o";
    }
    std::replace(command.begin(), command.end(), compile.source, folder + "/" + name);
    command.insert(command.begin() + 1,
                   {"-Werror=invalid-pch", "-iquote", fs::path(compile.source).parent_path().string()});
    const rc::test::ProgramResult result = rc::test::run_command(command, environ);
    EXPECT_EQ(result.exit_code, 0) << compile.file << ":\n" << result.err << result.out;
  }
  fs::remove_all(folder);
}

// The test's name for a program.
struct ProgramName {
  std::string operator()(const ::testing::TestParamInfo<rc::Program>& info) const { return info.param.name; }
};

INSTANTIATE_TEST_SUITE_P(Programs, InstalledKit, ::testing::ValuesIn(rc::listed_programs()), ProgramName());

// A kit description whose headers are these.
struct HeaderCase {
  std::string name;
  std::string header;
};

class KitHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(KitHeader, OutsideTheKitsFolderIsRefused) {
  const std::string folder = rc::test::fresh_folder("kit-header");
  nlohmann::json description = {{"executable", "../bin/program"},
                                {"files", {"program/program.cpp"}},
                                {"compiles", {{{"file", "program/program.cpp"},
                                               {"source", "{kit}/src/program/program.cpp"},
                                               {"command", {"/usr/bin/c++", "-c", "{kit}/src/program/program.cpp"}}}}},
                                {"link", {"/usr/bin/c++", "-o", "{kit}/program"}},
                                {"headers", {GetParam().header}}};
  std::ofstream(folder + "/program.json") << description.dump();
  Kit kit;
  std::string error;
  EXPECT_FALSE(rc::check::read_installed_kit(folder, "program", &kit, &error));
  EXPECT_NE(error.find("names a header outside its folder"), std::string::npos) << error;
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Kit, KitHeader,
                         ::testing::Values(HeaderCase{"a system file", "/etc/passwd"},
                                           HeaderCase{"a file above the kit", "{kit}/../secret.h"},
                                           HeaderCase{"a folder beside the kit", "{kit}-other/a.h"}),
                         rc::test::CaseName());

TEST(Kit, ALibraryWithoutADynamicSectionHasNoRunTimeName) {
  const std::string folder = rc::test::fresh_folder("kit-library");
  std::ofstream(folder + "/libtext.so") << "INPUT(-lc)\n";  // a linker script, as libc.so is
  EXPECT_EQ(rc::check::shared_library_name(folder + "/libtext.so"), "");
  EXPECT_EQ(rc::check::shared_library_name(folder + "/missing.so"), "");
  fs::remove_all(folder);
}

}  // namespace
