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
// them. A change of size always starts a keyframe.
//
// Memory has a cap. Past it the history first thins its older pictures:
// of a keyframe and the changes after it, it keeps the first and the last
// and every second one between them, each picture let go carried by the
// change of the next one kept, the oldest of those thinned least first; so
// the older pictures come to be every second one, then every fourth, and
// the history still reaches back. Two older runs thinned so far are joined
// into one, the later keyframe kept as a change, within the bounds above,
// and thinned on. Only when no more can be thinned or joined do the oldest
// pictures go, a keyframe and the pictures after it at a time, and the
// history starts later. A picture keeps its position through all of it.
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
  uint64_t call_number = 0;    // that call's number in the run (call_log.h)
  uint64_t texts_version = 0;  // the version of the texts on the screen (screen_texts.h)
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
  // `site`, the run's call number `call_number`, with the texts of version
  // `texts_version` on the screen. A picture equal to the newest one kept
  // (size, pixels and palette) is not kept again, and then false is given.
  // Past the cap older pictures are thinned, then the oldest go.
  bool push(const KeptPicture& picture, double time, std::string_view call, std::string_view site,
            uint64_t call_number = 0, uint64_t texts_version = 0);
  bool push(const IndexedImage& picture, double time, std::string_view call, std::string_view site,
            uint64_t call_number = 0, uint64_t texts_version = 0) {
    return push(KeptPicture::whole(picture), time, call, site, call_number, texts_version);
  }

  // Positions count every picture ever kept, from 0, and stay with their
  // picture: the oldest still kept is at first(), the newest at end() - 1,
  // and between them those that thinning let go are missing.
  size_t first() const;
  size_t end() const { return end_; }
  // The pictures kept.
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The program time of the oldest picture still kept; 0 when empty.
  double first_time() const;
  // Whether pictures were let go between the first and the newest kept.
  bool thinned() const { return thinned_; }

  // Whether the picture at `position` is kept.
  bool holds(size_t position) const;
  // The newest picture kept at or before `position` (first() for one
  // before it); the oldest picture kept after it (end() for none). Not
  // when empty.
  size_t at_or_before(size_t position) const;
  size_t after(size_t position) const;
  // The newest picture kept after the call numbered `call_number` ended,
  // or at or before program time `time`; first() when it is older than
  // every picture kept. Not when empty.
  size_t after_call(uint64_t call_number) const;
  size_t at_time(double time) const;
  // The texts version of the oldest picture kept; 0 when empty.
  uint64_t first_texts_version() const;

  // The picture at `position`, one that holds() says is kept, rebuilt,
  // with its moment. Any other position is a std::out_of_range.
  HistoryMoment at(size_t position) const;

  // The bytes of the buffers the history holds, as allocated (their
  // capacity, not only what they use).
  size_t memory_bytes() const;
  size_t cap_bytes() const { return cap_bytes_; }

 private:
  // Where a picture's record starts in its segment's data, its time and
  // its position. Positions are held in 32 bits, as the offsets are, to
  // keep an entry at 16 bytes: at 60 pictures a second they last two years.
  struct Entry {
    double time;
    uint32_t position;
    uint32_t offset;
  };
  // A keyframe and the changes after it, up to the next keyframe.
  struct Segment {
    int width, height;
    std::vector<uint8_t> data;
    std::vector<Entry> entries;
    size_t changed_bytes = 0;  // XOR bytes of the changes after the keyframe
    int thinnings = 0;         // how often it was thinned
  };
  // Where a kept picture lies: its segment and its entry there.
  struct Place {
    size_t segment, entry;
  };

  bool needs_keyframe(const KeptPicture& picture) const;
  // Encodes `picture` into scratch_ as its change from the newest picture
  // kept, or from black when `keyframe`; gives the XOR bytes it holds.
  size_t encode(const KeptPicture& picture, bool keyframe, std::string_view call, std::string_view site,
                uint64_t call_number, uint64_t texts_version);
  // Whether the newest segment, with scratch_ added, would pass the cap
  // even once every older segment has gone.
  bool passes_cap_alone() const;
  // While the history is past its cap: gives back the buffers' slack,
  // thins older pictures, and lets the oldest segments go.
  void fit_cap();
  // Thins the segment before the newest that is thinned least, the oldest
  // of those; false when none can be thinned.
  bool thin_older();
  // Keeps the first and the last picture of `segment` and every second
  // one between them, counted back from the last.
  void thin(Segment& segment);
  // Joins the oldest pair of segments before the newest that can be
  // joined; false when none can.
  bool join_older();
  // Joins segment i + 1 into segment i, its keyframe kept as its change
  // from the picture before it; false, with nothing changed, when the two
  // differ in size or would pass the bounds of a keyframe's run.
  bool join(size_t i);
  // The last kept picture for which `at_or_before` holds, of pictures for
  // which it holds up to some picture and not after; the first kept when
  // it holds for none. Not when empty.
  template <class AtOrBefore>
  Place last_where(AtOrBefore at_or_before) const;
  const Entry& entry(Place place) const { return segments_[place.segment].entries[place.entry]; }
  uint64_t call_number(Place place) const;
  // The place of the picture at `position`, which must be kept.
  Place place_of(size_t position) const;
  static size_t segment_bytes(const Segment& segment);

  size_t cap_bytes_;
  size_t end_ = 0;
  size_t size_ = 0;
  bool thinned_ = false;
  std::vector<Segment> segments_;
  IndexedImage newest_;          // the newest picture whole, the base of the next change
  std::vector<uint8_t> scratch_;  // the record being encoded
};

}  // namespace rc
