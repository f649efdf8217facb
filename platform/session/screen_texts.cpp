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

// A text written again at another place stands at both, and where it
// stands highest orders it among the others.
void ScreenTexts::written(std::string_view text, int surface, int x, int y) {
  text = trimmed(text);
  if (text.empty()) return;
  const Place place{x, y};
  std::lock_guard lock(mutex_);
  const auto known =
      std::find_if(texts_.begin(), texts_.end(), [&](const Text& t) { return t.surface == surface && t.text == text; });
  if (known == texts_.end()) {
    texts_.push_back(Text{std::string(text), surface, {place}});
    ++version_;
    return;
  }
  std::vector<Place>& places = known->places;
  if (std::find(places.begin(), places.end(), place) != places.end()) return;
  places.push_back(place);
  if (place < places.front()) {
    std::swap(places.front(), places.back());
    ++version_;
  }
}

void ScreenTexts::cleared(int surface) {
  std::lock_guard lock(mutex_);
  if (std::erase_if(texts_, [&](const Text& t) { return t.surface == surface; })) ++version_;
}

// The texts keep their order as they move together; only the places that
// leave the top change what is shown, or its order.
void ScreenTexts::scrolled(int surface, int pixels) {
  std::lock_guard lock(mutex_);
  bool left = false;
  for (Text& t : texts_) {
    if (t.surface != surface) continue;
    for (Place& place : t.places) place.y -= pixels;
    if (!std::erase_if(t.places, [](const Place& place) { return place.y < 0; })) continue;
    left = true;
    // the highest left: the next highest takes its place
    if (!t.places.empty()) std::iter_swap(t.places.begin(), std::min_element(t.places.begin(), t.places.end()));
  }
  std::erase_if(texts_, [&](const Text& t) { return t.surface == surface && t.places.empty(); });
  if (left) ++version_;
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

std::vector<std::string> ScreenTexts::shown_texts() const {
  std::vector<const Text*> on_surface;
  for (const Text& t : texts_) {
    if (t.surface == shown_) on_surface.push_back(&t);
  }
  std::stable_sort(on_surface.begin(), on_surface.end(),
                   [](const Text* a, const Text* b) { return a->places.front() < b->places.front(); });
  std::vector<std::string> texts;
  for (const Text* t : on_surface) texts.push_back(t->text);
  return texts;
}

bool ScreenTexts::latest(uint64_t& version, std::vector<std::string>& texts) const {
  std::lock_guard lock(mutex_);
  if (version == version_) return false;
  version = version_;
  texts = shown_texts();
  return true;
}

uint64_t ScreenTexts::keep() {
  std::lock_guard lock(mutex_);
  if (log_.empty() || log_.back().version != version_) log_.push_back(Logged{version_, shown_texts()});
  return version_;
}

std::vector<std::string> ScreenTexts::kept(uint64_t version) const {
  std::lock_guard lock(mutex_);
  // the last logged at or before the version
  auto after = std::upper_bound(log_.begin(), log_.end(), version,
                                [](uint64_t v, const Logged& logged) { return v < logged.version; });
  if (after == log_.begin()) return {};
  return std::prev(after)->texts;
}

void ScreenTexts::forget_before(uint64_t version) {
  std::lock_guard lock(mutex_);
  auto after = std::upper_bound(log_.begin(), log_.end(), version,
                                [](uint64_t v, const Logged& logged) { return v < logged.version; });
  if (after == log_.begin()) return;
  log_.erase(log_.begin(), std::prev(after));
}

}  // namespace rc
