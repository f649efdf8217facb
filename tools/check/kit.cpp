#include "kit.h"

#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cases.h"

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// How much of the build tool's command listing is read at a time, in bytes.
constexpr size_t kReadChunk = 65536;
// What the compile commands name: the system's headers, which every
// command sees anyway; headers; and the precompiled form of a header that
// the compiler reads in its place.
constexpr char kSystemPrefix[] = "/usr/";
constexpr char kHeaderExtension[] = ".h";
constexpr char kPrecompiledSuffix[] = ".gch";

// A command line split into words as a POSIX shell splits it: spaces
// separate, quotes and backslashes keep what they hold.
std::vector<std::string> shell_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote == '\'') {
      if (c == '\'') quote = 0; else word += c;
    } else if (quote == '"') {
      if (c == '"') quote = 0;
      else if (c == '\\' && i + 1 < line.size() && std::string("\"\\$`").find(line[i + 1]) != std::string::npos) word += line[++i];
      else word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      in_word = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// The last command the build tool `ninja` runs in `build_dir` to make
// `target`: its link. The tool writes the command as `: && COMMAND && :`.
std::vector<std::string> link_command(const std::string& ninja, const std::string& build_dir, const std::string& target,
                                      std::string* error) {
  const std::string command = "'" + ninja + "' -C '" + build_dir + "' -t commands '" + target + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  if (pipe) {
    std::string chunk(kReadChunk, '\0');
    size_t got;
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk, 0, got);
    if (pclose(pipe) != 0) output.clear();
  }
  std::istringstream lines(output);
  std::string last;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) last = line;
  }
  std::vector<std::string> words = shell_words(last);
  std::erase_if(words, [](const std::string& word) { return word == ":" || word == "&&"; });
  if (words.empty()) *error = "the build in " + build_dir + " gives no command that links " + target;
  return words;
}

// The word after `flag` in a command, as a pointer into it, or null.
std::string* value_of(std::vector<std::string>& command, const std::string& flag) {
  const auto found = std::find(command.begin(), command.end(), flag);
  return found != command.end() && found + 1 != command.end() ? &*(found + 1) : nullptr;
}

// The compile commands of the plain twin's objects (compile_commands.json,
// where the twins' objects are those of TARGET_kit.dir), by source file,
// each object named by its whole path.
bool read_compiles(const std::string& build_dir, Kit* kit, std::string* error) {
  const std::string path = (fs::path(build_dir) / "compile_commands.json").string();
  try {
    const nlohmann::json commands = nlohmann::json::parse(read_text(path));
    for (const std::string& file : kit->files) {
      if (!file.ends_with(".cpp")) continue;
      for (const auto& entry : commands) {
        const std::string source = entry.at("file"), command = entry.at("command"), folder = entry.at("directory");
        if (source.ends_with("/" + file) && command.find("_kit.dir/") != std::string::npos) {
          KitCompile& compile = kit->compiles.emplace_back(KitCompile{file, source, shell_words(command)});
          if (std::string* object = value_of(compile.command, "-o")) {
            *object = (fs::path(folder) / *object).lexically_normal().string();
          }
          break;
        }
      }
    }
  } catch (const std::exception& failure) {
    *error = "cannot read " + path + ": " + failure.what();
    return false;
  }
  return true;
}

