#include "trace.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace rc {

TraceLine::TraceLine(long ms, std::string_view name) : ms_(ms) {
  line_ = std::to_string(ms);
  line_ += ' ';
  call_at_ = line_.size();
  line_ += name;
}

TraceLine& TraceLine::arg(long value) {
  line_ += first_result_ ? "" : " ";
  first_result_ = false;
  line_ += std::to_string(value);
  return *this;
}

TraceLine& TraceLine::real(double value) {
  char digits[32];
#ifdef __cpp_lib_to_chars
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
#else
  // a library without to_chars for reals (the browser build's): the
  // fewest significant digits that read back as the same value
  int length = 0;
  for (int precision = 1; precision <= std::numeric_limits<double>::max_digits10; ++precision) {
    length = std::snprintf(digits, sizeof digits, "%.*g", precision, value);
    if (std::strtod(digits, nullptr) == value) break;
  }
  char* end = digits + length;
#endif
  line_ += first_result_ ? "" : " ";
  first_result_ = false;
  line_.append(digits, end);
  return *this;
}

TraceLine& TraceLine::text(std::string_view utf8) {
  line_ += first_result_ ? "\"" : " \"";
  first_result_ = false;
  for (char c : utf8) {
    switch (c) {
      case '"': line_ += "\\\""; break;
      case '\\': line_ += "\\\\"; break;
      case '\n': line_ += "\\n"; break;
      case '\r': line_ += "\\r"; break;
      case '\t': line_ += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
          line_ += hex;
        } else {
          line_ += c;
        }
    }
  }
  line_ += '"';
  return *this;
}

TraceLine& TraceLine::result() {
  line_ += " -> ";
  first_result_ = true;
  return *this;
}

Trace::~Trace() { close(); }

bool Trace::open(const std::string& path, std::string* error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_ && error) *error = "cannot write the trace " + path + ": " + std::strerror(errno);
  return file_ != nullptr;
}

void Trace::write(const TraceLine& line, std::optional<CallSite> site) {
  std::fputs(line.str().c_str(), file_);
  if (site) std::fprintf(file_, " @%.*s:%u", static_cast<int>(site->file.size()), site->file.data(), site->line);
  std::fputc('\n', file_);
}

void Trace::flush() {
  if (file_) std::fflush(file_);
}

void Trace::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace rc
