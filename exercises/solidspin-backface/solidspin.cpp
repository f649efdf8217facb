// solidspin: a tetrahedron with four coloured faces in perspective, turned
// about the vertical axis by 1.5 degrees a frame until a key is pressed.
// Faces turned away from the eye are left out; the others are outlined in
// white and flood-filled with their own colours.
//
// Each face's plane is worked out once, from the unturned solid, and turned
// outwards with the help of the centroid; from then on the plane's normal
// is turned with the vertices, so a face is visible when its normal points
// against the line of sight from the eye to the face. Frames are drawn on
// the hidden one of two pages and shown only when complete. The turn and
// the projection are in perspective.h.
#include "solidspin.h"

#include "console.h"
#include "graphinit.h"
#include "screen.h"

using Int = int16_t;

Matrix4 Rotation;
uint8_t PageNo;
Solid TheSolid;

namespace {

// 1.5 degrees (pi / 120) in radians, as the course's programs store it.
constexpr double kStepAngle = 0.026179938779904433;

// Each frame stays this long.
constexpr unsigned kFrameMs = 800;

// The picture's centre row on the 640 x 350 screen.
constexpr Int kCentreRow = 175;

// The colour of every outline, and so the border of every fill; no face
// has it as its own colour.
constexpr int kOutlineColour = WHITE;

// Written at the top left of every picture; the prompt's colour tells the
// first picture from the turning ones.
constexpr char kPrompt[] = "НАЖМИТЕ ENTER";

}  // namespace

// --- the solid ---

// An apex above the triangle of vertices 1, 2 and 3, which lies at height
// 60, well off the vertical axis, so the solid swings about the axis
// rather than spinning on the spot. The faces' vertex orders follow no
// winding rule: ComputePlanes turns every plane outwards.
void InitSolid() {
  const Point3 vertices[4] = {{0, 120, 130}, {100, 180, 60}, {-100, 180, 60}, {-60, 60, 60}};
  const std::string indices[4] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 2, 3}};
  const Int colours[4] = {BROWN, LIGHTRED, MAGENTA, BLUE};
  for (int i = 0; i < 4; ++i) TheSolid.Vertices[i] = vertices[i];
  TheSolid.FaceCount = 4;
  for (int i = 0; i < 4; ++i) {
    TheSolid.Faces[i].Indices = indices[i];
    TheSolid.Faces[i].Color = colours[i];
  }
  ComputePlanes(TheSolid);
}

// --- the turn ---

// r = the turn applied to the first three components of a; r[3] is not
// computed. Points and plane normals are turned by this one product.
void MulVector(const Vector4& a, Vector4& r, const Matrix4& m) { MulBlock(a, r, m); }

// Turns one vertex in place.
void TransformPoint(double& x, double& y, double& z, const Matrix4& m) {
  const Vector4 a = {x, y, z, 1};
  Vector4 r;
  MulVector(a, r, m);
  x = r[0];
  y = r[1];
  z = r[2];
}

// Turns a plane's normal in place. D is left as it was: it is only read
// while the planes are worked out, before any turn.
void TransformPlane(Vector4& p, const Matrix4& m) {
  Vector4 r;
  MulVector(p, r, m);
  p[0] = r[0];
  p[1] = r[1];
  p[2] = r[2];
}

// Turns the stored vertices and normals themselves, so each frame turns on
// from the last; the planes are never worked out again from the vertices.
void TransformSolid(Solid& s, const Matrix4& m) {
  for (Point3& p : s.Vertices) TransformPoint(p.x, p.y, p.z, m);
  for (int i = 0; i < s.FaceCount; ++i) TransformPlane(s.Planes[i], m);
}

// --- the planes ---

// The vertex number at position k (from 0) of a face's outline.
uint8_t VertexOf(const std::string& indices, uint8_t k) { return uint8_t(indices[k]); }

// The sum of the products of the components, each added to the sum so far.
double Dot4(const Vector4& a, const Vector4& b) {
  double sum = 0;
  for (int i = 0; i < 4; ++i) sum = a[i] * b[i] + sum;
  return sum;
}

// The mean of the four vertices; its fourth component is 0.
void Centroid(const Solid& s, Vector4& c) {
  for (double& component : c) component = 0;
  for (const Point3& p : s.Vertices) {
    c[0] = c[0] + p.x;
    c[1] = c[1] + p.y;
    c[2] = c[2] + p.z;
  }
  for (int i = 0; i < 3; ++i) c[i] = c[i] / 4;
}

// The plane of each face through its first three vertices, turned so that
// the centroid, and with it the inside of the solid, lies on its negative
// side. A face whose first three vertices are in a line gets the plane
// (0, 0, 0, 0), which is never turned and never faces the eye.
void ComputePlanes(Solid& s) {
  Vector4 c;
  Centroid(s, c);
  for (int i = 0; i < s.FaceCount; ++i) {
    const std::string& indices = s.Faces[i].Indices;
    const Point3& p0 = s.Vertices[VertexOf(indices, 0)];
    const Point3& p1 = s.Vertices[VertexOf(indices, 1)];
    const Point3& p2 = s.Vertices[VertexOf(indices, 2)];
    const Point3 u = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const Point3 v = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    // the normal u x v, and D so that p0 lies on the plane
    Vector4& plane = s.Planes[i];
    plane[0] = u.y * v.z - v.y * u.z;
    plane[1] = v.x * u.z - u.x * v.z;
    plane[2] = u.x * v.y - v.x * u.y;
    plane[3] = ((-plane[0]) * p0.x - plane[1] * p0.y) - plane[2] * p0.z;
    // a centroid on the plane itself leaves the plane as it is
    if (Dot4(c, plane) > -plane[3]) {
      for (double& component : plane) component = -component;
    }
  }
}

