#include "backends/teaching_view.h"

#include <algorithm>

#include "history.h"
#include "program_texts.h"
#include "session/watchers.h"

namespace rc {

SourcePlace source_place(const std::string& site) {
  const size_t colon = site.rfind(':');
  if (colon == std::string::npos) return {};
  SourcePlace place{site.substr(0, colon), 0};
  for (size_t i = colon + 1; i < site.size() && site[i] >= '0' && site[i] <= '9'; ++i)
    place.line = place.line * 10 + static_cast<unsigned>(site[i] - '0');
  return place;
}

TeachingView::TeachingView(Watchers& watchers) : watchers_(watchers) {}

bool TeachingView::refresh() {
  bool changed = false;
  std::vector<LoggedCall> calls;
  if (watchers_.calls().latest(calls_version_, calls)) {
    live_calls_.clear();
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) live_calls_.push_back(call->text);
    live_place_ = SourcePlace{std::string(calls.back().site.file), calls.back().site.line};
    changed = !in_history_;
  }
  std::vector<std::string> texts;
  if (watchers_.texts().latest(texts_version_, texts)) {
    glosses_ = program_glosses().english_of(texts);
    changed = true;
  }
  return changed;
}

// While live the picture shown is the newest kept: a back-end that holds
// the program keeps the picture as it stands before it shows it.
HistorySpan TeachingView::span() const {
  HistorySpan span;
  watchers_.read_history([&](const History& history) {
    span.first = history.first();
    span.end = history.end();
    span.first_ms = history.first_time();
  });
  if (span.empty()) return span;
  span.shown = in_history_ ? std::clamp(position_, span.first, span.end - 1) : span.end - 1;
  return span;
}

bool TeachingView::back() {
  const HistorySpan now = span();
  if (now.empty() || now.shown <= now.first) return false;
  return show_moment(now.shown - 1);
}

bool TeachingView::forward() {
  if (!in_history_) return false;
  return go(span().shown + 1);
}

bool TeachingView::go(size_t position) {
  const HistorySpan now = span();
  if (now.empty()) return false;
  position = std::clamp(position, now.first, now.end - 1);
  if (position + 1 < now.end) return show_moment(position);
  const bool was_in_history = in_history_;
  go_live();
  return was_in_history;
}

void TeachingView::go_live() { in_history_ = false; }

bool TeachingView::show_moment(size_t position) {
  std::optional<HistoryMoment> moment;
  watchers_.read_history([&](const History& history) {
    if (position >= history.first() && position < history.end()) moment = history.at(position);
  });
  if (!moment) return false;
  in_history_ = true;
  position_ = position;
  picture_ = std::move(moment->picture);
  moment_place_ = source_place(moment->site);
  moment_calls_ = {moment->call};
  return true;
}

}  // namespace rc
