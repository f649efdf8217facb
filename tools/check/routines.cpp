#include "routines.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace rc::check {
namespace {

// A token of C++ source: a word (a name or keyword), a literal (a string,
// character or number) or a mark (punctuation, `::` and `->` as one).
struct Token {
  enum Kind { kWord, kLiteral, kMark } kind;
  size_t begin, end;
};

// True for the characters a name is made of.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The index just past the line that holds `at`, a backslash at a line's
// end carrying it on to the next (as in a macro or a comment).
size_t past_line(const std::string& text, size_t at) {
  for (;;) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return text.size();
    const size_t last = end > 0 && text[end - 1] == '\r' ? end - 1 : end;
    if (last == 0 || text[last - 1] != '\\') return end + 1;
    at = end + 1;
  }
}

// The index just past a quoted literal that opens at `at` with its quote;
// one left open ends at its line's end, as the compiler would refuse it.
size_t past_quoted(const std::string& text, size_t at) {
  const char quote = text[at];
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') ++i;
    else if (text[i] == quote || text[i] == '\n') return i + 1;
  }
  return text.size();
}

// The index just past a raw string whose `"` stands at `at`: R"tag( ... )tag".
size_t past_raw(const std::string& text, size_t at) {
  const size_t open = text.find('(', at);
  if (open == std::string::npos) return text.size();
  const std::string close = ")" + text.substr(at + 1, open - at - 1) + "\"";
  const size_t end = text.find(close, open);
  return end == std::string::npos ? text.size() : end + close.size();
}

// The index just past a number that starts at `at`: digits, letters,
// points, digit separators (1'000) and the signs of exponents.
size_t past_number(const std::string& text, size_t at) {
  size_t i = at;
  while (i < text.size()) {
    const char c = text[i];
    if (name_char(c) || c == '.') {
      ++i;
    } else if (c == '\'' && i + 1 < text.size() && name_char(text[i + 1])) {
      i += 2;
    } else if ((c == '+' || c == '-') && std::string_view("eEpP").find(text[i - 1]) != std::string_view::npos) {
      ++i;
    } else {
      break;
    }
  }
  return i;
}

// The tokens of `text`, without its comments and preprocessor lines.
std::vector<Token> tokens_of(const std::string& text) {
  std::vector<Token> tokens;
  bool line_start = true;  // only spaces since the last line end: a `#` there opens a directive
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const size_t begin = i;
    if (c == '\n') {
      line_start = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '#' && line_start) {
      i = past_line(text, i);
      continue;
    }
    line_start = false;
    if (text.compare(i, 2, "//") == 0) {
      i = past_line(text, i);
      line_start = true;
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 2;
    } else if (name_char(c) && !std::isdigit(static_cast<unsigned char>(c))) {
      while (i < text.size() && name_char(text[i])) ++i;
      // a raw string's prefix is part of the literal
      const std::string_view word = std::string_view(text).substr(begin, i - begin);
      const bool raw = word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R";
      if (raw && i < text.size() && text[i] == '"') {
        tokens.push_back({Token::kLiteral, begin, past_raw(text, i)});
        i = tokens.back().end;
      } else {
        tokens.push_back({Token::kWord, begin, i});
      }
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      i = past_number(text, i);
      tokens.push_back({Token::kLiteral, begin, i});
    } else if (c == '"' || c == '\'') {
      i = past_quoted(text, i);
      tokens.push_back({Token::kLiteral, begin, i});
    } else {
      const bool pair = text.compare(i, 2, "::") == 0 || text.compare(i, 2, "->") == 0;
      i += pair ? 2 : 1;
      tokens.push_back({Token::kMark, begin, i});
    }
  }
  return tokens;
}

// Reads tokens against their source.
class Reader {
 public:
  Reader(const std::string& text, const std::vector<Token>& tokens) : text_(text), tokens_(tokens) {}

  // True when token k exists and reads `word`.
  bool is(size_t k, std::string_view word) const {
    return k < tokens_.size() && std::string_view(text_).substr(tokens_[k].begin, tokens_[k].end - tokens_[k].begin) == word;
  }

  // True when token k exists and is of this kind.
  bool kind(size_t k, Token::Kind kind) const { return k < tokens_.size() && tokens_[k].kind == kind; }

  // The token just past the one that closes the bracket `open` at token
  // k, where they nest; npos when it is left open.
  size_t past_close(size_t k, std::string_view open, std::string_view close) const {
    int depth = 0;
    for (; k < tokens_.size(); ++k) {
      if (is(k, open)) ++depth;
      else if (is(k, close) && --depth == 0) return k + 1;
    }
    return std::string::npos;
  }

