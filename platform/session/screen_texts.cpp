#include "session/screen_texts.h"

#include <algorithm>

namespace rc {

namespace {
constexpr std::string_view kBlanks = " \t\r\n";

// A text as it reads on the screen: without the blanks and line ends around it.
std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}
}  // namespace

void ScreenTexts::written(std::string_view text, int surface) {
  text = trimmed(text);
  if (text.empty()) return;
  std::lock_guard lock(mutex_);
  const bool known = std::any_of(texts_.begin(), texts_.end(),
                                 [&](const Text& t) { return t.surface == surface && t.text == text; });
  if (known) return;
  texts_.push_back(Text{std::string(text), surface});
  ++version_;
}

void ScreenTexts::cleared(int surface) {
  std::lock_guard lock(mutex_);
  if (std::erase_if(texts_, [&](const Text& t) { return t.surface == surface; })) ++version_;
}

void ScreenTexts::shown(int surface) {
  std::lock_guard lock(mutex_);
  if (surface == shown_) return;
  shown_ = surface;
  ++version_;
}

void ScreenTexts::reset(int surface) {
  std::lock_guard lock(mutex_);
  texts_.clear();
  shown_ = surface;
  ++version_;
}

bool ScreenTexts::latest(uint64_t& version, std::vector<std::string>& texts) const {
  std::lock_guard lock(mutex_);
  if (version == version_) return false;
  version = version_;
  texts.clear();
  for (const Text& t : texts_) {
    if (t.surface == shown_) texts.push_back(t.text);
  }
  return true;
}

}  // namespace rc
