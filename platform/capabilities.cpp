/*
 * Builds both lines for the script, trying out the back-ends one after another.
 */
#include "capabilities.h"

#include <cstdio>

#include "backends/factory.h"

namespace rc {

void print_capabilities(const std::vector<std::string>& value_options, const Options& options) {
  std::string line = "value-options:";
  for (const std::string& name : value_options) line += " " + name;
  std::printf("%s\nbackends:", line.c_str());
  for (auto name : backend_names()) {
    // The back-end made dies with this test, before the next is tried.
    if (make_backend(name, options, nullptr)) std::printf(" %.*s", static_cast<int>(name.size()), name.data());
  }
  std::printf("\n");
}

}  // namespace rc
