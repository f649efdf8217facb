// Content hashes, by which the reference's cached results are keyed and
// checked: SHA-256, as lower-case hex.
#pragma once
#include <string>

namespace rc::check {

// The hash of a regular file's content, opened without following a link;
// empty when it is not one or cannot be read.
std::string file_digest(const std::string& path);

// The hash of a text.
std::string text_digest(const std::string& text);

}  // namespace rc::check
