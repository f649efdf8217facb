// The turn about the vertical axis and the perspective projection that
// wirespin and solidspin share.
//
// Model space has its axes fixed to the screen: x is depth, towards the
// viewer; y runs to the right; z runs up. The eye sits on the x axis at
// x = 500 looking towards negative x, and the picture plane is x = 0, where
// one model unit is one pixel.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

struct Point3 {
  double x, y, z;
};

// A pixel: column and row.
struct ScreenPoint {
  int16_t x, y;
};

// A square matrix addressed [row][column]. wirespin turns its points with
// a 3 x 3 one; solidspin's 4 x 4 one turns points and plane normals alike
// through its upper-left 3 x 3 block.
template <std::size_t N>
using SquareMatrix = std::array<std::array<double, N>, N>;
using Matrix3 = SquareMatrix<3>;
using Matrix4 = SquareMatrix<4>;

// The turn by `angle` radians about the z axis: a point in front of the
// axis moves to the right, a point right of it moves away from the viewer.
template <std::size_t N>
void SetRotation(double angle, SquareMatrix<N>& m) {
  static_assert(N >= 3, "the turn needs the three space axes");
  const double c = std::cos(angle), s = std::sin(angle);
  m = {};
  m[0][0] = c;
  m[0][1] = -s;
  m[1][0] = s;
  m[1][1] = c;
  for (std::size_t i = 2; i < N; ++i) m[i][i] = 1;
}

// r = the upper-left 3 x 3 block of m times the first three entries of the
// column a: each entry summed over the columns in order, starting from 0.
// a and r may be longer (solidspin's vectors have a fourth component);
// entries past the third take no part and are left as they were.
template <std::size_t N, std::size_t A, std::size_t R>
void MulBlock(const double (&a)[A], double (&r)[R], const SquareMatrix<N>& m) {
  static_assert(A >= 3 && R >= 3, "the block needs three components");
  for (std::size_t i = 0; i < 3; ++i) {
    r[i] = 0;
    for (std::size_t j = 0; j < 3; ++j) r[i] = r[i] + m[i][j] * a[j];
  }
}

// The eye's x: its distance from the picture plane, and so the picture's scale.
constexpr double kEyeDistance = 500;

// Where the picture's centre lies: wirespin's 640 x 480 screen and
// solidspin's 640 x 350 one share the column, not the row.
constexpr int16_t kCentreColumn = 320;

// The point seen from the eye, on the picture plane: the nearer the point,
// the larger its distance from the centre. The product is rounded before
// the centre is added, and rows grow downwards while z grows up.
void ProjectPoint(double x, double y, double z, int16_t& sx, int16_t& sy, int16_t centre_row);
