// Reading back the animated GIFs that --record writes: every frame laid
// over the frames before it, as a viewer shows it, with its delay.
#pragma once
#include <string>
#include <vector>

#include "image.h"

namespace rc::test {

struct GifFrame {
  std::vector<Rgb> screen;  // the whole logical screen after this frame, row by row
  int delay = 0;            // hundredths of a second
};

struct Gif {
  int width = 0, height = 0;
  std::vector<GifFrame> frames;
};

// Decodes the file; false, with `error` saying why, when it is not a GIF.
bool read_gif(const std::string& path, Gif* gif, std::string* error);

// Whether the top-left part of a frame shows exactly the picture.
bool shows(const Gif& gif, const GifFrame& frame, const IndexedImage& picture);

}  // namespace rc::test
