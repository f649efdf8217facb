#include "history.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace rc {

namespace {

// A picture's record in its segment's data, every number a little-endian
// base-128 varint:
//   the call's number, the texts' version,
//   the call's length and bytes, the site's length and bytes,
//   0 when the palette is the one before, else its colour count + 1 and
//     three bytes a colour,
//   the runs: bytes to skip after the last run, the run's length and its
//     XOR bytes; a run of length 0 ends them.
constexpr uint8_t kVarintMore = 0x80;  // a varint byte with more to follow
constexpr int kVarintBits = 7;

// A run goes on over a stretch of equal bytes shorter than this, which
// costs less as XOR zeros than as the header of a new run.
constexpr size_t kJoinGap = 4;

void put_varint(std::vector<uint8_t>& out, uint64_t value) {
  while (value >= kVarintMore) {
    out.push_back(static_cast<uint8_t>(value | kVarintMore));
    value >>= kVarintBits;
  }
  out.push_back(static_cast<uint8_t>(value));
}

void put_text(std::vector<uint8_t>& out, std::string_view text) {
  put_varint(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

void put_moment(std::vector<uint8_t>& out, uint64_t call_number, uint64_t texts_version, std::string_view call,
                std::string_view site) {
  put_varint(out, call_number);
  put_varint(out, texts_version);
  put_text(out, call);
  put_text(out, site);
}

void put_palette(std::vector<uint8_t>& out, const std::vector<Rgb>& palette) {
  put_varint(out, palette.size() + 1);
  for (const Rgb& colour : palette) out.insert(out.end(), {colour.r, colour.g, colour.b});
}

// Reads a record from its start.
class RecordReader {
 public:
  explicit RecordReader(const uint8_t* at) : at_(at) {}

  uint64_t varint() {
    uint64_t value = 0;
    for (int shift = 0;; shift += kVarintBits) {
      const uint8_t byte = *at_++;
      value |= static_cast<uint64_t>(byte & ~kVarintMore) << shift;
      if (!(byte & kVarintMore)) return value;
    }
  }

  std::string_view text() {
    const size_t length = varint();
    const std::string_view text(reinterpret_cast<const char*>(at_), length);
    at_ += length;
    return text;
  }

  // Passes over the moment: the call's number, the texts' version, the call and the site.
  void skip_moment() {
    varint();
    varint();
    text();
    text();
  }

  // Replaces `palette` when the record gives one, and says whether it did.
  bool palette(std::vector<Rgb>& palette) {
    const size_t count_and_one = varint();
    if (count_and_one == 0) return false;
    palette.resize(count_and_one - 1);
    for (Rgb& colour : palette) {
      colour = Rgb{at_[0], at_[1], at_[2]};
      at_ += sizeof colour;
    }
    return true;
  }

  // XORs the runs into `pixels`, widening [low, high) to hold the bytes they touch.
  void apply_runs(uint8_t* pixels, size_t& low, size_t& high) {
    for (size_t at = 0;;) {
      at += varint();
      const size_t length = varint();
      if (length == 0) return;
      for (size_t i = 0; i < length; ++i) pixels[at + i] ^= at_[i];
      low = std::min(low, at);
      high = std::max(high, at + length);
      at += length;
      at_ += length;
    }
  }
  void apply_runs(uint8_t* pixels) {
    size_t low = 0, high = 0;
    apply_runs(pixels, low, high);
  }

 private:
  const uint8_t* at_;
};

// Pictures are compared by the library's memcmp a block at a time, then
// eight bytes at a time, then byte by byte where they differ.
constexpr size_t kBlock = 1024;
constexpr uint8_t kBlackBlock[kBlock] = {};

// What a picture is compared with: the one before it, or black for a keyframe.
struct Previous {
  const uint8_t* pixels;
  uint8_t byte(size_t i) const { return pixels[i]; }
  uint64_t word(size_t i) const {
    uint64_t word;
    std::memcpy(&word, pixels + i, sizeof word);
    return word;
  }
  bool same_block(const uint8_t* now, size_t i) const { return std::memcmp(now, pixels + i, kBlock) == 0; }
};
struct Black {
  uint8_t byte(size_t) const { return 0; }
  uint64_t word(size_t) const { return 0; }
  bool same_block(const uint8_t* now, size_t) const { return std::memcmp(now, kBlackBlock, kBlock) == 0; }
};

// Where `now` next differs from `before`, at or after `from`, or n.
template <class Before>
size_t next_difference(const Before& before, const uint8_t* now, size_t from, size_t n) {
  while (from + kBlock <= n && before.same_block(now + from, from)) from += kBlock;
  for (; from + sizeof(uint64_t) <= n; from += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, now + from, sizeof word);
    if (word != before.word(from)) break;
  }
  while (from < n && now[from] == before.byte(from)) ++from;
  return from;
}

// Appends the runs where `now` differs from `before` between the bytes
// `from` and n, as their XOR; gives how many XOR bytes they hold.
template <class Before>
size_t put_runs(std::vector<uint8_t>& out, const Before& before, const uint8_t* now, size_t from, size_t n) {
  size_t written = 0;  // where the last run ended
  size_t changed = 0;
  for (size_t start = next_difference(before, now, from, n); start < n;
       start = next_difference(before, now, written, n)) {
    size_t stop = start;
    for (;;) {
      while (stop < n && now[stop] != before.byte(stop)) ++stop;
      const size_t next = next_difference(before, now, stop, n);
      if (next == n || next - stop >= kJoinGap) break;
      stop = next;
    }
    put_varint(out, start - written);
    put_varint(out, stop - start);
    const size_t at = out.size();
    out.resize(at + (stop - start));
    for (size_t i = start; i < stop; ++i) out[at + i - start] = now[i] ^ before.byte(i);
    changed += stop - start;
    written = stop;
  }
  put_varint(out, 0);
  put_varint(out, 0);
  return changed;
}

bool same_picture(const KeptPicture& a, const IndexedImage& b) {
  return a.width == b.width && a.height == b.height && *a.palette == b.palette &&
         std::memcmp(a.pixels, b.pixels.data(), a.size()) == 0;
}

}  // namespace

History::History(size_t cap_bytes) : cap_bytes_(cap_bytes) {}

bool History::push(const KeptPicture& picture, double time, std::string_view call, std::string_view site,
                   uint64_t call_number, uint64_t texts_version) {
  bool keyframe = needs_keyframe(picture);
  // nothing drawn and the same colours: the picture kept last, again
  if (!keyframe && picture.first_changed >= picture.end_changed && *picture.palette == newest_.palette) return false;
  // a change is found by the same pass that encodes it; a keyframe, which
  // is not compared with the picture before, is compared first
  if (keyframe && end_ > 0 && same_picture(picture, newest_)) return false;
  size_t changed = encode(picture, keyframe, call, site, call_number, texts_version);
  if (!keyframe && changed == 0 && *picture.palette == newest_.palette) return false;
  // a change that would take the newest segment past the cap on its own
  // starts a segment of its own instead, so that the older one can go
  if (!keyframe && passes_cap_alone()) {
    keyframe = true;
    changed = encode(picture, keyframe, call, site, call_number, texts_version);
  }
  if (keyframe) {
    if (!segments_.empty()) {
      // the segment is complete: its slack goes back
      segments_.back().data.shrink_to_fit();
      segments_.back().entries.shrink_to_fit();
    }
    segments_.push_back(Segment{picture.width, picture.height, {}, {}, 0, 0});
  } else {
    segments_.back().changed_bytes += changed;
  }
  Segment& segment = segments_.back();
  segment.entries.push_back(Entry{time, static_cast<uint32_t>(end_), static_cast<uint32_t>(segment.data.size())});
  segment.data.insert(segment.data.end(), scratch_.begin(), scratch_.end());
  if (keyframe) {
    newest_.width = picture.width;
    newest_.height = picture.height;
    newest_.pixels.assign(picture.pixels, picture.pixels + picture.size());
    newest_.palette.assign(picture.palette->begin(), picture.palette->end());
  } else {
    // the change itself makes the newest picture of the one before
    RecordReader record(scratch_.data());
    record.skip_moment();
    record.palette(newest_.palette);
    record.apply_runs(newest_.pixels.data());
  }
  ++end_;
  ++size_;
  fit_cap();
  return true;
}

bool History::needs_keyframe(const KeptPicture& picture) const {
  if (segments_.empty() || picture.width != newest_.width || picture.height != newest_.height) return true;
  const Segment& segment = segments_.back();
  return segment.entries.size() >= kKeyframeInterval ||
         segment.changed_bytes >= kChangeBudget * picture.size();
}

size_t History::encode(const KeptPicture& picture, bool keyframe, std::string_view call, std::string_view site,
                       uint64_t call_number, uint64_t texts_version) {
  scratch_.clear();
  put_moment(scratch_, call_number, texts_version, call, site);
  if (keyframe || *picture.palette != newest_.palette) put_palette(scratch_, *picture.palette);
  else put_varint(scratch_, 0);
  if (keyframe) return put_runs(scratch_, Black{}, picture.pixels, 0, picture.size());
  // the rows outside the changed ones are the newest picture's own
  const size_t row = static_cast<size_t>(picture.width);
  const size_t from = row * std::max(picture.first_changed, 0);
  const size_t to = std::max(from, row * std::clamp(picture.end_changed, 0, picture.height));
  return put_runs(scratch_, Previous{newest_.pixels.data()}, picture.pixels, from, to);
}

bool History::passes_cap_alone() const {
  size_t older = 0;
  for (size_t i = 0; i + 1 < segments_.size(); ++i) older += segment_bytes(segments_[i]);
  const Segment& newest = segments_.back();
  // the newest segment counted as it would be without its slack
  const size_t slack = newest.data.capacity() - newest.data.size();
  return memory_bytes() - older - slack + scratch_.size() > cap_bytes_;
}

// Giving back slack loses nothing, thinning the older segments loses
// pictures between others, letting a segment go loses the oldest, and only
// once the newest segment is all there is are its own pictures thinned: in
// that order. The newest picture is kept whatever the cap.
void History::fit_cap() {
  while (memory_bytes() > cap_bytes_) {
    Segment& newest = segments_.back();
    if (scratch_.capacity() > 0) {
      std::vector<uint8_t>().swap(scratch_);
      continue;
    }
    if (newest.data.capacity() > newest.data.size() || newest.entries.capacity() > newest.entries.size()) {
      newest.data.shrink_to_fit();
      newest.entries.shrink_to_fit();
      continue;
    }
    if (thin_older() || join_older()) continue;
    if (segments_.size() > 1) {
      size_ -= segments_.front().entries.size();
      segments_.erase(segments_.begin());
      continue;
    }
    if (newest.entries.size() <= 2) return;
    thin(newest);
  }
}

// A segment of two pictures is its first and its last, which thinning keeps.
bool History::thin_older() {
  Segment* least = nullptr;
  for (size_t i = 0; i + 1 < segments_.size(); ++i) {
    Segment& segment = segments_[i];
    if (segment.entries.size() > 2 && (!least || segment.thinnings < least->thinnings)) least = &segment;
  }
  if (!least) return false;
  thin(*least);
  return true;
}

// The oldest pair that can be joined: both older than the newest segment,
// of one size, and within the bounds of a keyframe's run together.
bool History::join_older() {
  for (size_t i = 0; i + 2 < segments_.size(); ++i) {
    if (join(i)) return true;
  }
  return false;
}

bool History::join(size_t i) {
  Segment& first = segments_[i];
  const Segment& second = segments_[i + 1];
  const size_t bytes = static_cast<size_t>(first.width) * first.height;
  if (second.width != first.width || second.height != first.height ||
      first.entries.size() + second.entries.size() > kKeyframeInterval) {
    return false;
  }
  const HistoryMoment last = at(first.entries.back().position);
  const HistoryMoment next = at(second.entries.front().position);
  std::vector<uint8_t> record;
  put_moment(record, next.call_number, next.texts_version, next.call, next.site);
  if (next.picture.palette != last.picture.palette) put_palette(record, next.picture.palette);
  else put_varint(record, 0);
  const size_t changed = put_runs(record, Previous{last.picture.pixels.data()}, next.picture.pixels.data(), 0, bytes);
  if (first.changed_bytes + changed + second.changed_bytes >= kChangeBudget * bytes) return false;
  // the second's keyframe as a change, then its changes as they are
  const size_t kept_offset = second.entries.size() > 1 ? second.entries[1].offset : second.data.size();
  std::vector<uint8_t> data;
  data.reserve(first.data.size() + record.size() + second.data.size() - kept_offset);
  data = first.data;
  const uint32_t base = static_cast<uint32_t>(data.size() + record.size()) - static_cast<uint32_t>(kept_offset);
  first.entries.push_back(Entry{second.entries[0].time, second.entries[0].position, static_cast<uint32_t>(data.size())});
  data.insert(data.end(), record.begin(), record.end());
  data.insert(data.end(), second.data.begin() + static_cast<std::ptrdiff_t>(kept_offset), second.data.end());
  for (size_t e = 1; e < second.entries.size(); ++e) {
    first.entries.push_back(Entry{second.entries[e].time, second.entries[e].position, second.entries[e].offset + base});
  }
  first.entries.shrink_to_fit();
  first.data = std::move(data);
  first.changed_bytes += changed + second.changed_bytes;
  first.thinnings = std::max(first.thinnings, second.thinnings);
  segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  return true;
}

// Each picture kept is encoded afresh as its change from the last one
// kept before it: the XOR of its own change and of those let go since,
// gathered on a page of zeros, with the latest palette any of them gave.
void History::thin(Segment& segment) {
  const size_t n = segment.entries.size();
  const size_t bytes = static_cast<size_t>(segment.width) * segment.height;
  std::vector<uint8_t> gathered(bytes, 0);
  size_t low = bytes, high = 0;  // the bytes of `gathered` that may not be zero
  std::vector<Rgb> palette;
  bool palette_given = false;
  std::vector<uint8_t> data;
  data.reserve(segment.data.size());
  std::vector<Entry> entries;
  size_t changed = 0;
  for (size_t i = 0; i < n; ++i) {
    RecordReader record(segment.data.data() + segment.entries[i].offset);
    const uint64_t call_number = record.varint();
    const uint64_t texts_version = record.varint();
    const std::string_view call = record.text(), site = record.text();
    palette_given |= record.palette(palette);
    record.apply_runs(gathered.data(), low, high);
    const bool kept = i == 0 || (n - 1 - i) % 2 == 0;
    if (!kept) continue;
    entries.push_back(Entry{segment.entries[i].time, segment.entries[i].position, static_cast<uint32_t>(data.size())});
    put_moment(data, call_number, texts_version, call, site);
    if (palette_given) put_palette(data, palette);
    else put_varint(data, 0);
    const size_t xor_bytes = put_runs(data, Black{}, gathered.data(), low, high);
    if (i > 0) changed += xor_bytes;
    if (low < high) std::fill(gathered.begin() + low, gathered.begin() + high, 0);
    low = bytes;
    high = 0;
    palette_given = false;
  }
  size_ -= n - entries.size();
  thinned_ = true;
  data.shrink_to_fit();
  segment.data = std::move(data);
  segment.entries = std::move(entries);
  segment.changed_bytes = changed;
  ++segment.thinnings;
}

size_t History::first() const { return segments_.empty() ? end_ : segments_.front().entries.front().position; }

double History::first_time() const { return segments_.empty() ? 0 : segments_.front().entries.front().time; }

uint64_t History::first_texts_version() const {
  if (segments_.empty()) return 0;
  RecordReader record(segments_.front().data.data());
  record.varint();
  return record.varint();
}

template <class AtOrBefore>
History::Place History::last_where(AtOrBefore at_or_before) const {
  // the last segment whose first picture it holds for, then its last picture that it holds for
  size_t low = 0, high = segments_.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (at_or_before(Place{middle, 0})) low = middle + 1;
    else high = middle;
  }
  if (low == 0) return Place{0, 0};
  const size_t segment = low - 1;
  low = 1;
  high = segments_[segment].entries.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (at_or_before(Place{segment, middle})) low = middle + 1;
    else high = middle;
  }
  return Place{segment, low - 1};
}

