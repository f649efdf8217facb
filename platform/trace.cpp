#include "trace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace rc {

namespace {

// A real in the shortest form that reads back as the same number.
void append_real(std::string& out, double value) {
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
  out.append(digits, end);
}

void append_quoted(std::string& out, std::string_view utf8) {
  out += '"';
  for (char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
          out += hex;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

// A service that wrote more would be cut short: every service is tested.
void TraceLine::too_many_parts() {
  throw std::logic_error("a trace line of more than " + std::to_string(kMaxParts) + " parts");
}

// Part by part rather than by the library's copy, and the texts only when
// there are any: the call log copies every call it keeps.
TraceLine& TraceLine::operator=(const TraceLine& other) {
  name_ = other.name_;
  ms_ = other.ms_;
  count_ = other.count_;
  for (uint8_t i = 0; i < count_; ++i) parts_[i] = other.parts_[i];
  if (other.texts_.empty()) texts_.clear();
  else texts_ = other.texts_;
  return *this;
}

TraceLine& TraceLine::text(std::string_view utf8) {
  Part part{Part::Text, {}};
  part.text.at = static_cast<uint32_t>(texts_.size());
  part.text.length = static_cast<uint32_t>(utf8.size());
  texts_.append(utf8);
  return add(part);
}

void TraceLine::append_call(std::string& out) const {
  out += name_;
  bool after_result = false;
  for (uint8_t i = 0; i < count_; ++i) {
    const Part& part = parts_[i];
    if (part.kind == Part::Result) {
      out += " -> ";
      after_result = true;
      continue;
    }
    // the first value of a result follows its arrow directly
    if (!after_result) out += ' ';
    after_result = false;
    switch (part.kind) {
      case Part::Number: out += std::to_string(part.number); break;
      case Part::Real: append_real(out, part.real); break;
      case Part::Text: append_quoted(out, std::string_view(texts_).substr(part.text.at, part.text.length)); break;
      case Part::Result: break;
    }
  }
}

std::string TraceLine::str() const {
  std::string line = std::to_string(ms_);
  line += ' ';
  append_call(line);
  return line;
}

std::string TraceLine::call() const {
  std::string call;
  append_call(call);
  return call;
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
