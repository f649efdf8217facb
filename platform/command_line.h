// The command line of every program: the platform's options, read before
// the program starts, and the one positional argument a program may
// declare (program.h).
#pragma once
#include <variant>

#include "options.h"
#include "program.h"

namespace rc {

// Reads the command line. Returns the options, or an exit code after
// printing the help or what --capabilities asks (0), or an error with the
// usage (kExitUsage). With `argument`, the program takes that one optional
// positional argument; without, any positional argument is a usage error.
std::variant<Options, int> parse_options(int argc, char** argv, const ProgramArgument* argument = nullptr);

}  // namespace rc
