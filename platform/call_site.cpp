#include "call_site.h"

namespace rc {

// The compiler names a file as the build handed it over, which is its
// whole path; the build tells this file the root those paths begin with
// (its last character a slash), so that a site reads the same wherever the
// sources were built.
CallSite call_site(const SourceLocation& where) {
  constexpr std::string_view kRoot = RASTERCLASS_SOURCE_ROOT;
  std::string_view file = where.file_name();
  if (file.starts_with(kRoot)) file.remove_prefix(kRoot.size());
  return CallSite{file, where.line()};
}

}  // namespace rc