// --- visibility ---

// The back-face test: face i is visible when its outward normal points
// against the line of sight from the eye to the face's first vertex. A
// face seen exactly edge-on counts as not visible.
bool IsVisible(const Solid& s, uint8_t i) {
  // To write: the back-face test, whether face i of s faces the eye. Take
  // the face's first vertex p0, numbered VertexOf(s.Faces[i].Indices, 0), and
  // the line of sight from the eye (on the x axis at x = kEyeDistance) to it:
  // (p0.x - kEyeDistance, p0.y, p0.z, 0). The face is visible when its
  // outward normal, the first three components of s.Planes[i], points
  // against that line: when Dot4 of the two is below 0. The sight's fourth
  // component is 0 so that the plane's D takes no part: D is not turned with
  // the solid. A face seen exactly edge-on (a product of 0) counts as not
  // visible, and so does a face whose plane is (0, 0, 0, 0).
  // ProjectSolid asks this for every face before any is drawn; a right test
  // never shows more than three faces at once.
  return false;
}

// --- projection ---

// Where every vertex falls on the screen this frame, and which faces show;
// every face is decided before any is drawn.
void ProjectSolid(Solid& s) {
  for (int i = 0; i < 4; ++i) {
    const Point3& p = s.Vertices[i];
    ProjectPoint(p.x, p.y, p.z, s.Screen[i].x, s.Screen[i].y, kCentreRow);
  }
  for (int i = 0; i < s.FaceCount; ++i) s.Faces[i].Visible = IsVisible(s, i);
}

// --- drawing ---

// Outlines each visible face in the current colour and fills it with its
// own colour from the mean of its vertices. Faces filled earlier carry
// their own colours, so a fill stops at white outlines only. A sliver of a
// face seen almost edge-on may have its seed on its own outline; it stays
// unfilled, since a fill from there would run over the rest of the page.
void FillFaces(const Solid& s) {
  for (int i = 0; i < s.FaceCount; ++i) {
    const Face& face = s.Faces[i];
    if (!face.Visible) continue;
    // 16-bit sums, as the course's programs keep them
    Int sumx = 0, sumy = 0;
    const int n = int(face.Indices.size());
    const ScreenPoint first = s.Screen[VertexOf(face.Indices, 0)];
    moveto(first.x, first.y);
    for (int k = 1; k < n; ++k) {
      const ScreenPoint p = s.Screen[VertexOf(face.Indices, k)];
      lineto(p.x, p.y);
      sumx += p.x;
      sumy += p.y;
    }
    // closing the outline counts the first vertex, so each is counted once
    lineto(first.x, first.y);
    sumx += first.x;
    sumy += first.y;
    const Int seedx = Int(roundint(double(sumx) / n)), seedy = Int(roundint(double(sumy) / n));
    setfillstyle(SOLID_FILL, face.Color);
    if (getpixel(seedx, seedy) != kOutlineColour) floodfill(seedx, seedy, kOutlineColour);
  }
}

// Projects and draws a copy of the solid on the drawing page and shows it;
// the caller's screen points and visibility stay as they were.
void DrawSolid(Solid s) {
  ProjectSolid(s);
  FillFaces(s);
  FlipPages();
}

// --- pages ---

// Shows the page just drawn and directs drawing to the other one.
void FlipPages() {
  setactivepage(PageNo);
  PageNo = 1 - PageNo;
  setvisualpage(PageNo);
}

// --- the program ---

namespace {

// Starts graphics in the two-page 640 x 350 mode of the adapter found; a
// failed start ends the program.
void StartTwoPages() {
  Int gdriver, gmode;
  detectgraph(gdriver, gmode);
  gmode = VGAMED;
  GraphInit(gdriver, gmode);
}

}  // namespace

// The unturned solid with a white prompt until Enter, then a frame every
// 800 ms until a key waits; that key is left unread.
//
// The first picture goes to page 1 while the empty page 0 is shown. Its
// FlipPages leaves page 0 as the drawing page and PageNo at 1; setting
// PageNo back to 0 makes the first frame after Enter go to page 0 again,
// so that frame is never shown and the first picture stays until the
// second frame, 3 degrees on, replaces it. From then on every frame is
// drawn on the hidden page.
void program_main() {
  InitSolid();
  SetRotation(kStepAngle, Rotation);
  StartTwoPages();
  setcolor(WHITE);
  setactivepage(1);
  outtext(kPrompt);
  DrawSolid(TheSolid);
  PageNo = 0;
  readln();
  do {
    cleardevice();
    setcolor(LIGHTCYAN);
    outtext(kPrompt);
    TransformSolid(TheSolid, Rotation);
    setcolor(WHITE);
    DrawSolid(TheSolid);
    delay(kFrameMs);
  } while (!kbhit());
  closegraph();
}