  // True when the `{` at token k opens a namespace (`namespace a::b {`,
  // `namespace {`) or a linkage block (`extern "C" {`), whose insides are
  // file scope still.
  bool opens_namespace(size_t k) const {
    if (k >= 2 && kind(k - 1, Token::kLiteral) && is(k - 2, "extern")) return true;
    while (k > 0 && (kind(k - 1, Token::kWord) || is(k - 1, "::")) && !is(k - 1, "namespace")) --k;
    return k > 0 && is(k - 1, "namespace");
  }

  // The token of the `{` that opens the body when the name at token k
  // begins a function's definition, or the end of the tokens when it does
  // not: a call, a declaration, a member's name or a variable's.
  size_t definition_body(size_t k) const {
    const bool after_type = k > 0 && (kind(k - 1, Token::kWord) || is(k - 1, "*") || is(k - 1, "&") || is(k - 1, ">"));
    if (!after_type || !is(k + 1, "(")) return tokens_.size();
    // past the parameters, only qualifiers and a trailing return type come before the body
    size_t m = past_close(k + 1, "(", ")");
    for (int angles = 0; m < tokens_.size(); ++m) {
      if (is(m, "<")) ++angles;
      else if (is(m, ">")) --angles;
      else if (is(m, "{")) return m;
      else if (!(kind(m, Token::kWord) || is(m, "::") || is(m, "->") || is(m, "*") || is(m, "&") ||
                 is(m, "[") || is(m, "]") || (angles > 0 && is(m, ",")))) {
        break;
      }
    }
    return tokens_.size();
  }

 private:
  const std::string& text_;
  const std::vector<Token>& tokens_;
};

// The token of each `{` that opens a definition of the routine `name` at
// file scope of these tokens.
std::vector<size_t> definitions(const Reader& reader, const std::vector<Token>& tokens, const std::string& name) {
  std::vector<bool> namespaces;  // for each open brace, whether it opens a namespace
  std::vector<size_t> opens;
  for (size_t k = 0; k < tokens.size(); ++k) {
    if (reader.is(k, "{")) {
      namespaces.push_back(reader.opens_namespace(k));
    } else if (reader.is(k, "}")) {
      if (!namespaces.empty()) namespaces.pop_back();
    } else if (std::all_of(namespaces.begin(), namespaces.end(), [](bool open) { return open; }) &&
               tokens[k].kind == Token::kWord && reader.is(k, name)) {
      const size_t open = reader.definition_body(k);
      if (open < tokens.size()) opens.push_back(open);
    }
  }
  return opens;
}

}  // namespace

bool defines_routine(const std::string& source, const std::string& name) {
  const std::vector<Token> tokens = tokens_of(source);
  return !definitions(Reader(source, tokens), tokens, name).empty();
}

bool find_routine(const std::string& source, const std::string& name, Body* body, std::string* error) {
  const std::vector<Token> tokens = tokens_of(source);
  const Reader reader(source, tokens);
  const std::vector<size_t> opens = definitions(reader, tokens, name);
  if (opens.size() != 1) {
    *error = opens.empty() ? "no routine " + name + " is defined at file scope"
                           : "the routine " + name + " is defined " + std::to_string(opens.size()) +
                                 " times at file scope; which body is meant is not clear";
    return false;
  }
  const size_t close = reader.past_close(opens.front(), "{", "}");
  if (close == std::string::npos) {
    *error = "the body of the routine " + name + " is not closed";
    return false;
  }
  *body = {tokens[opens.front()].begin, tokens[close - 1].end};
  return true;
}

bool is_body(const std::string& text) {
  const std::vector<Token> tokens = tokens_of(text);
  const Reader reader(text, tokens);
  return !tokens.empty() && text.front() == '{' && reader.past_close(0, "{", "}") == tokens.size() &&
         tokens.back().end == text.size();
}

bool put_bodies(const std::string& source, const std::map<std::string, std::string>& bodies, std::string* text,
                std::string* error) {
  std::vector<std::pair<Body, const std::string*>> places;
  for (const auto& [name, replacement] : bodies) {
    if (!is_body(replacement)) {
      *error = "the body given for " + name + " is not one block, a { and its matching }";
      return false;
    }
    Body body;
    if (!find_routine(source, name, &body, error)) return false;
    places.push_back({body, &replacement});
  }
  std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; });
  text->clear();
  size_t from = 0;
  for (const auto& [body, replacement] : places) {
    text->append(source, from, body.begin - from);
    text->append(*replacement);
    from = body.end;
  }
  text->append(source, from, std::string::npos);
  return true;
}

}  // namespace rc::check