// The headers a compile of the kit may include besides the system's: every
// header under the folders its commands name to include from (not the
// system's), and the precompiled headers they force in. Nothing else of
// the project is seen, the reference's own sources least of all.
std::vector<std::string> kit_headers(const Kit& kit) {
  std::vector<std::string> folders, headers;
  for (const KitCompile& compile : kit.compiles) {
    const std::vector<std::string>& command = compile.command;
    for (size_t i = 0; i < command.size(); ++i) {
      const std::string& word = command[i];
      const bool flag = word == "-I" || word == "-iquote" || word == "-isystem";
      if (flag && i + 1 < command.size()) folders.push_back(command[i + 1]);
      if (word.starts_with("-I") && word.size() > 2) folders.push_back(word.substr(2));
      if (word == "-include" && i + 1 < command.size()) {
        headers.push_back(command[i + 1]);
        headers.push_back(command[i + 1] + kPrecompiledSuffix);
      }
    }
    folders.push_back(fs::path(compile.source).parent_path().string());  // its own quoted includes, by -iquote
  }
  std::error_code failure;
  for (const std::string& folder : folders) {
    if (folder.starts_with(kSystemPrefix)) continue;
    for (auto entry = fs::recursive_directory_iterator(folder, failure); !failure && entry != fs::end(entry);
         entry.increment(failure)) {
      if (entry->path().extension() == kHeaderExtension && entry->is_regular_file(failure)) {
        headers.push_back(entry->path().string());
      }
    }
  }
  std::sort(headers.begin(), headers.end());
  headers.erase(std::unique(headers.begin(), headers.end()), headers.end());
  return headers;
}

// `text` with every kKitMark in it replaced by the kit's folder.
std::string in_kit(std::string text, const std::string& folder) {
  const std::string mark = kKitMark;
  for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += folder.size()) {
    text.replace(at, mark.size(), folder);
  }
  return text;
}

// A list of words of the kit description, each with the kit's folder put in.
std::vector<std::string> words_in_kit(const nlohmann::json& list, const std::string& folder) {
  std::vector<std::string> words;
  for (const auto& word : list) words.push_back(in_kit(word.get<std::string>(), folder));
  return words;
}

}  // namespace

bool read_build_kit(const std::string& build_dir, const std::string& program, Kit* kit, std::string* error) {
  const std::string path = (fs::path(build_dir) / "check" / (program + ".kit")).string();
  std::ifstream file(path);
  if (!file) {
    *error = "no check kit " + path + ": build the programs first";
    return false;
  }
  std::string plain, ninja;
  for (std::string line; std::getline(file, line);) {
    const auto space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "executable") kit->executable = value;
    if (key == "plain") plain = value;
    if (key == "ninja") ninja = value;
    if (key == "file") kit->files.push_back(value);
  }
  if (!read_compiles(build_dir, kit, error)) return false;
  kit->headers = kit_headers(*kit);
  kit->link = link_command(ninja, build_dir, fs::relative(plain, build_dir).string(), error);
  // the link runs in its own folder: the objects and libraries it names
  // inside the build are named by their whole paths
  for (std::string& word : kit->link) {
    std::error_code failure;
    if (!word.starts_with('-') && fs::path(word).is_relative() && fs::exists(fs::path(build_dir) / word, failure)) {
      word = (fs::path(build_dir) / word).lexically_normal().string();
    }
  }
  return !kit->link.empty();
}

bool read_installed_kit(const std::string& kit_dir, const std::string& program, Kit* kit, std::string* error) {
  const std::string folder = fs::absolute(kit_dir).lexically_normal().string();
  const std::string path = (fs::path(folder) / (program + ".json")).string();
  try {
    const nlohmann::json description = nlohmann::json::parse(read_text(path));
    kit->executable = (fs::path(folder) / description.at("executable").get<std::string>()).lexically_normal().string();
    kit->files = description.at("files").get<std::vector<std::string>>();
    for (const auto& compile : description.at("compiles")) {
      kit->compiles.push_back({compile.at("file"), in_kit(compile.at("source"), folder),
                               words_in_kit(compile.at("command"), folder)});
    }
    kit->link = words_in_kit(description.at("link"), folder);
    kit->headers = words_in_kit(description.at("headers"), folder);
  } catch (const std::exception& failure) {
    *error = "cannot read the check kit " + path + ": " + failure.what();
    return false;
  }
  // a compile sees the headers the kit names, which are the kit's own and
  // nothing else of the machine's
  for (const std::string& header : kit->headers) {
    const std::string normal = fs::path(header).lexically_normal().string();
    if (!normal.starts_with(folder + "/")) {
      *error = "the check kit " + path + " names a header outside its folder: " + header;
      return false;
    }
  }
  if (kit->compiles.empty() || kit->link.empty()) {
    *error = "the check kit " + path + " names no compile or no link";
    return false;
  }
  return true;
}

}  // namespace rc::check
