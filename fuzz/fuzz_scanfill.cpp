// polyfill's scan-line fill on any edge list: the input's first two bytes
// are EdgeCount, any 16-bit value, and every eight bytes after them an
// edge of four 16-bit coordinates (all little-endian). The count is kept
// as given, larger than the list or negative, since ScanFill must keep
// within the list by itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fills.h"
#include "screen.h"
#include "support/session_fixture.h"

namespace {

constexpr size_t kCountBytes = 2, kEdgeBytes = 8;
// An edge may be walked over 33,000 rows, from the top of the 16-bit range
// to the screen's bottom; a few hundred of them keep a run well under a second.
constexpr size_t kMaxEdges = 256;

// A little-endian 16-bit value, any of the 65,536.
int16_t int16_at(const uint8_t* at) { return static_cast<int16_t>(at[0] | at[1] << 8); }

}  // namespace

// libFuzzer's entry: one input, one fill.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // one screen for the whole process: the fill draws but never reads pixels
  static rc::test::HeadlessGraphics screen;
  if (!screen.started()) std::abort();
  if (size < kCountBytes) return 0;
  const size_t edges = std::min((size - kCountBytes) / kEdgeBytes, kMaxEdges);
  PolyEdges.clear();
  for (size_t i = 0; i < edges; ++i) {
    const uint8_t* at = data + kCountBytes + i * kEdgeBytes;
    PolyEdges.push_back(PolyEdge{int16_at(at), int16_at(at + 2), int16_at(at + 4), int16_at(at + 6)});
  }
  EdgeCount = int16_at(data);
  ScanFill(WHITE);
  return 0;
}
