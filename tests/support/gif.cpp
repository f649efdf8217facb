/*
 * Lets giflib decode the whole file at once, then paints its images in order onto one running
 * canvas of resolved colours. The comparison turns palette indices into colours too, so differing
 * palettes or index orders don't matter.
 */
#include "support/gif.h"

#include <gif_lib.h>

namespace rc::test {

bool read_gif(const std::string& path, Gif* gif, std::string* error) {
  int code = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &code);
  if (!file) {
    *error = std::string("cannot open ") + path + ": " + GifErrorString(code);
    return false;
  }
  if (DGifSlurp(file) != GIF_OK) {
    *error = std::string("cannot read ") + path + ": " + GifErrorString(file->Error);
    // The message comes first, since closing frees the record holding the error code.
    DGifCloseFile(file, &code);
    return false;
  }
  gif->width = file->SWidth;
  gif->height = file->SHeight;
  std::vector<Rgb> screen(gif->width * gif->height);
  for (int i = 0; i < file->ImageCount; ++i) {
    const SavedImage& image = file->SavedImages[i];
    // An image's own colour map takes precedence over the file's shared one.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
    const GifImageDesc& area = image.ImageDesc;
    for (int y = 0; y < area.Height; ++y) {
      for (int x = 0; x < area.Width; ++x) {
        const GifColorType c = map->Colors[image.RasterBits[y * area.Width + x]];
        const int sx = area.Left + x, sy = area.Top + y;
        if (sx < gif->width && sy < gif->height) screen[sy * gif->width + sx] = Rgb{c.Red, c.Green, c.Blue};
      }
    }
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(file, i, &control);
    // Stores a copy, so later images leave this frame unchanged; without a control block the delay
    // is 0.
    gif->frames.push_back({screen, control.DelayTime});
  }
  DGifCloseFile(file, &code);
  return true;
}

bool shows(const Gif& gif, const GifFrame& frame, const IndexedImage& picture) {
  if (picture.width > gif.width || picture.height > gif.height) return false;
  // Row strides differ: with widths 640 and 320, (5, 2) is screen[1285] but pixels[645].
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (frame.screen[y * gif.width + x] != picture.palette[picture.pixels[y * picture.width + x]]) return false;
  return true;
}

}  // namespace rc::test
