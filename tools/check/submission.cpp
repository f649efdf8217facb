#include "submission.h"

#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "cases.h"
#include "limited_run.h"

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// A compile or link of a student's file gets these limits: the optimiser
// needs more memory and time than a run, and the compiler starts a few
// processes of its own.
constexpr Limits kBuildLimits{120, 120, 4096, 512, 256};
// How much of the build tool's command listing is read at a time, in bytes.
constexpr size_t kReadChunk = 65536;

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

// The last command the build tool runs to make `target`: its link. The
// tool writes the command as `: && COMMAND && :`.
std::vector<std::string> link_command(const Kit& kit, const std::string& target, std::string* error) {
  const std::string command = "'" + kit.ninja + "' -C '" + kit.build_dir + "' -t commands '" + target + "'";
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
  if (words.empty()) *error = "the build in " + kit.build_dir + " gives no command that links " + target;
  return words;
}

// The compile commands of the plain twin's objects (compile_commands.json,
// where the twins' objects are those of TARGET_kit.dir), by source file.
bool read_compiles(Kit* kit, std::string* error) {
  const std::string path = (fs::path(kit->build_dir) / "compile_commands.json").string();
  try {
    const nlohmann::json commands = nlohmann::json::parse(read_text(path));
    for (const std::string& file : kit->files) {
      if (!file.ends_with(".cpp")) continue;
      for (const auto& entry : commands) {
        const std::string source = entry.at("file"), command = entry.at("command");
        if (source.ends_with("/" + file) && command.find("_kit.dir/") != std::string::npos) {
          kit->compiles.emplace_back(source, shell_words(command));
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

// The word after `flag` in a command, or empty.
std::string value_of(const std::vector<std::string>& command, const std::string& flag) {
  const auto found = std::find(command.begin(), command.end(), flag);
  return found != command.end() && found + 1 != command.end() ? *(found + 1) : "";
}

// Replaces the word after `flag` in a command.
void replace_value(std::vector<std::string>& command, const std::string& flag, const std::string& value) {
  const auto found = std::find(command.begin(), command.end(), flag);
  if (found != command.end() && found + 1 != command.end()) *(found + 1) = value;
}

// Runs one step of the build under the sandbox and limits, its output in
// work/LOG.out and LOG.err; its messages are added to `messages`, the
// staged copies' paths shown as the student's.
bool build_step(const std::vector<std::string>& command, const Kit& kit, const std::string& work, const std::string& log,
                const std::string& staged, const std::string& folder, std::string* messages) {
  RunRequest request{command, kit.build_dir, {work}, work + "/" + log + ".out", work + "/" + log + ".err",
                     {"TMPDIR=" + work + "/tmp"}, kBuildLimits};
  const RunResult result = run_limited(request);
  std::string said = read_text(request.output_path) + read_text(request.error_path);
  for (size_t at; (at = said.find(staged)) != std::string::npos;) said.replace(at, staged.size(), folder);
  *messages += said;
  if (!result.failure.empty()) *messages += result.failure + "\n";
  if (result.timed_out) *messages += "the build did not finish within " + std::to_string(int(kBuildLimits.real_seconds)) + " s\n";
  if (result.signal) *messages += command.front() + " ended by " + signal_description(result.signal) + "\n";
  return result.exited && result.exit_code == 0;
}

// A path as a string literal of C++ holds it: its quotes and backslashes
// escaped.
std::string quoted_path(const std::string& path) {
  std::string literal = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') literal += '\\';
    literal += c;
  }
  return literal + "\"";
}

// One of the student's files to compile.
struct Compile {
  std::vector<std::string> command;
  std::string object, reference_object;
};

}  // namespace

bool read_kit(const std::string& build_dir, const std::string& program, Kit* kit, std::string* error) {
  const std::string path = (fs::path(build_dir) / "check" / (program + ".kit")).string();
  std::ifstream file(path);
  if (!file) {
    *error = "no check kit " + path + ": build the programs first";
    return false;
  }
  kit->build_dir = build_dir;
  for (std::string line; std::getline(file, line);) {
    const auto space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "executable") kit->executable = value;
    if (key == "plain") kit->plain = value;
    if (key == "ninja") kit->ninja = value;
    if (key == "file") kit->files.push_back(value);
  }
  if (!read_compiles(kit, error)) return false;
  kit->link = link_command(*kit, fs::relative(kit->plain, build_dir).string(), error);
  return !kit->link.empty();
}

std::string student_file(const std::string& folder, const std::string& file) {
  const fs::path path = fs::path(folder) / fs::path(file).filename();
  std::error_code failure;
  return fs::is_regular_file(path, failure) ? fs::absolute(path).lexically_normal().string() : "";
}

Build build_submission(const Kit& kit, const std::string& root, const std::string& folder, const std::string& work) {
  Build build;
  std::error_code failure;
  fs::remove_all(work, failure);
  fs::create_directories(fs::path(work) / "src", failure);
  fs::create_directories(fs::path(work) / "tmp", failure);
  const std::string staged = work + "/src/";
  const std::string shown = fs::absolute(folder).lexically_normal().string() + "/";
  std::vector<Compile> compiles;
  for (const auto& [source, reference_command] : kit.compiles) {
    const std::string relative = fs::relative(source, root).string();
    const std::string mine = student_file(folder, relative);
    if (mine.empty()) continue;
    build.replaced.push_back(relative);
    // The copy compiled is named for the student's file by its first line,
    // so the compiler's messages and the call sites name the student's file;
    // and it stands alone in its folder, so the reference's headers are used.
    const std::string name = fs::path(source).filename().string();
    std::ofstream(staged + name) << "#line 1 " << quoted_path(mine) << "\n" << read_text(mine);
    Compile compile{reference_command, work + "/" + name + ".o", value_of(reference_command, "-o")};
    replace_value(compile.command, "-o", compile.object);
    std::replace(compile.command.begin(), compile.command.end(), source, staged + name);
    // its own quoted includes are the reference's, from the reference's folder
    compile.command.insert(compile.command.begin() + 1, {"-iquote", fs::path(source).parent_path().string()});
    compiles.push_back(compile);
  }
  // the files compile side by side, their messages shown in the files' order
  std::vector<std::string> messages(compiles.size());
  std::vector<char> compiled(compiles.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < compiles.size(); ++i) {
    threads.emplace_back([&, i] {
      compiled[i] = build_step(compiles[i].command, kit, work, "compile-" + std::to_string(i + 1), staged, shown,
                               &messages[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& said : messages) build.messages += said;
  if (std::find(compiled.begin(), compiled.end(), 0) != compiled.end()) return build;
  std::vector<std::string> link = kit.link;
  std::vector<std::string> objects;
  for (const Compile& compile : compiles) {
    // an object the link names itself is replaced; one inside a library
    // is not pulled from it, the student's defining its names first
    const auto named = std::find(link.begin(), link.end(), compile.reference_object);
    if (named != link.end()) *named = compile.object; else objects.push_back(compile.object);
  }
  if (build.replaced.empty()) {
    build.messages = "the folder holds none of the program's files:";
    for (const std::string& file : kit.files) {
      if (file.ends_with(".cpp")) build.messages += " " + fs::path(file).filename().string();
    }
    build.messages += "\n";
    return build;
  }
  const auto first_library = std::find_if(link.begin(), link.end(), [](const std::string& word) { return word.ends_with(".a"); });
  link.insert(first_library, objects.begin(), objects.end());
  build.executable = work + "/" + fs::path(kit.executable).filename().string();  // named as the program
  replace_value(link, "-o", build.executable);
  build.built = build_step(link, kit, work, "link", staged, shown, &build.messages);
  return build;
}

}  // namespace rc::check
