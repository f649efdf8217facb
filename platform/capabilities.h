// What --capabilities prints for ./lab, which would otherwise have to copy
// it: a line naming the options that take a value (so that a value is not
// taken for the program's own argument), and a line naming the back-ends
// that can start here, in order of preference (so that ./lab knows whether
// a window can open), each made and let go again to find out.
#pragma once
#include <string>
#include <vector>

namespace rc {

struct Options;

// Prints both lines on standard output: "value-options:" and the options'
// names (each "--NAME"), then "backends:" and the back-ends that start
// with these options.
void print_capabilities(const std::vector<std::string>& value_options, const Options& options);

}  // namespace rc
