/*
 * Projects by similar triangles: x = 250 gives k = 2; x must stay below kEyeDistance.
 */
#include "perspective.h"

#include "console.h"

void ProjectPoint(double x, double y, double z, int16_t& sx, int16_t& sy, int16_t centre_row) {
  const double k = kEyeDistance / (kEyeDistance - x);
  sx = roundint(y * k) + kCentreColumn;
  sy = centre_row - roundint(z * k);
}