uint64_t History::call_number(Place place) const {
  return RecordReader(segments_[place.segment].data.data() + entry(place).offset).varint();
}

size_t History::at_or_before(size_t position) const {
  return entry(last_where([&](Place p) { return entry(p).position <= position; })).position;
}

size_t History::after(size_t position) const {
  const Place place = last_where([&](Place p) { return entry(p).position <= position; });
  if (entry(place).position > position) return entry(place).position;
  if (place.entry + 1 < segments_[place.segment].entries.size()) return entry(Place{place.segment, place.entry + 1}).position;
  if (place.segment + 1 < segments_.size()) return entry(Place{place.segment + 1, 0}).position;
  return end_;
}

size_t History::after_call(uint64_t number) const {
  return entry(last_where([&](Place p) { return call_number(p) <= number; })).position;
}

size_t History::at_time(double time) const {
  return entry(last_where([&](Place p) { return entry(p).time <= time; })).position;
}

bool History::holds(size_t position) const {
  return !empty() && position >= first() && position < end_ && at_or_before(position) == position;
}

History::Place History::place_of(size_t position) const {
  if (!holds(position)) {
    throw std::out_of_range("position " + std::to_string(position) + " is not in the history, which holds " +
                            std::to_string(size_) + " pictures from " + std::to_string(first()) + " to " +
                            std::to_string(end_) + " (exclusive)");
  }
  return last_where([&](Place p) { return entry(p).position <= position; });
}

