/*
 * Turns a command line into the settings of a run, or into the exit code to end with at once.
 * Options are registered with CLI11, bound to the variables they fill, so parsing writes them in
 * place and one that is absent leaves its variable's default. What needs the whole line comes
 * after parsing: the capabilities listing, which walks the same registered options, then the
 * refusals, then the folding of --headless into the back-end's name.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/factory.h"
#include "capabilities.h"

namespace rc {

namespace {

// The names of the options that take a value, each "--NAME".
std::vector<std::string> value_options(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    // CLI11's own --help is a flag too, so its minimum is 0 and it drops out here; --seed expects
    // one item and stays.
    if (!option->nonpositional() || option->get_items_expected_min() == 0) continue;  // a positional or a flag
    // CLI11 keeps long names without their dashes: "seed" is listed as "--seed".
    for (const auto& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

}  // namespace

std::variant<Options, int> parse_options(int argc, char** argv, const ProgramArgument* argument) {
  Options options;
  // Only the last part of the path is kept, so "build/demo" gives "demo"; the help and the error
  // messages start with it.
  options.program = std::filesystem::path(argc > 0 ? argv[0] : "program").filename().string();

  const std::string own_arguments = argument ? "It takes one optional argument, " + std::string(argument->name)
                                             : std::string("It takes no arguments of its own");
  CLI::App app{options.program + ": a rasterclass demonstration. " + own_arguments +
               "; these options say how it is shown, fed and recorded."};
  app.name(options.program);
  // Without this registration CLI11 refuses a stray word as a parse error, so a program that
  // declares no argument accepts none.
  if (argument) app.add_option(argument->name, options.argument, argument->help);
  std::string backend_list;
  for (auto name : backend_names()) backend_list += (backend_list.empty() ? "" : ", ") + std::string(name);

  bool headless = false;
  app.add_flag("--headless", headless,
               "no window: a virtual clock (delays pass at once), keys from --keys or standard input, "
               "console text also on standard output");
  // The names checked against are the ones the help lists, so an unknown back-end already fails in
  // the parse.
  app.add_option("--backend", options.backend, "the back-end by name: " + backend_list)
      ->check(CLI::IsMember(backend_names()));
  app.add_option("--keys", options.keys,
                 "a key script, or @FILE to read it from a file: characters type themselves, "
                 "{Enter} {Esc} {F1} {Up} ... name keys, {wait N} waits N ms");
  app.add_option("--snapshot-dir", options.snapshot_dir,
                 "write the screen as DIR/001.png, 002.png, ... at every key wait, line input and the end");
  app.add_option("--trace", options.trace_path, "write one line per service call to FILE");
  app.add_flag("--trace-sites", options.trace_sites,
               "with --trace, end each line with @FILE:LINE, where the call stands in the sources "
               "(FILE relative to their root)");
  app.add_flag("--trace-depth", options.trace_depth,
               "with --trace, end each line with depth N: how many of the program's own routines are "
               "active at the call (program_main counts 1), after the site under --trace-sites");
  app.add_option("--record", options.record_path,
                 "record what the screen shows as an animated GIF: in program time when headless, "
                 "in real time in the window");
  app.add_option("--seed", options.seed, "seed the random numbers with N, so random runs repeat");
  app.add_option("--time-limit", options.time_limit_ms,
                 "end the run after MS milliseconds of program time (headless default: one hour)")
      ->check(CLI::PositiveNumber);

  app.add_option("--scale", options.scale, "show the 4:3 picture N times its size in the window (default: the largest that fits)")
      ->check(CLI::Range(1, 16));
  app.add_flag("--fullscreen", options.fullscreen, "start the window in full screen (Alt+Enter toggles it)");
  // The "!" makes the second name store false in the same field; with neither given, the field's
  // default stands.
  app.add_flag("--source-panel,!--no-source-panel", options.source_panel,
               "start the window with the source panel beside the picture (the default), or without it; "
               "Ctrl+S shows and hides it");
  app.add_option("--speed", options.speed, "run the program's clock X times as fast in the window (0.25: four times slower)")
      ->check(CLI::Range(kSlowestSpeed, kFastestSpeed));
  app.add_flag("--history", options.history,
               "keep every picture shown, with its time and call, to step back through");
  app.add_option("--history-mb", options.history_mb,
                 "the most memory the history of pictures takes, in MB; past it the oldest go first (default " +
                     std::to_string(kDefaultHistoryMb) + ")")
      ->check(CLI::Range(1L, kLargestHistoryMb));
  bool capabilities = false;
  app.add_flag("--capabilities", capabilities,
               "print the options that take a value and the back-ends that can start here, "
               "in order of preference, then end (for ./lab)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help arrives here as an exception too: exit() prints the help and gives 0, while for an
    // error it prints the message and gives one of CLI11's own codes, replaced below by the usage
    // code.
    int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
  // Done before the checks below, so the listing is printed even where a run with the same options
  // would be refused.
  if (capabilities) {
    print_capabilities(value_options(app), options);
    return 0;
  }
#if !RASTERCLASS_PICTURE_FILES
  // PNG and GIF files need libraries that this build does not link
  for (const char* option : {"--snapshot-dir", "--record"}) {
    // Counts appearances on the command line, so the option is refused whatever its value.
    if (app.count(option)) {
      std::fprintf(stderr, "%s: %s is not available in the browser build\n", options.program.c_str(), option);
      return kExitUsage;
    }
  }
#endif
  if (headless) {
    // Naming the headless back-end twice is no contradiction: --headless --backend headless
    // passes, any other name ends here.
    if (!options.backend.empty() && options.backend != "headless") {
      std::fprintf(stderr, "%s: --headless and --backend %s contradict each other\n", options.program.c_str(),
                   options.backend.c_str());
      return kExitUsage;
    }
    options.backend = "headless";
  }
  return options;
}

}  // namespace rc
