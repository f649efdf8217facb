#include "kit_export.h"

#include <elf.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "cases.h"
#include "kit.h"

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// The kit's folders: the sources' headers, the build's objects and
// libraries, and the precompiled headers.
constexpr char kSourcesFolder[] = "src";
constexpr char kBuildFolder[] = "build";
constexpr char kPchFolder[] = "pch";
constexpr char kPrecompiledSuffix[] = ".gch";
constexpr char kSharedLibrarySuffix[] = ".so";
// The flags of a compile whose value (the next word) says where files are,
// not how the code is compiled: a precompiled header serves every compile
// whose other words are its own.
const std::set<std::string> kPlaceFlags = {"-iquote", "-isystem", "-o", "-c", "-include"};

// True when `path` is `folder` or lies inside it.
bool inside(const std::string& path, const std::string& folder) {
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

// `text` with every `from` in it replaced by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// Runs a program with its arguments, no shell between; true when it ends with 0.
bool run_program(const std::vector<std::string>& argv) {
  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execv(words[0], words.data());
    _exit(127);  // the exit code of a command that could not be started, as shells use it
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes the kits, one program after another, copying each file in once.
class KitWriter {
 public:
  explicit KitWriter(const KitExport& layout)
      : layout_(layout),
        root_(fs::absolute(layout.root).lexically_normal().string()),
        build_(fs::absolute(layout.build_dir).lexically_normal().string()),
        kit_(fs::absolute(layout.kit_dir).lexically_normal().string()) {}

  // Writes KIT/PROGRAM.json and copies in the files it names.
  bool write(const std::string& program, std::string* error) {
    Kit built;
    if (!read_build_kit(build_, program, &built, error)) return false;
    nlohmann::json description;
    description["executable"] = layout_.bin_from_kit + "/" + program;
    description["files"] = built.files;
    std::set<std::string> forced;  // the precompiled headers, which come with their slot
    std::set<std::string> slots;   // the slots of those the program's compiles force in
    nlohmann::json compiles = nlohmann::json::array();
    for (const KitCompile& compile : built.compiles) {
      std::vector<std::string> command;
      for (size_t i = 0; i < compile.command.size(); ++i) {
        const std::string& word = compile.command[i];
        if (word.find(kKitMark) != std::string::npos) {
          *error = "a command of " + program + "'s kit holds " + kKitMark + " of its own: " + word;
          return false;
        }
        if (word == "-include" && i + 1 < compile.command.size()) {
          const std::string& header = compile.command[++i];
          forced.insert({header, header + kPrecompiledSuffix});
          const std::string slot = precompiled_slot(compile, header, error);
          if (slot.empty()) return false;
          command.insert(command.end(), {word, slot});
          slots.insert(slot);
        } else {
          command.push_back(kit_word(word));
        }
      }
      compiles.push_back({{"file", compile.file}, {"source", kit_name(compile.source)}, {"command", command}});
    }
    description["compiles"] = compiles;
    std::set<std::string> headers;
    for (const std::string& header : built.headers) {
      if (forced.contains(header)) continue;
      if (!copy_in(header, false, error)) return false;
      headers.insert(kit_name(header));
    }
    for (const std::string& slot : slots) {
      headers.insert(slot);
      if (fs::exists(on_disk(slot) + kPrecompiledSuffix)) headers.insert(slot + kPrecompiledSuffix);
    }
    description["headers"] = headers;
    nlohmann::json link = nlohmann::json::array();
    for (size_t i = 0; i < built.link.size(); ++i) {
      const std::string& word = built.link[i];
      if (word == "-o" && i + 1 < built.link.size()) {
        // the twin's own executable, which a student's build names afresh
        link.insert(link.end(), {word, kit_word(built.link[++i])});
      } else if (word.starts_with('/') && !kit_name(word).empty()) {
        if (!copy_in(word, true, error)) return false;
        link.push_back(kit_name(word));
      } else {
        link.push_back(run_time_library(word));
      }
    }
    description["link"] = link;
    const std::string path = (fs::path(kit_) / (program + ".json")).string();
    std::ofstream file(path, std::ios::binary);
    if (!(file << description.dump(2) << "\n") || !file.flush()) {
      *error = "cannot write " + path;
      return false;
    }
    return true;
  }

 private:
  // A file of the build or of the sources as the kit names it, under
  // kKitMark; empty for a file of neither.
  std::string kit_name(const std::string& path) const {
    const std::string normal = fs::path(path).lexically_normal().string();
    // the build may lie inside the sources, and is asked first
    if (inside(normal, build_)) return std::string(kKitMark) + "/" + kBuildFolder + normal.substr(build_.size());
    if (inside(normal, root_)) return std::string(kKitMark) + "/" + kSourcesFolder + normal.substr(root_.size());
    return "";
  }

  // A word of a command with a path of ours in it (a word of its own, or
  // after -I) named as the kit names it.
  std::string kit_word(const std::string& word) const {
    if (word.starts_with("-I") && word.size() > 2) {
      const std::string name = kit_name(word.substr(2));
      return name.empty() ? word : "-I" + name;
    }
    const std::string name = word.starts_with('/') ? kit_name(word) : "";
    return name.empty() ? word : name;
  }

  // Where a name of the kit's stands on disk while the kit is written.
  std::string on_disk(const std::string& name) const { return replace_all(name, kKitMark, kit_); }

  // Copies a file of the build or the sources into the kit, once; an
  // object or library without its debugging information and the
  // link-time optimiser's code, which a plain link never reads.
  bool copy_in(const std::string& path, bool object, std::string* error) {
    if (kit_name(path).empty()) {
      *error = path + " lies outside the sources and the build, where a kit takes its files from";
      return false;
    }
    const std::string target = on_disk(kit_name(path));
    if (!copied_.insert(target).second) return true;
    std::error_code failure;
    fs::create_directories(fs::path(target).parent_path(), failure);
    if (object && !layout_.objcopy.empty()) {
      if (run_program({layout_.objcopy, "--strip-debug", "--remove-section=.gnu.lto_*",
                       "--remove-section=.gnu.debuglto_*", path, target})) {
        return true;
      }
      *error = "cannot copy " + path + " into the kit by " + layout_.objcopy;
      return false;
    }
    fs::copy_file(path, target, fs::copy_options::overwrite_existing, failure);
    if (failure) *error = "cannot copy " + path + " into the kit: " + failure.message();
    return !failure;
  }

  // The precompiled header that the compile forces in as `header`, as the
  // kit names it: one slot for every set of the compiles' flags and the
  // header's text, the header's includes made relative to the slot, and
  // its precompiled form beside it. Empty, with the reason, when it cannot
  // be written.
  std::string precompiled_slot(const KitCompile& compile, const std::string& header, std::string* error) {
    const std::string slot_root = "../../";  // from pch/N/ to the kit's own folder
    const std::string text = replace_all(replace_all(read_text(header), build_ + "/", slot_root + kBuildFolder + "/"),
                                         root_ + "/", slot_root + kSourcesFolder + "/");
    std::string key;
    for (size_t i = 0; i < compile.command.size(); ++i) {
      const std::string& word = compile.command[i];
      if (kPlaceFlags.contains(word)) {
        ++i;
      } else if (!word.starts_with("-I") && word != compile.source) {
        key += word + '\n';
      }
    }
    key += text;
    if (const auto found = slots_.find(key); found != slots_.end()) return found->second;
    const std::string name = std::string(kKitMark) + "/" + kPchFolder + "/" + std::to_string(slots_.size() + 1) + "/" +
                             fs::path(header).filename().string();
    std::error_code failure;
    fs::create_directories(fs::path(on_disk(name)).parent_path(), failure);
    std::ofstream file(on_disk(name), std::ios::binary);
    if (!(file << text) || !file.flush()) {
      *error = "cannot write " + on_disk(name);
      return "";
    }
    if (fs::exists(header + kPrecompiledSuffix)) {
      fs::copy_file(header + kPrecompiledSuffix, on_disk(name) + kPrecompiledSuffix,
                    fs::copy_options::overwrite_existing, failure);
    }
    if (failure) {
      *error = "cannot copy " + header + kPrecompiledSuffix + " into the kit: " + failure.message();
      return "";
    }
    slots_.emplace(key, name);
    return name;
  }

  // A word of the link, a system library named by its development link
  // named instead by the name the loader finds it by, beside it.
  static std::string run_time_library(const std::string& word) {
    if (!word.starts_with('/') || !word.ends_with(kSharedLibrarySuffix)) return word;
    const std::string name = shared_library_name(word);
    const fs::path run_time = fs::path(word).parent_path() / name;
    std::error_code failure;
    return !name.empty() && fs::exists(run_time, failure) ? run_time.string() : word;
  }

  const KitExport& layout_;
  const std::string root_, build_, kit_;
  std::set<std::string> copied_;
  std::map<std::string, std::string> slots_;  // the precompiled headers' slots by their flags and text
};

// Reads `count` values of T at `offset` of the file; false when the file is shorter.
template <typename T>
bool read_at(std::ifstream& file, uint64_t offset, T* values, size_t count = 1) {
  file.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(file.read(reinterpret_cast<char*>(values), static_cast<std::streamsize>(sizeof(T) * count)));
}

}  // namespace

std::string shared_library_name(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Elf64_Ehdr header{};
  const bool elf = read_at(file, 0, &header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
                   header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr);
  if (!elf || header.e_shnum == 0) return "";
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!read_at(file, header.e_shoff, sections.data(), sections.size())) return "";
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    std::vector<Elf64_Dyn> entries(section.sh_size / sizeof(Elf64_Dyn));
    if (!read_at(file, section.sh_offset, entries.data(), entries.size())) return "";
    for (const Elf64_Dyn& entry : entries) {
      if (entry.d_tag != DT_SONAME || entry.d_un.d_val >= strings.sh_size) continue;
      std::string name(strings.sh_size - entry.d_un.d_val, '\0');
      if (!read_at(file, strings.sh_offset + entry.d_un.d_val, name.data(), name.size())) return "";
      return name.substr(0, name.find('\0'));
    }
  }
  return "";
}

bool write_installed_kits(const KitExport& layout, const std::vector<std::string>& programs, std::string* error) {
  std::error_code failure;
  fs::remove_all(layout.kit_dir, failure);
  fs::create_directories(layout.kit_dir, failure);
  if (failure) {
    *error = "cannot make " + layout.kit_dir + ": " + failure.message();
    return false;
  }
  KitWriter writer(layout);
  for (const std::string& program : programs) {
    if (!writer.write(program, error)) return false;
  }
  return true;
}

}  // namespace rc::check
