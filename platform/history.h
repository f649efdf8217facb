// The pictures a run has shown, kept so that a student can step back to a
// moment they missed: each picture with its program time, the service call
// it followed and where in the source that call was made.
//
// Pictures follow one another closely (a seed fill changes one pixel a
// picture), so each is stored as its change from the one before: the runs
// of bytes where the two differ, as their XOR, with the palette whole when
// it changed. Every so often a picture is stored as its change from a black
// picture of its size instead, a keyframe, so that rebuilding any picture
// applies a bounded number of changes: fewer than kKeyframeInterval, and
// under kChangeBudget pictures' worth of changed bytes before the last of
// them. A change of size always starts a keyframe. Memory has a cap: past it the oldest
// pictures go first, a keyframe and the pictures after it at a time, and
// the history starts later.
//
// Pure data: no clock, no files, no locks; the run that feeds it guards it
// (session/watchers.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image.h"

namespace rc {

constexpr size_t kBytesPerMb = size_t{1} << 20;

// One picture of the history and the moment it was shown.
struct HistoryMoment {
  IndexedImage picture;
  double time = 0;   // program time, in milliseconds
  std::string call;  // the latest service call, as "putpixel 401 150 4"
  std::string site;  // where it was made, as "rasterfill/rasterfill.cpp:97"
};

// A picture to keep, where it lies: `pixels` holds width x height indices.
// Rows outside [first_changed, end_changed) are promised to be those of the
// newest picture kept, when it has the same size, so that only the changed
// rows are compared; every row, by default.
struct KeptPicture {
  int width = 0;
  int height = 0;
  const uint8_t* pixels = nullptr;
  const std::vector<Rgb>* palette = nullptr;
  int first_changed = 0;
  int end_changed = 0;

  // A whole picture, every row of it changed.
  static KeptPicture whole(const IndexedImage& image) {
    return KeptPicture{image.width, image.height, image.pixels.data(), &image.palette, 0, image.height};
  }
  size_t size() const { return static_cast<size_t>(width) * height; }
};

class History {
 public:
  // A keyframe at least every this many pictures.
  static constexpr size_t kKeyframeInterval = 256;
  // A keyframe once the changes after the last one add up to this many
  // whole pictures' bytes, so that rebuilding any picture (a black page,
  // the keyframe, the changes) stays within about five passes over it.
  static constexpr size_t kChangeBudget = 2;

  // A history whose buffers stay within `cap_bytes`; the newest picture is
  // kept whatever the cap.
  explicit History(size_t cap_bytes);

  // Keeps `picture`, shown at program time `time` after `call`, made at
  // `site`. A picture equal to the newest one kept (size, pixels and
  // palette) is not kept again, and then false is given. Past the cap the
  // oldest pictures go.
  bool push(const KeptPicture& picture, double time, std::string_view call, std::string_view site);
  bool push(const IndexedImage& picture, double time, std::string_view call, std::string_view site) {
    return push(KeptPicture::whole(picture), time, call, site);
  }

  // Positions count every picture ever kept, from 0, and stay with their
  // picture: the oldest still kept is at first(), the newest at end() - 1.
  size_t first() const;
  size_t end() const { return end_; }
  size_t size() const { return end_ - first(); }
  bool empty() const { return size() == 0; }
  // The program time of the oldest picture still kept; 0 when empty.
  double first_time() const;

  // The picture at `position`, from first() to end() - 1, rebuilt, with
  // its moment. Any other position is a std::out_of_range.
  HistoryMoment at(size_t position) const;

  // The bytes of the buffers the history holds, as allocated (their
  // capacity, not only what they use).
  size_t memory_bytes() const;
  size_t cap_bytes() const { return cap_bytes_; }

 private:
  // Where a picture's record starts in its segment's data, and its time.
  struct Entry {
    double time;
    uint32_t offset;
  };
  // A keyframe and the changes after it, up to the next keyframe.
  struct Segment {
    size_t first_position;
    int width, height;
    std::vector<uint8_t> data;
    std::vector<Entry> entries;
    size_t changed_bytes = 0;  // XOR bytes of the changes after the keyframe
  };

  bool needs_keyframe(const KeptPicture& picture) const;
  // Encodes `picture` into scratch_ as its change from the newest picture
  // kept, or from black when `keyframe`; gives the XOR bytes it holds.
  size_t encode(const KeptPicture& picture, bool keyframe, std::string_view call, std::string_view site);
  // Whether the newest segment, with scratch_ added, would pass the cap
  // even once every older segment has gone.
  bool passes_cap_alone() const;
  // Lets the oldest segments go while the history is past its cap.
  void drop_oldest();
  const Segment& segment_of(size_t position) const;
  static size_t segment_bytes(const Segment& segment);

  size_t cap_bytes_;
  size_t end_ = 0;
  std::vector<Segment> segments_;
  IndexedImage newest_;          // the newest picture whole, the base of the next change
  std::vector<uint8_t> scratch_;  // the record being encoded
};

}  // namespace rc
