#include "perspective.h"

#include "console.h"

void ProjectPoint(double x, double y, double z, int16_t& sx, int16_t& sy, int16_t centre_row) {
  // To write: where the model point (x, y, z) falls on the screen, seen in
  // central perspective. Model space: x is depth, towards the viewer; y runs
  // to the right; z runs up. The eye sits on the x axis at x = kEyeDistance,
  // looking towards negative x, and the picture plane is x = 0, where one
  // unit is one pixel. The factor k = kEyeDistance / (kEyeDistance - x)
  // enlarges what is nearer the eye; then
  //   sx, the column: y times k, rounded, plus kCentreColumn;
  //   sy, the row: centre_row minus z times k, rounded.
  // Round each product with roundint (halves away from zero) before the
  // centre is added: rounding the sum instead moves a negative half a pixel.
  // Rows grow downwards while z grows up, hence the minus. The caller gives
  // the picture's centre row (wirespin's 640 x 480 screen and solidspin's
  // 640 x 350 one share the column, not the row): use centre_row as given.
}
