#include "history.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace rc {

namespace {

// A picture's record in its segment's data, every number a little-endian
// base-128 varint:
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

  // Replaces `palette` when the record gives one.
  void palette(std::vector<Rgb>& palette) {
    const size_t count_and_one = varint();
    if (count_and_one == 0) return;
    palette.resize(count_and_one - 1);
    for (Rgb& colour : palette) {
      colour = Rgb{at_[0], at_[1], at_[2]};
      at_ += sizeof colour;
    }
  }

  // XORs the runs into `pixels`.
  void apply_runs(uint8_t* pixels) {
    for (;;) {
      pixels += varint();
      const size_t length = varint();
      if (length == 0) return;
      for (size_t i = 0; i < length; ++i) pixels[i] ^= at_[i];
      pixels += length;
      at_ += length;
    }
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

bool History::push(const KeptPicture& picture, double time, std::string_view call, std::string_view site) {
  bool keyframe = needs_keyframe(picture);
  // nothing drawn and the same colours: the picture kept last, again
  if (!keyframe && picture.first_changed >= picture.end_changed && *picture.palette == newest_.palette) return false;
  // a change is found by the same pass that encodes it; a keyframe, which
  // is not compared with the picture before, is compared first
  if (keyframe && end_ > 0 && same_picture(picture, newest_)) return false;
  size_t changed = encode(picture, keyframe, call, site);
  if (!keyframe && changed == 0 && *picture.palette == newest_.palette) return false;
  // a change that would take the newest segment past the cap on its own
  // starts a segment of its own instead, so that the older one can go
  if (!keyframe && passes_cap_alone()) {
    keyframe = true;
    changed = encode(picture, keyframe, call, site);
  }
  if (keyframe) {
    if (!segments_.empty()) {
      // the segment is complete: its slack goes back
      segments_.back().data.shrink_to_fit();
      segments_.back().entries.shrink_to_fit();
    }
    segments_.push_back(Segment{end_, picture.width, picture.height, {}, {}, 0});
  } else {
    segments_.back().changed_bytes += changed;
  }
  Segment& segment = segments_.back();
  segment.entries.push_back(Entry{time, static_cast<uint32_t>(segment.data.size())});
  segment.data.insert(segment.data.end(), scratch_.begin(), scratch_.end());
  if (keyframe) {
    newest_.width = picture.width;
    newest_.height = picture.height;
    newest_.pixels.assign(picture.pixels, picture.pixels + picture.size());
    newest_.palette.assign(picture.palette->begin(), picture.palette->end());
  } else {
    // the change itself makes the newest picture of the one before
    RecordReader record(scratch_.data());
    record.text();
    record.text();
    record.palette(newest_.palette);
    record.apply_runs(newest_.pixels.data());
  }
  ++end_;
  drop_oldest();
  return true;
}

bool History::needs_keyframe(const KeptPicture& picture) const {
  if (segments_.empty() || picture.width != newest_.width || picture.height != newest_.height) return true;
  const Segment& segment = segments_.back();
  return segment.entries.size() >= kKeyframeInterval ||
         segment.changed_bytes >= kChangeBudget * picture.size();
}

size_t History::encode(const KeptPicture& picture, bool keyframe, std::string_view call, std::string_view site) {
  scratch_.clear();
  put_text(scratch_, call);
  put_text(scratch_, site);
  if (keyframe || *picture.palette != newest_.palette) {
    put_varint(scratch_, picture.palette->size() + 1);
    for (const Rgb& colour : *picture.palette) scratch_.insert(scratch_.end(), {colour.r, colour.g, colour.b});
  } else {
    put_varint(scratch_, 0);
  }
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

void History::drop_oldest() {
  while (memory_bytes() > cap_bytes_ && segments_.size() > 1) segments_.erase(segments_.begin());
  if (memory_bytes() > cap_bytes_) segments_.back().data.shrink_to_fit();
}

size_t History::first() const { return segments_.empty() ? end_ : segments_.front().first_position; }

double History::first_time() const { return segments_.empty() ? 0 : segments_.front().entries.front().time; }

const History::Segment& History::segment_of(size_t position) const {
  // the last segment that starts at or before the position
  auto after = std::upper_bound(segments_.begin(), segments_.end(), position,
                                [](size_t p, const Segment& s) { return p < s.first_position; });
  return *std::prev(after);
}

HistoryMoment History::at(size_t position) const {
  if (position < first() || position >= end_) {
    throw std::out_of_range("position " + std::to_string(position) + " is not in the history, which holds " +
                            std::to_string(first()) + " to " + std::to_string(end_) + " (exclusive)");
  }
  const Segment& segment = segment_of(position);
  const size_t index = position - segment.first_position;
  HistoryMoment moment;
  moment.time = segment.entries[index].time;
  if (position + 1 == end_) {
    // the newest picture is there whole
    moment.picture = newest_;
  } else {
    // black, then every change from the keyframe up to the position's own
    moment.picture.width = segment.width;
    moment.picture.height = segment.height;
    moment.picture.pixels.assign(static_cast<size_t>(segment.width) * segment.height, 0);
    for (size_t i = 0; i <= index; ++i) {
      RecordReader record(segment.data.data() + segment.entries[i].offset);
      record.text();
      record.text();
      record.palette(moment.picture.palette);
      record.apply_runs(moment.picture.pixels.data());
    }
  }
  RecordReader own(segment.data.data() + segment.entries[index].offset);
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
