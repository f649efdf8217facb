#include "support/trace.h"

#include <fstream>
#include <iterator>

namespace rc::test {

std::vector<std::string> trace_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  // only what a line end closes: the rest is still being written
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::vector<std::string> trace_calls(const std::string& path) {
  std::vector<std::string> calls;
  for (const std::string& line : trace_lines(path)) calls.push_back(call_of(line));
  return calls;
}

std::string call_of(const std::string& line) { return line.substr(line.find(' ') + 1); }

long time_of(const std::string& line) { return std::stol(line); }

std::string name_of(const std::string& call) { return call.substr(0, call.find(' ')); }

// The site comes last, so a text argument holding " @" of its own does not mislead.
SitedLine sited_line(const std::string& line) {
  const size_t at = line.rfind(" @");
  const size_t colon = line.rfind(':');
  if (at == std::string::npos || colon == std::string::npos || colon < at) return SitedLine{line, "", 0};
  const std::string number = line.substr(colon + 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return SitedLine{line, "", 0};
  return SitedLine{line.substr(0, at), line.substr(at + 2, colon - at - 2), static_cast<unsigned>(std::stoul(number))};
}

}  // namespace rc::test
