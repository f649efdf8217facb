// What a build without picture files (the browser's, which links neither
// libpng nor giflib) has in place of image.cpp and recorder.cpp. Its
// options refuse --snapshot-dir and --record, so a run never asks for a
// picture file; should anything still ask, it is told that none can be made.
#include "image.h"
#include "recorder.h"

namespace rc {

namespace {
constexpr const char* kNoPictureFiles = "picture files are not available in the browser build";
}

bool write_png(const std::string& path, const IndexedImage&, std::string* error) {
  if (error) *error = "cannot write " + path + ": " + kNoPictureFiles;
  return false;
}

struct Recorder::Encoder {};

Recorder::Recorder(const std::string& path) : path_(path), error_("cannot record to " + path + ": " + kNoPictureFiles) {}

Recorder::~Recorder() = default;

double Recorder::next_frame_at() const { return 0; }

void Recorder::shown(const IndexedImage&, double, double) {}

bool Recorder::finish(const IndexedImage&, double) { return false; }

}  // namespace rc
