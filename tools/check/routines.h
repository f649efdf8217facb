// The routines of a program's C++ file, found by name: the body of a
// function defined at file scope (inside namespaces too), from its `{` to
// the matching `}`, read past comments, string and character literals and
// preprocessor lines, so that no brace in them is counted. An exercise is
// the reference's file with some of these bodies replaced.
#pragma once
#include <cstddef>
#include <map>
#include <string>

namespace rc::check {

// Where a routine's body stands in its source: [begin, end), from its `{`
// to just past its `}`.
struct Body {
  size_t begin = 0, end = 0;
};

// Finds the body of the routine `name` defined at file scope of `source`;
// false with an error that names the routine when it has no definition
// there, more than one, or a body left open.
bool find_routine(const std::string& source, const std::string& name, Body* body, std::string* error);

// True when `source` defines the routine `name` at file scope.
bool defines_routine(const std::string& source, const std::string& name);

// True when `text` is a body by itself: it opens with a `{` and ends with
// the matching `}`.
bool is_body(const std::string& text);

// Writes to `text` the `source` with each routine named in `bodies` given
// that body (its braces included) in place of its own; false with an error
// when a routine is not found or a replacement is no body.
bool put_bodies(const std::string& source, const std::map<std::string, std::string>& bodies, std::string* text,
                std::string* error);

}  // namespace rc::check
