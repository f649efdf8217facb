#include "backends/teaching_view.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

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

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr double kMsPerSecond = 1000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The leading digits of `text`, taken off it.
std::string_view take_digits(std::string_view& text) {
  size_t n = 0;
  while (n < text.size() && is_digit(text[n])) ++n;
  const std::string_view digits = text.substr(0, n);
  text.remove_prefix(n);
  return digits;
}

}  // namespace

// Digits alone are a call's number; digits, a point and digits, then `s`
// (a blank before it or not) a time. Anything else, a sign or an exponent
// among it, is no moment: a typed "1e99" is a slip, not a time.
std::optional<MomentTarget> read_moment_target(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  const std::string_view whole = text;
  if (take_digits(text).empty()) return std::nullopt;
  if (text.empty()) {
    MomentTarget target{MomentTarget::Kind::Call};
    const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), target.call);
    if (error != std::errc{}) return std::nullopt;
    return target;
  }
  if (text.front() == '.') {
    text.remove_prefix(1);
    if (take_digits(text).empty()) return std::nullopt;
  }
  const size_t number_length = whole.size() - text.size();
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  if (text != "s") return std::nullopt;
  // the browser build's library reads no real with from_chars; the digits are checked
  const double seconds = std::strtod(std::string(whole.substr(0, number_length)).c_str(), nullptr);
  return MomentTarget{MomentTarget::Kind::Time, 0, seconds * kMsPerSecond};
}

TeachingView::TeachingView(Watchers& watchers) : watchers_(watchers) {}

