/*
 * Flushes stdout before writing to stderr, so the two keep their order.
 */
#include "options.h"

#include <cstdio>

namespace rc {

void warn(const Options& options, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", options.program.c_str(), message.c_str());
}

}  // namespace rc