HistoryMoment History::at(size_t position) const {
  const Place place = place_of(position);
  const Segment& segment = segments_[place.segment];
  HistoryMoment moment;
  moment.time = entry(place).time;
  if (position + 1 == end_) {
    // the newest picture is there whole
    moment.picture = newest_;
  } else {
    // black, then every change from the keyframe up to the position's own
    moment.picture.width = segment.width;
    moment.picture.height = segment.height;
    moment.picture.pixels.assign(static_cast<size_t>(segment.width) * segment.height, 0);
    for (size_t i = 0; i <= place.entry; ++i) {
      RecordReader record(segment.data.data() + segment.entries[i].offset);
      record.skip_moment();
      record.palette(moment.picture.palette);
      record.apply_runs(moment.picture.pixels.data());
    }
  }
  RecordReader own(segment.data.data() + entry(place).offset);
  moment.call_number = own.varint();
  moment.texts_version = own.varint();
  moment.call = own.text();
  moment.site = own.text();
  return moment;
}

size_t History::segment_bytes(const Segment& segment) {
  return segment.data.capacity() + segment.entries.capacity() * sizeof(Entry);
}

size_t History::memory_bytes() const {
  size_t bytes = segments_.capacity() * sizeof(Segment) + newest_.pixels.capacity() +
                 newest_.palette.capacity() * sizeof(Rgb) + scratch_.capacity();
  for (const Segment& segment : segments_) bytes += segment_bytes(segment);
  return bytes;
}

}  // namespace rc