bool TeachingView::refresh() {
  bool changed = false;
  std::vector<LoggedCall> calls;
  if (watchers_.calls().latest(calls_version_, calls) && !calls.empty()) {
    live_calls_.clear();
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) live_calls_.push_back(call->text);
    const LoggedCall& latest = calls.back();
    live_place_ = SourcePlace{std::string(latest.site.file), latest.site.line};
    live_number_ = latest.number;
    live_waiting_ = latest.waiting;
    changed = !in_history_;
  }
  // the stack and the meter are the live program's, in the history too
  if (watchers_.calls().routines().latest(routines_version_, routines_)) changed = true;
  std::vector<std::string> texts;
  if (watchers_.texts().latest(texts_version_, texts)) {
    live_glosses_ = program_glosses().english_of(texts);
    changed = changed || !in_history_;
  }
  // The history lets pictures go as it keeps a new one, at the program's
  // wait after its latest call: the note that says so must show even when
  // no call follows, as while the program waits for a key.
  size_t first = 0;
  bool thinned = false;
  watchers_.read_history([&](const History& history) {
    first = history.first();
    thinned = history.thinned();
  });
  if (first != kept_first_ || thinned != kept_thinned_) {
    kept_first_ = first;
    kept_thinned_ = thinned;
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

std::string TeachingView::kept_note() const {
  bool dropped = false, thinned = false;
  double first_ms = 0;
  size_t cap_mb = 0;
  watchers_.read_history([&](const History& history) {
    dropped = history.first() > 0;
    thinned = history.thinned();
    first_ms = history.first_time();
    cap_mb = history.cap_bytes() / kBytesPerMb;
  });
  if (!dropped && !thinned) return "";
  char note[96];
  std::snprintf(note, sizeof note, "history from %.1f s: %s pictures dropped at the %zu MB cap", first_ms / kMsPerSecond,
                dropped ? "older" : "some older", cap_mb);
  return note;
}

bool TeachingView::back() {
  const HistorySpan now = span();
  if (now.empty() || now.shown <= now.first) return false;
  size_t before = 0;
  watchers_.read_history([&](const History& history) { before = history.at_or_before(now.shown - 1); });
  return show_moment(before);
}

bool TeachingView::forward() {
  if (!in_history_) return false;
  size_t after = 0;
  watchers_.read_history([&](const History& history) { after = history.after(position_); });
  return go(after);
}

bool TeachingView::go(size_t position) {
  const HistorySpan now = span();
  if (now.empty()) return false;
  position = std::clamp(position, now.first, now.end - 1);
  if (position + 1 < now.end) {
    watchers_.read_history([&](const History& history) { position = history.at_or_before(position); });
    return show_moment(position);
  }
  const bool was_in_history = in_history_;
  go_live();
  return was_in_history;
}

bool TeachingView::go_to(std::string_view text) {
  const std::optional<MomentTarget> target = read_moment_target(text);
  if (!target) return false;
  std::optional<size_t> position;
  watchers_.read_history([&](const History& history) {
    if (history.empty()) return;
    position = target->kind == MomentTarget::Kind::Call ? history.after_call(target->call) : history.at_time(target->ms);
  });
  if (!position) return false;
  go(*position);
  return true;
}

bool TeachingView::go_after(uint64_t call_number) {
  const std::optional<WriterCall> call = watchers_.writer_call(call_number);
  const std::optional<std::pair<size_t, double>> after = call ? first_kept_after(call_number) : std::nullopt;
  if (!after || !show_moment(after->first)) return false;
  // the picture may have been kept calls later; the moment is the call's
  moment_number_ = call_number;
  moment_calls_ = {call->call};
  moment_place_ = source_place(call->site);
  return true;
}

std::optional<std::pair<size_t, double>> TeachingView::first_kept_after(uint64_t call_number) const {
  std::optional<std::pair<size_t, double>> found;
  watchers_.read_history([&](const History& history) {
    if (history.empty()) return;
    size_t position = history.after_call(call_number);
    if (history.at(position).call_number < call_number && position + 1 < history.end())
      position = history.after(position);
    found = std::pair{position, history.at(position).time};
  });
  return found;
}

void TeachingView::go_live() { in_history_ = false; }

// Counts in threes, as the course's texts write them.
std::string grouped(uint64_t count) {
  const std::string digits = std::to_string(count);
  constexpr size_t kGroup = 3;
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % kGroup == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::optional<PixelOrigin> TeachingView::pixel_origin(int x, int y) const {
  // calls after the moment shown do not count
  const uint64_t moment = in_history_ ? moment_number_ : UINT64_MAX;
  // the last change and the one before it
  constexpr size_t kChangesTold = 2;
  const std::optional<PixelWriters> pixel = watchers_.pixel_writers(x, y, moment, kChangesTold);
  if (!pixel) return std::nullopt;
  PixelOrigin origin;
  origin.x = x;
  origin.y = y;
  origin.colour = pixel->colour;
  if (in_history_) {
    if (x >= picture_.width || y >= picture_.height) return std::nullopt;
    origin.colour = picture_.pixels[static_cast<size_t>(y) * picture_.width + x];
  }
  const uint64_t writer = pixel->calls.empty() ? 0 : pixel->calls[0];
  const uint64_t before = pixel->calls.size() > 1 ? pixel->calls[1] : 0;
  // changes before the history's oldest picture are forgotten with the pictures
  double first_ms = 0;
  watchers_.read_history([&](const History& history) {
    if (!history.empty()) first_ms = history.first_time();
  });
  if (writer == 0) {
    origin.unchanged = true;
    origin.since_ms = first_ms;
    return origin;
  }
  origin.call_number = writer;
  origin.before = before;
  if (const auto after = first_kept_after(writer)) origin.ms = after->second;
  if (const std::optional<WriterCall> call = watchers_.writer_call(writer)) {
    origin.call = call->call;
    origin.site = call->site;
  }
  return origin;
}

std::string routine_label(const StackRow& row) {
  return row.count <= 1 ? row.function : row.function + " \u00d7 " + grouped(row.count);
}

std::string TeachingView::origin_text(const PixelOrigin& origin) {
  char head[64];
  std::snprintf(head, sizeof head, "(%d, %d) colour %d", origin.x, origin.y, origin.colour);
  std::string text = head;
  if (origin.unchanged) {
    char since[80];
    std::snprintf(since, sizeof since, " \u00b7 unchanged since %.1f s, where the history starts",
                  origin.since_ms / kMsPerSecond);
    return text + since;
  }
  char time[32];
  std::snprintf(time, sizeof time, "%.3f s", origin.ms / kMsPerSecond);
  return text + " \u00b7 call " + grouped(origin.call_number) + " " + origin.call + " \u00b7 " + origin.site +
         " \u00b7 " + time;
}

bool TeachingView::show_moment(size_t position) {
  std::optional<HistoryMoment> moment;
  watchers_.read_history([&](const History& history) {
    if (history.holds(position)) moment = history.at(position);
  });
  if (!moment) return false;
  in_history_ = true;
  position_ = position;
  picture_ = std::move(moment->picture);
  moment_place_ = source_place(moment->site);
  moment_calls_ = {moment->call};
  moment_number_ = moment->call_number;
  moment_glosses_ = program_glosses().english_of(watchers_.texts().kept(moment->texts_version));
  return true;
}

}  // namespace rc
