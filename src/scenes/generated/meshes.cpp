#include "scenes/generated/meshes.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "scenes/layout.h"

namespace lb::meshgen {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2 * kPi;

Vector3 Flat(const Vector2& p, float y) { return {p.x, y, p.y}; }
float Cross2(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Outward unit normal of the edge a -> b of a counter-clockwise outline.
Vector2 EdgeNormal(const Vector2& a, const Vector2& b) {
  const Vector2 d = b - a;
  const float length = glm::length(d);
  return length > 0 ? Vector2(d.y, -d.x) / length : Vector2(0.0f);
}

struct Bounds2 {
  Vector2 min{0.0f};
  Vector2 max{0.0f};
  Vector2 Uv(const Vector2& p) const {
    const Vector2 size = glm::max(max - min, Vector2(1e-6f));
    return glm::clamp((p - min) / size, Vector2(0.0f), Vector2(1.0f));
  }
};

Bounds2 BoundsOf(const Outline& outline) {
  Bounds2 b{outline.front(), outline.front()};
  for (const Vector2& p : outline) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

// A smooth grid surface: f(u, v) gives the position and the outward normal; u and v run
// from 0 to 1 over nu and nv cells. Collapsed cells (at poles) are skipped by AddTriangle.
using SurfaceFn = std::function<void(float u, float v, Vector3& position, Vector3& normal)>;

Mesh Parametric(int nu, int nv, const SurfaceFn& f) {
  Mesh mesh;
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(nu);
      const float v = static_cast<float>(j) / static_cast<float>(nv);
      Vector3 p, n;
      f(u, v, p, n);
      AddVertex(mesh, p, n, {u, v});
    }
  const auto at = [nu](int i, int j) { return static_cast<std::uint32_t>(j * (nu + 1) + i); };
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      AddTriangle(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1));
      AddTriangle(mesh, at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return mesh;
}

// The same surface seen from the other side, added so a thin open shell shows both faces.
void AddBackFaces(Mesh& mesh) {
  Mesh back = mesh;
  for (Vector3& n : back.normals) n = -n;
  for (size_t t = 0; t + 2 < back.indices.size(); t += 3) std::swap(back.indices[t + 1], back.indices[t + 2]);
  Append(mesh, back);
}

// Walls along an outline from bottom to top, facing out of it (or into it, for the hole
// of a ring). Sharp turns get split normals. With uvBounds the walls take the bounding-box
// mapping of their (x, z) instead of running around the perimeter.
void AddWalls(Mesh& mesh, const Outline& outline, float bottom, float top, float creaseDegrees, bool facingOut,
              const Bounds2* uvBounds = nullptr) {
  const size_t n = outline.size();
  const float sign = facingOut ? 1.0f : -1.0f;
  const float creaseCos = std::cos(creaseDegrees * kDeg2Rad);
  std::vector<float> along(n + 1, 0.0f);
  for (size_t i = 0; i < n; ++i) along[i + 1] = along[i] + glm::length(outline[(i + 1) % n] - outline[i]);
  const float perimeter = std::max(along[n], 1e-6f);

  // For each point: the column that ends the edge before it and the one that starts the
  // edge after it (the same column where the wall is smooth).
  std::vector<std::uint32_t> endColumn(n), startColumn(n);
  const auto addColumn = [&](const Vector2& p, const Vector2& normal2, float u) {
    const Vector3 normal = Flat(normal2 * sign, 0);
    const Vector2 uvBottom = uvBounds ? uvBounds->Uv(p) : Vector2(u, 0);
    const Vector2 uvTop = uvBounds ? uvBounds->Uv(p) : Vector2(u, 1);
    const std::uint32_t first = AddVertex(mesh, Flat(p, bottom), normal, uvBottom);
    AddVertex(mesh, Flat(p, top), normal, uvTop);
    return first;
  };
  for (size_t i = 0; i < n; ++i) {
    const Vector2& p = outline[i];
    const Vector2 before = EdgeNormal(outline[(i + n - 1) % n], p);
    const Vector2 after = EdgeNormal(p, outline[(i + 1) % n]);
    const float u = along[i] / perimeter;
    if (glm::dot(before, after) < creaseCos || glm::length(before + after) < 1e-4f) {
      endColumn[i] = addColumn(p, before, u);
      startColumn[i] = addColumn(p, after, u);
    } else {
      startColumn[i] = endColumn[i] = addColumn(p, glm::normalize(before + after), u);
    }
  }
  // The seam: the last edge ends on a copy of the first point's column at u = 1.
  {
    const Vector2& p = outline[0];
    const Vector2 before = EdgeNormal(outline[n - 1], p);
    const Vector2 after = EdgeNormal(p, outline[1 % n]);
    const bool split = glm::dot(before, after) < creaseCos || glm::length(before + after) < 1e-4f;
    endColumn[0] = addColumn(p, split ? before : glm::normalize(before + after), 1.0f);
  }
  for (size_t i = 0; i < n; ++i) {
    const std::uint32_t a = startColumn[i];
    const std::uint32_t b = endColumn[(i + 1) % n];
    AddTriangle(mesh, a, b, b + 1);
    AddTriangle(mesh, a, b + 1, a + 1);
  }
}

// Points of a circle of the given radius around c, counter-clockwise, starting at angle a0.
Outline CircleOutline(int count, float radius = 1, Vector2 c = Vector2(0.0f), float a0 = 0) {
  Outline out;
  for (int i = 0; i < count; ++i) {
    const float a = a0 + kTwoPi * static_cast<float>(i) / static_cast<float>(count);
    out.push_back(c + radius * Vector2(std::cos(a), std::sin(a)));
  }
  return out;
}

// A polygon through the corners with each edge cut into the given number of pieces, so
// that an inset copy pairs with it point to point and caps and walls stay even.
Outline SubdividedPolygon(const std::vector<Vector2>& corners, int pieces) {
  Outline out;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vector2 a = corners[i], b = corners[(i + 1) % corners.size()];
    for (int k = 0; k < pieces; ++k) out.push_back(a + (b - a) * (static_cast<float>(k) / static_cast<float>(pieces)));
  }
  return out;
}

std::vector<Vector2> StarCorners(int points, float outer, float inner) {
  std::vector<Vector2> corners;
  for (int i = 0; i < points * 2; ++i) {
    const float a = kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(points);
    corners.push_back((i % 2 == 0 ? outer : inner) * Vector2(std::cos(a), std::sin(a)));
  }
  return corners;
}

// Two round lobes on straight sides meeting in a right-angled tip at the origin: each
// lobe is a half circle of radius sqrt(2)/4 round (+-0.25, 0.75), touching the sides at
// (+-0.5, 0.5) and the other lobe in the dip at (0, 1). The pictures draw the same heart.
Outline HeartOutline(int arcPoints) {
  Outline out;
  const float r = std::sqrt(2.0f) / 4;
  constexpr int kSide = 6;
  for (int i = 0; i < kSide; ++i) out.push_back(Vector2(0.5f, 0.5f) * (static_cast<float>(i) / kSide));
  for (int i = 0; i < arcPoints; ++i) {
    const float a = (-45.0f + 180.0f * static_cast<float>(i) / static_cast<float>(arcPoints)) * kDeg2Rad;
    out.push_back(Vector2(0.25f, 0.75f) + r * Vector2(std::cos(a), std::sin(a)));
  }
  for (int i = 0; i < arcPoints; ++i) {
    const float a = (45.0f + 180.0f * static_cast<float>(i) / static_cast<float>(arcPoints)) * kDeg2Rad;
    out.push_back(Vector2(-0.25f, 0.75f) + r * Vector2(std::cos(a), std::sin(a)));
  }
  for (int i = 0; i < kSide; ++i) out.push_back(Vector2(-0.5f, 0.5f) * (1 - static_cast<float>(i) / kSide));
  return out;
}

// A round body of radius 0.5 at the origin drawn out into a point at (0, 0.85) by two
// straight sides tangent to it (the pictures draw the same drop, its point barely
// rounded). The sides stay straight up to the point so an inset copy mitres cleanly.
Outline DropOutline(int arcPoints) {
  const float r = 0.5f, tipY = 0.85f;
  const Vector2 tip(0, tipY);
  const float ty = r * r / tipY, tx = std::sqrt(r * r - ty * ty);
  const float from = std::atan2(ty, -tx), to = std::atan2(ty, tx) + kTwoPi;
  Outline out = {tip, (tip + Vector2(-tx, ty)) * 0.5f};
  for (int i = 0; i <= arcPoints; ++i) {
    const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(arcPoints);
    out.push_back(r * Vector2(std::cos(a), std::sin(a)));
  }
  out.push_back((tip + Vector2(tx, ty)) * 0.5f);
  return out;
}

Outline RoundedSquareOutline(float half, float radius, int arcPoints, int edgePieces) {
  Outline out;
  const Vector2 centres[4] = {{half - radius, half - radius}, {-(half - radius), half - radius},
                              {-(half - radius), -(half - radius)}, {half - radius, -(half - radius)}};
  for (int corner = 0; corner < 4; ++corner) {
    const float a0 = kPi / 2 * static_cast<float>(corner);
    for (int k = 0; k <= arcPoints; ++k) {
      const float a = a0 + kPi / 2 * static_cast<float>(k) / static_cast<float>(arcPoints);
      out.push_back(centres[corner] + radius * Vector2(std::cos(a), std::sin(a)));
    }
    // The straight edge to the next corner, without its end points.
    const Vector2 from = out.back();
    const float a1 = a0 + kPi / 2;
    const Vector2 to = centres[(corner + 1) % 4] + radius * Vector2(std::cos(a1), std::sin(a1));
    for (int k = 1; k < edgePieces; ++k) out.push_back(from + (to - from) * (static_cast<float>(k) / edgePieces));
  }
  return out;
}

// --- Decoration outlines (about one unit across) ---

Outline FlowerOutline() {
  Outline out;
  for (int i = 0; i < 90; ++i) {
    const float a = kTwoPi * static_cast<float>(i) / 90.0f + kPi / 2;
    out.push_back((0.36f + 0.14f * std::cos(5 * (a - kPi / 2))) * Vector2(std::cos(a), std::sin(a)));
  }
  return out;
}

Outline ShellOutline() {
  // A scallop: a ridged fan opening upwards from a hinge with two small ears.
  Outline out;
  const Vector2 hinge(0, -0.42f);
  for (int i = 0; i <= 60; ++i) {  // the ridged rim, left to right over the top
    const float f = static_cast<float>(i) / 60.0f;
    const float a = (-60.0f + 120.0f * f) * kDeg2Rad;
    const float r = 0.86f + 0.03f * std::cos(f * kTwoPi * 4.5f);
    out.push_back(hinge + r * Vector2(std::sin(a), std::cos(a)));
  }
  // Down the right side to the ears and the hinge, and back up the left.
  out.push_back({0.2f, -0.36f});
  out.push_back({0.18f, -0.5f});
  out.push_back({-0.18f, -0.5f});
  out.push_back({-0.2f, -0.36f});
  MakeCounterClockwise(out);
  return out;
}

Outline LeafOutline() {
  // Two circular arcs meeting in points at the top and the bottom.
  Outline out;
  const float r = 0.62f, cx = 0.36f;
  const float half = std::asin(0.5f / r);
  for (int i = 0; i < 24; ++i) {  // right side, bottom to top
    const float a = -half + 2 * half * static_cast<float>(i) / 24.0f;
    out.push_back({-cx + r * std::cos(a), r * std::sin(a)});
  }
  for (int i = 0; i < 24; ++i) {  // left side, top to bottom
    const float a = kPi - half + 2 * half * static_cast<float>(i) / 24.0f;
    out.push_back({cx + r * std::cos(a), r * std::sin(a)});
  }
  MakeCounterClockwise(out);
  return out;
}

Outline MoonOutline() {
  // The outer circle minus an inner one shifted right: a crescent opening to the right.
  const float r1 = 0.5f, r2 = 0.42f, d = 0.22f;
  const float x = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
  const float y = std::sqrt(r1 * r1 - x * x);
  const float outerFrom = std::atan2(y, x), outerTo = kTwoPi - outerFrom;
  const float innerFrom = std::atan2(-y, x - d) + kTwoPi, innerTo = std::atan2(y, x - d);
  Outline out;
  for (int i = 0; i <= 40; ++i) {
    const float a = outerFrom + (outerTo - outerFrom) * static_cast<float>(i) / 40.0f;
    out.push_back(r1 * Vector2(std::cos(a), std::sin(a)));
  }
  for (int i = 1; i < 30; ++i) {
    const float a = innerFrom + (innerTo - innerFrom) * static_cast<float>(i) / 30.0f;
    out.push_back(Vector2(d, 0) + r2 * Vector2(std::cos(a), std::sin(a)));
  }
  MakeCounterClockwise(out);
  return out;
}

Outline EllipseOutline(int count, Vector2 radii) {
  Outline out = CircleOutline(count);
  for (Vector2& p : out) p *= radii;
  return out;
}

// The highest point where the outline crosses x = 0 (the top of a pendant, where its
// loop goes).
float TopAtCentre(const Outline& outline) {
  float best = -1e9f;
  for (size_t i = 0; i < outline.size(); ++i) {
    const Vector2 a = outline[i], b = outline[(i + 1) % outline.size()];
    if ((a.x <= 0 && b.x >= 0) || (a.x >= 0 && b.x <= 0)) {
      const float t = b.x != a.x ? -a.x / (b.x - a.x) : 0;
      best = std::max(best, a.y + (b.y - a.y) * t);
    }
  }
  return best;
}

Matrix4 Translate(const Vector3& v) { return glm::translate(Matrix4(1.0f), v); }
Matrix4 RotateDeg(float deg, const Vector3& axis) { return glm::rotate(Matrix4(1.0f), deg * kDeg2Rad, axis); }

// A round tube along a circular arc in the x-y plane (centre at origin, from angle a0 to
// a1), its ends rounded off: used for the customer's smile and the holder's hook.
Mesh ArcTube(float radius, float tube, float a0, float a1, int segments = 16, int sides = 8) {
  return Parametric(segments, sides, [=](float u, float v, Vector3& p, Vector3& n) {
    const float a = a0 + (a1 - a0) * u;
    // The tube narrows to a point at both ends so the ends are closed.
    const float end = std::min(u, 1 - u) * static_cast<float>(segments);
    const float taper = end >= 1 ? 1.0f : std::sqrt(std::max(0.0f, end * (2 - end)));
    const Vector3 centre(radius * std::cos(a), radius * std::sin(a), 0);
    const Vector3 outward(std::cos(a), std::sin(a), 0);
    const float b = kTwoPi * v;
    n = std::cos(b) * outward + std::sin(b) * Vector3(0, 0, 1);
    p = centre + n * (tube * taper);
  });
}

// The resin slab inside a frame: top and bottom faces and walls, all with the bounding-box
// mapping, so every point of it paints at the texel above it.
Mesh ResinSlab(const Outline& outline, float height) {
  Mesh mesh = Cap(outline, height, true);
  Append(mesh, Cap(outline, 0, false));
  const Bounds2 bounds = BoundsOf(outline);
  AddWalls(mesh, outline, 0, height, 35, true, &bounds);
  return mesh;
}

Mesh FrameMesh(const Outline& outer) {
  const Outline inner = InsetOutline(outer, layout::kFrameRimWidth);
  Mesh mesh = ExtrudeRing(outer, inner, 0, layout::kFrameHeight);
  // The loop a chain goes through, upright on the frame's top edge.
  const float top = TopAtCentre(outer);
  Append(mesh, Torus(0.032f, 0.009f, 20, 8),
         Translate({0, layout::kFrameHeight / 2, top + 0.032f - 0.0045f}) * RotateDeg(90, {0, 0, 1}));
  return mesh;
}

Mesh DecorationMesh(std::string_view kind) {
  if (kind == "Flower") return ExtrudeDome(FlowerOutline(), {0, 0}, 0.06f, 0.16f);
  if (kind == "Star") {
    Outline star = SubdividedPolygon(StarCorners(5, 0.5f, 0.24f), 2);
    return ExtrudeDome(star, {0, 0}, 0.06f, 0.22f);
  }
  if (kind == "Shell") return ExtrudeDome(ShellOutline(), {0, -0.3f}, 0.05f, 0.2f);
  if (kind == "Heart") {
    Outline heart = HeartOutline(24);
    FitOutline(heart, 1.0f);
    return ExtrudeDome(heart, {0, 0.05f}, 0.06f, 0.2f);
  }
  if (kind == "Pearl") return Ellipsoid(Vector3(0.4f), 24, 16, {0, 0.4f, 0});
  if (kind == "Butterfly") {
    Mesh mesh;
    const Mesh upper = Extrude(EllipseOutline(32, {0.24f, 0.17f}), 0, 0.04f);
    const Mesh lower = Extrude(EllipseOutline(32, {0.17f, 0.12f}), 0, 0.04f);
    for (float side : {-1.0f, 1.0f}) {
      Append(mesh, upper, Translate({side * 0.24f, 0.02f, 0.12f}) * RotateDeg(side * 25, {0, 1, 0}));
      Append(mesh, lower, Translate({side * 0.18f, 0.02f, -0.16f}) * RotateDeg(side * -30, {0, 1, 0}));
    }
    return mesh;
  }
  if (kind == "Leaf") return ExtrudeDome(LeafOutline(), {0, 0}, 0.04f, 0.12f);
  if (kind == "Moon") return Extrude(MoonOutline(), 0, 0.14f, 40);
  assert(false && "a decoration kind without a mesh");
  return {};
}

// The part of a decoration drawn in its second colour, or an empty mesh.
Mesh DecorationDetail(std::string_view kind) {
  if (kind == "Flower") return Ellipsoid({0.15f, 0.07f, 0.15f}, 20, 10, {0, 0.16f, 0});
  if (kind == "Butterfly") {
    Mesh body = Ellipsoid({0.055f, 0.06f, 0.38f}, 16, 10, {0, 0.05f, 0});
    for (float side : {-1.0f, 1.0f})
      Append(body, Cylinder(0.008f, 0.008f, 0.2f, 8),
             Translate({side * 0.02f, 0.06f, 0.32f}) * RotateDeg(side * -25, {0, 1, 0}) * RotateDeg(70, {1, 0, 0}));
    return body;
  }
  if (kind == "Leaf") return Box({0.03f, 0.03f, 0.8f}, {0, 0.12f, 0});
  return {};
}

Mesh WorkbenchMesh() {
  const Vector3 lo = layout::kBenchMin, hi = layout::kBenchMax;
  const float thickness = layout::kBenchTopThickness;
  Mesh mesh = Box({hi.x - lo.x, thickness, hi.z - lo.z}, {(lo.x + hi.x) / 2, hi.y - thickness / 2, (lo.z + hi.z) / 2});
  const float leg = layout::kBenchLegSize, inset = 0.12f;
  const float legHeight = hi.y - thickness;
  for (float x : {lo.x + inset, hi.x - inset})
    for (float z : {lo.z + inset, hi.z - inset}) Append(mesh, Box({leg, legHeight, leg}, {x, legHeight / 2, z}));
  // A rail between the legs at the back and the sides keeps it from looking like a plank
  // on sticks.
  const float railY = 0.25f, rail = 0.05f;
  Append(mesh, Box({hi.x - lo.x - 2 * inset, rail, rail}, {(lo.x + hi.x) / 2, railY, hi.z - inset}));
  for (float x : {lo.x + inset, hi.x - inset})
    Append(mesh, Box({rail, rail, hi.z - lo.z - 2 * inset}, {x, railY, (lo.z + hi.z) / 2}));
  return mesh;
}

// The sheet lies on the bench with its underside in the bench's top. Drawn see-through and
// from both sides, that underside would fight the bench for depth wherever the two meet
// (bands across the sheet that jump as the camera moves), so the sheet has none: a top and
// four edges.
Mesh PlasticSheetMesh() {
  Mesh box = Box(layout::kSheetSize, {0, layout::kSheetSize.y / 2, 0});
  Mesh sheet;
  sheet.positions = box.positions;
  sheet.normals = box.normals;
  sheet.uvs = box.uvs;
  for (size_t i = 0; i + 2 < box.indices.size(); i += 3) {
    const bool facesDown = box.normals[box.indices[i]].y < -0.5f;
    if (!facesDown) AddTriangle(sheet, box.indices[i], box.indices[i + 1], box.indices[i + 2]);
  }
  return sheet;
}

Mesh BoxOfDecorationsMesh() {
  const float w = layout::kBoxCellWidth * layout::kBoxColumns;
  const float d = layout::kBoxCellDepth * layout::kBoxRows;
  const float wall = 0.025f, h = layout::kBoxWallHeight, floor = 0.03f;
  Mesh mesh = Box({w + wall, floor, d + wall}, {0, floor / 2, 0});
  for (float z : {-d / 2, d / 2}) Append(mesh, Box({w + wall, h, wall}, {0, h / 2, z}));
  for (float x : {-w / 2, w / 2}) Append(mesh, Box({wall, h, d + wall}, {x, h / 2, 0}));
  for (int c = 1; c < layout::kBoxColumns; ++c)
    Append(mesh, Box({wall * 0.7f, h * 0.8f, d}, {-w / 2 + layout::kBoxCellWidth * c, h * 0.4f, 0}));
  for (int r = 1; r < layout::kBoxRows; ++r)
    Append(mesh, Box({w, h * 0.8f, wall * 0.7f}, {0, h * 0.4f, -d / 2 + layout::kBoxCellDepth * r}));
  return mesh;
}

Mesh NecklaceHolderMesh() {
  const float hook = layout::kHolderHookHeight;
  const float postTop = hook + 0.07f, postZ = 0.1f;
  Mesh mesh = Cylinder(0.17f, 0.15f, 0.04f, 32);
  Append(mesh, Cylinder(0.05f, 0.022f, 0.1f, 16), Translate({0, 0.04f, postZ}));
  Append(mesh, Cylinder(0.022f, 0.022f, postTop - 0.1f, 16), Translate({0, 0.1f, postZ}));
  Append(mesh, Ellipsoid(Vector3(0.03f), 12, 8, {0, postTop, postZ}));
  // The arm reaches forward over the attach point and ends in a small open hook.
  Append(mesh, Cylinder(0.016f, 0.016f, postZ, 12), Translate({0, postTop, postZ}) * RotateDeg(-90, {1, 0, 0}));
  Append(mesh, ArcTube(0.035f, 0.009f, kPi * 0.5f, kPi * 1.8f, 16, 8),
         Translate({0, postTop - 0.035f, 0}) * RotateDeg(90, {0, 1, 0}));
  return mesh;
}

Mesh CupMesh() {
  return Lathe({{0, 0, true},
                {0.07f, 0, true},
                {0.08f, 0.1f, true},
                {0.072f, 0.1f, true},
                {0.063f, 0.02f, true},
                {0, 0.02f, true}},
               24);
}

Mesh ResinBottleMesh() {
  // Upside down, as the tool pours: the nozzle's tip at the origin, the bottle above it.
  return Lathe({{0, 0.1f, true},
                {0.07f, 0.1f, true},
                {0.078f, 0.13f},
                {0.08f, 0.2f},
                {0.078f, 0.34f},
                {0.06f, 0.4f},
                {0, 0.41f, true}},
               24);
}

Mesh ResinNozzleMesh() {
  return Lathe({{0, 0, true}, {0.007f, 0, true}, {0.02f, 0.07f, true}, {0.045f, 0.075f, true},
                {0.05f, 0.105f, true}, {0, 0.105f, true}},
               20);
}

Mesh TongJaw(float side) {
  // The jaw lies along +z from its hinge (z = 0) to the tip (z = 0.5), on its side of x.
  Outline strip = {{side * 0.006f, 0}, {side * 0.022f, 0}, {side * 0.05f, 0.46f}, {side * 0.042f, 0.5f},
                   {side * 0.03f, 0.46f}};
  MakeCounterClockwise(strip);
  Mesh jaw = Extrude(strip, -0.012f, 0.012f, 20);
  if (side < 0) Append(jaw, Ellipsoid(Vector3(0.028f), 12, 8, {0, 0, 0}));
  return jaw;
}

Mesh GlitterCanMesh() {
  return Lathe({{0, 0, true}, {0.07f, 0, true}, {0.07f, 0.2f, true}, {0.064f, 0.2f, true}, {0, 0.2f, true}}, 24);
}

Mesh GlitterLidMesh() {
  return Lathe({{0, 0.195f, true}, {0.074f, 0.195f, true}, {0.074f, 0.23f}, {0.05f, 0.255f}, {0, 0.262f, true}}, 24);
}

Mesh ScannerMesh() {
  // The lamp's head, with the light panel underneath at the origin, and a grip on top.
  Mesh mesh = Box({0.3f, 0.07f, 0.14f}, {0, 0.045f, 0});
  for (float x : {-0.1f, 0.1f}) Append(mesh, Box({0.025f, 0.06f, 0.03f}, {x, 0.11f, 0}));
  Append(mesh, Cylinder(0.022f, 0.022f, 0.26f, 16), Translate({-0.13f, 0.15f, 0}) * RotateDeg(-90, {0, 0, 1}));
  return mesh;
}

// Where a point of the face lies on the head's surface, a hair proud of it.
Vector3 OnFace(float x, float y, float proud) {
  const float r = layout::kHeadRadius;
  return {x, y, std::sqrt(std::max(0.0f, r * r - x * x - y * y)) + proud};
}

Mesh CustomerBodyMesh() {
  // A blouse over a skirt: the skirt flares to the hem, the waist is narrow, and the chest
  // widens to round shoulders before the neckline, so the figure reads as a person over the
  // workbench. Flattened front to back, as a body is: from the front the shoulders are its
  // widest line.
  Mesh mesh = Lathe({{0, 0, true},
                     {0.3f, 0, true},
                     {0.28f, 0.35f},
                     {0.22f, 0.7f},
                     {0.19f, 0.86f},
                     {0.23f, 1.0f},
                     {0.28f, 1.12f},
                     {0.31f, 1.2f},
                     {0.28f, 1.28f},
                     {0.17f, 1.33f},
                     {0.07f, 1.35f},
                     {0, 1.35f, true}},
                    28);
  constexpr float kDepth = 0.72f;
  for (Vector3& p : mesh.positions) p.z *= kDepth;
  for (Vector3& n : mesh.normals) n = glm::normalize(Vector3(n.x, n.y, n.z / kDepth));
  return mesh;
}

Mesh CustomerNeckMesh() { return Cylinder(0.07f, 0.065f, 0.16f, 16); }

Mesh CustomerArmMesh() {
  // The sleeve puffs at the shoulder, which squares the figure's outline.
  Mesh arm = Ellipsoid({0.065f, 0.28f, 0.075f}, 12, 10, {0, -0.25f, 0});
  Append(arm, Ellipsoid({0.1f, 0.11f, 0.1f}, 16, 10, {0, -0.06f, 0}));
  return arm;
}

// Eyes large enough to read on a phone: dark, a little taller than wide.
Mesh CustomerEyesMesh() {
  Mesh mesh;
  for (float side : {-1.0f, 1.0f})
    Append(mesh, Ellipsoid({0.034f, 0.046f, 0.02f}, 14, 10, OnFace(side * 0.085f, 0.03f, -0.008f)));
  return mesh;
}

// A catch-light in each eye, up and to one side, that makes the eyes look alive.
Mesh CustomerEyeShineMesh() {
  Mesh mesh;
  for (float side : {-1.0f, 1.0f})
    Append(mesh, Ellipsoid(Vector3(0.012f), 10, 6, OnFace(side * 0.085f + 0.012f, 0.048f, 0.01f)));
  return mesh;
}

Mesh CustomerCheeksMesh() {
  Mesh mesh;
  for (float side : {-1.0f, 1.0f})
    Append(mesh, Ellipsoid({0.04f, 0.024f, 0.02f}, 12, 8, OnFace(side * 0.135f, -0.04f, -0.012f)));
  return mesh;
}

Mesh CustomerBrowsMesh() {
  Mesh mesh;
  for (float side : {-1.0f, 1.0f})
    Append(mesh, ArcTube(0.045f, 0.008f, kPi * 0.3f, kPi * 0.7f, 10, 6),
           Translate(OnFace(side * 0.088f, 0.07f, 0.0f)) * RotateDeg(-side * 8, {0, 0, 1}));
  return mesh;
}

Mesh CustomerSmileMesh() {
  Mesh smile;
  Append(smile, ArcTube(0.065f, 0.012f, kPi * 1.18f, kPi * 1.82f, 16, 6),
         Translate({0, -0.03f, layout::kHeadRadius * 0.94f}));
  return smile;
}

// A hair cap: the part of a sphere slightly larger than the head above a hairline that is
// low at the back and high over the face, shown from both sides.
Mesh HairCap(float frontLatitude, float backLatitude, float volume) {
  const float r = layout::kHeadRadius * volume;
  Mesh cap = Parametric(32, 12, [=](float u, float v, Vector3& p, Vector3& n) {
    const float lon = kTwoPi * u;
    const float facing = (1 + std::cos(lon)) / 2;  // 1 over the face (+z), 0 at the back
    const float line = Lerp(backLatitude, frontLatitude, facing * facing) * kDeg2Rad;
    const float lat = line + (kPi / 2 - line) * v;
    n = Vector3(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
    p = n * r + Vector3(0, 0.01f, -0.01f);
  });
  AddBackFaces(cap);
  return cap;
}

Mesh HairMesh(std::string_view style) {
  if (style == "Bun") {
    Mesh mesh = HairCap(40, -25, 1.07f);
    Append(mesh, Ellipsoid(Vector3(0.1f), 16, 10, {0, 0.2f, -0.12f}));
    return mesh;
  }
  if (style == "Short") {
    Mesh mesh = HairCap(45, -15, 1.06f);
    Append(mesh, Ellipsoid({0.12f, 0.06f, 0.08f}, 16, 8, {0.03f, 0.2f, 0.1f}));
    return mesh;
  }
  if (style == "Long") {
    Mesh mesh = HairCap(38, -50, 1.08f);
    // Hair falling behind the shoulders: a curved sheet round the back of the head.
    Mesh fall = Parametric(20, 6, [](float u, float v, Vector3& p, Vector3& n) {
      const float lon = (100 + 160 * u) * kDeg2Rad;
      const float radius = layout::kHeadRadius * (1.08f + 0.2f * v);
      n = Vector3(std::sin(lon), 0, std::cos(lon));
      p = n * radius + Vector3(0, -0.05f - 0.4f * v, -0.01f);
    });
    AddBackFaces(fall);
    Append(mesh, fall);
    return mesh;
  }
  assert(false && "a hair style without a mesh");
  return {};
}

}  // namespace

// --- Outlines -----------------------------------------------------------------------------

float SignedArea(const Outline& outline) {
  float twice = 0;
  for (size_t i = 0; i < outline.size(); ++i) twice += Cross2(outline[i], outline[(i + 1) % outline.size()]);
  return twice / 2;
}

void MakeCounterClockwise(Outline& outline) {
  if (SignedArea(outline) < 0) std::reverse(outline.begin(), outline.end());
}

Outline InsetOutline(const Outline& outline, float distance) {
  const size_t n = outline.size();
  Outline out(n);
  for (size_t i = 0; i < n; ++i) {
    const Vector2 before = -EdgeNormal(outline[(i + n - 1) % n], outline[i]);  // inward
    const Vector2 after = -EdgeNormal(outline[i], outline[(i + 1) % n]);
    // The mitre: the point at the given distance from both edges, capped so a sharp tip
    // does not shoot across the shape.
    const float denominator = 1 + glm::dot(before, after);
    Vector2 offset = denominator > 1e-3f ? (before + after) / denominator : before;
    const float length = glm::length(offset);
    if (length > 2.5f) offset *= 2.5f / length;
    out[i] = outline[i] + offset * distance;
  }
  return out;
}

void FitOutline(Outline& outline, float size) {
  const Bounds2 b = BoundsOf(outline);
  const Vector2 extent = b.max - b.min;
  const float scale = size / std::max(extent.x, extent.y);
  const Vector2 centre = (b.min + b.max) * 0.5f;
  for (Vector2& p : outline) p = (p - centre) * scale;
}

bool OutlineContains(const Outline& outline, const Vector2& point) {
  bool inside = false;
  for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const Vector2 a = outline[i], b = outline[j];
    if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

bool OutlineSelfIntersects(const Outline& outline) {
  const size_t n = outline.size();
  const auto crosses = [](Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
    const float d1 = Cross2(b - a, c - a), d2 = Cross2(b - a, d - a);
    const float d3 = Cross2(d - c, a - c), d4 = Cross2(d - c, b - c);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
  };
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
      if (crosses(outline[i], outline[(i + 1) % n], outline[j], outline[(j + 1) % n])) return true;
    }
  return false;
}

Outline FrameOutline(std::string_view shape, float size) {
  Outline outline;
  if (shape == "Circle") {
    outline = CircleOutline(72);
  } else if (shape == "Heart") {
    outline = HeartOutline(36);
  } else if (shape == "Star") {
    // Straight sides stay whole up to the sharp tips: a point close to a tip would be pushed
    // past the tip's mitre when inset and fold the ring over.
    outline = StarCorners(5, 1, 0.5f);
  } else if (shape == "Drop") {
    outline = DropOutline(56);
  } else if (shape == "Hexagon") {
    outline = SubdividedPolygon(CircleOutline(6), 4);
  } else if (shape == "Square") {
    outline = RoundedSquareOutline(1, 0.25f, 6, 4);
  } else {
    return {};
  }
  FitOutline(outline, size);
  return outline;
}

// --- Builders -------------------------------------------------------------------------

std::uint32_t AddVertex(Mesh& mesh, const Vector3& position, const Vector3& normal, const Vector2& uv) {
  const float length = glm::length(normal);
  mesh.positions.push_back(position);
  mesh.normals.push_back(length > 0 ? normal / length : Vector3(0, 1, 0));
  mesh.uvs.push_back(uv);
  return static_cast<std::uint32_t>(mesh.positions.size() - 1);
}

void AddTriangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const Vector3& pa = mesh.positions[a];
  const Vector3 face = glm::cross(mesh.positions[c] - pa, mesh.positions[b] - pa);  // outward when (a, b, c) is front
  if (glm::length(face) < 1e-12f) return;  // collapsed (a pole of a surface of revolution)
  const Vector3 facing = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
  if (glm::dot(face, facing) < 0) std::swap(b, c);
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

void Append(Mesh& to, const Mesh& from, const Matrix4& transform) {
  const auto base = static_cast<std::uint32_t>(to.positions.size());
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
  for (size_t i = 0; i < from.positions.size(); ++i) {
    to.positions.push_back(Vector3(transform * Vector4(from.positions[i], 1)));
    to.normals.push_back(glm::normalize(normalMatrix * from.normals[i]));
    to.uvs.push_back(from.uvs[i]);
  }
  const bool mirrored = glm::determinant(glm::mat3(transform)) < 0;
  for (size_t t = 0; t + 2 < from.indices.size(); t += 3) {
    to.indices.push_back(base + from.indices[t]);
    to.indices.push_back(base + from.indices[t + (mirrored ? 2 : 1)]);
    to.indices.push_back(base + from.indices[t + (mirrored ? 1 : 2)]);
  }
}

Mesh Box(const Vector3& size, const Vector3& center) {
  Mesh mesh;
  const Vector3 h = size * 0.5f;
  const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      const Vector3 n = axes[axis] * sign;
      const Vector3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
      const Vector3 c = center + n * h[axis];
      const float hu = h[(axis + 1) % 3], hv = h[(axis + 2) % 3];
      const std::uint32_t first = AddVertex(mesh, c - u * hu - v * hv, n, {0, 0});
      AddVertex(mesh, c + u * hu - v * hv, n, {1, 0});
      AddVertex(mesh, c + u * hu + v * hv, n, {1, 1});
      AddVertex(mesh, c - u * hu + v * hv, n, {0, 1});
      AddTriangle(mesh, first, first + 1, first + 2);
      AddTriangle(mesh, first, first + 2, first + 3);
    }
  return mesh;
}

Mesh Ellipsoid(const Vector3& radii, int slices, int stacks, const Vector3& center) {
  return Parametric(slices, stacks, [radii, center](float u, float v, Vector3& p, Vector3& n) {
    const float lon = kTwoPi * u, lat = -kPi / 2 + kPi * v;
    const Vector3 unit(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
    p = center + unit * radii;
    n = unit / radii;  // the ellipsoid's gradient, normalised by AddVertex
  });
}

Mesh Cylinder(float bottomRadius, float topRadius, float height, int slices) {
  return Lathe({{0, 0, true}, {bottomRadius, 0, true}, {topRadius, height, true}, {0, height, true}}, slices);
}

Mesh Lathe(const Profile& profile, int slices) {
  struct Ring {
    float r, y, v;
    Vector2 normal;  // (radial, up)
  };
  const size_t n = profile.size();
  std::vector<float> along(n, 0.0f);
  for (size_t i = 1; i < n; ++i)
    along[i] = along[i - 1] + glm::length(Vector2(profile[i].r - profile[i - 1].r, profile[i].y - profile[i - 1].y));
  const float total = std::max(along.back(), 1e-6f);
  // The normal of the segment from point i to i + 1, pointing away from the axis side the
  // profile is walked with (bottom to top with the solid on the left).
  const auto segmentNormal = [&](size_t i) {
    const Vector2 d(profile[i + 1].r - profile[i].r, profile[i + 1].y - profile[i].y);
    const float length = glm::length(d);
    return length > 0 ? Vector2(d.y, -d.x) / length : Vector2(0, 1);
  };
  std::vector<Ring> rings;
  for (size_t i = 0; i < n; ++i) {
    const ProfilePoint& p = profile[i];
    const bool hasBefore = i > 0, hasAfter = i + 1 < n;
    const Vector2 before = hasBefore ? segmentNormal(i - 1) : segmentNormal(i);
    const Vector2 after = hasAfter ? segmentNormal(i) : segmentNormal(i - 1);
    const float v = along[i] / total;
    if (p.r < 1e-6f) {  // a pole faces straight along the axis
      const Vector2 side = hasAfter ? after : before;
      rings.push_back({0, p.y, v, Vector2(0, side.y >= 0 ? 1.0f : -1.0f)});
    } else if (p.crease && hasBefore && hasAfter) {
      rings.push_back({p.r, p.y, v, before});
      rings.push_back({p.r, p.y, v, after});
    } else {
      rings.push_back({p.r, p.y, v, glm::normalize(before + after)});
    }
  }
  Mesh mesh;
  std::vector<std::uint32_t> first;
  for (const Ring& ring : rings) {
    first.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
    for (int s = 0; s <= slices; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(slices);
      const float a = kTwoPi * u;
      const Vector3 radial(std::cos(a), 0, std::sin(a));
      AddVertex(mesh, radial * ring.r + Vector3(0, ring.y, 0), radial * ring.normal.x + Vector3(0, ring.normal.y, 0),
                {u, ring.v});
    }
  }
  for (size_t k = 0; k + 1 < rings.size(); ++k) {
    if (rings[k].r == rings[k + 1].r && rings[k].y == rings[k + 1].y) continue;  // the two sides of a crease
    for (int s = 0; s < slices; ++s) {
      const std::uint32_t a = first[k] + s, b = first[k] + s + 1, c = first[k + 1] + s + 1, d = first[k + 1] + s;
      AddTriangle(mesh, a, b, c);
      AddTriangle(mesh, a, c, d);
    }
  }
  return mesh;
}

Mesh Torus(float majorRadius, float minorRadius, int slices, int sides) {
  return Parametric(slices, sides, [=](float u, float v, Vector3& p, Vector3& n) {
    const float a = kTwoPi * u, b = kTwoPi * v;
    const Vector3 radial(std::cos(a), 0, std::sin(a));
    n = radial * std::cos(b) + Vector3(0, std::sin(b), 0);
    p = radial * majorRadius + n * minorRadius;
  });
}

std::vector<std::uint32_t> Triangulate(const Outline& outline) {
  std::vector<std::uint32_t> out;
  std::vector<std::uint32_t> left(outline.size());
  for (size_t i = 0; i < left.size(); ++i) left[i] = static_cast<std::uint32_t>(i);
  const auto inside = [](Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    return Cross2(b - a, p - a) >= 0 && Cross2(c - b, p - b) >= 0 && Cross2(a - c, p - c) >= 0;
  };
  while (left.size() > 3) {
    const size_t n = left.size();
    size_t ear = n, flattest = 0;
    float flattestCross = -1e30f;
    for (size_t i = 0; i < n && ear == n; ++i) {
      const Vector2 a = outline[left[(i + n - 1) % n]], b = outline[left[i]], c = outline[left[(i + 1) % n]];
      const float turn = Cross2(b - a, c - b);
      if (turn > flattestCross) {
        flattestCross = turn;
        flattest = i;
      }
      if (turn <= 1e-12f) continue;  // reflex or straight: not an ear
      bool blocked = false;
      for (size_t k = 0; k < n && !blocked; ++k) {
        if (k == i || k == (i + 1) % n || k == (i + n - 1) % n) continue;
        const Vector2 p = outline[left[k]];
        if (p == a || p == b || p == c) continue;
        blocked = inside(p, a, b, c);
      }
      if (!blocked) ear = i;
    }
    // A polygon of nothing but straight runs has no strict ear left; cutting its least
    // reflex corner keeps going (the triangle it leaves is flat and is dropped later).
    if (ear == n) ear = flattest;
    out.insert(out.end(), {left[(ear + n - 1) % n], left[ear], left[(ear + 1) % n]});
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(ear));
  }
  if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
  return out;
}

Mesh Cap(const Outline& outline, float y, bool facingUp) {
  Mesh mesh;
  const Bounds2 bounds = BoundsOf(outline);
  const Vector3 normal(0, facingUp ? 1.0f : -1.0f, 0);
  for (const Vector2& p : outline) AddVertex(mesh, Flat(p, y), normal, bounds.Uv(p));
  const std::vector<std::uint32_t> triangles = Triangulate(outline);
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) AddTriangle(mesh, triangles[t], triangles[t + 1], triangles[t + 2]);
  return mesh;
}

Mesh Extrude(const Outline& outline, float bottom, float top, float creaseDegrees) {
  Mesh mesh = Cap(outline, top, true);
  Append(mesh, Cap(outline, bottom, false));
  AddWalls(mesh, outline, bottom, top, creaseDegrees, true);
  return mesh;
}

Mesh ExtrudeDome(const Outline& outline, const Vector2& apex, float wallTop, float domeTop, float creaseDegrees) {
  Mesh mesh = Cap(outline, 0, false);
  AddWalls(mesh, outline, 0, wallTop, creaseDegrees, true);
  // The dome, a height field over the outline: rings shrink towards the apex on a
  // quarter ellipse. Faces are oriented with provisional up normals, then the normals are
  // averaged from the faces so the dome shades smoothly.
  const Bounds2 bounds = BoundsOf(outline);
  constexpr int kRings = 6;
  const auto domeStart = static_cast<std::uint32_t>(mesh.positions.size());
  const size_t firstIndex = mesh.indices.size();
  const size_t n = outline.size();
  for (int k = 0; k < kRings; ++k) {
    const float a = kPi / 2 * static_cast<float>(k) / kRings;
    const float reach = std::cos(a), rise = std::sin(a);
    for (const Vector2& p : outline) {
      const Vector2 q = apex + (p - apex) * reach;
      AddVertex(mesh, Flat(q, wallTop + (domeTop - wallTop) * rise), {0, 1, 0}, bounds.Uv(q));
    }
  }
  const std::uint32_t top = AddVertex(mesh, Flat(apex, domeTop), {0, 1, 0}, bounds.Uv(apex));
  const auto at = [&](int k, size_t i) { return domeStart + static_cast<std::uint32_t>(k * n + i % n); };
  for (int k = 0; k + 1 < kRings; ++k)
    for (size_t i = 0; i < n; ++i) {
      AddTriangle(mesh, at(k, i), at(k, i + 1), at(k + 1, i + 1));
      AddTriangle(mesh, at(k, i), at(k + 1, i + 1), at(k + 1, i));
    }
  for (size_t i = 0; i < n; ++i) AddTriangle(mesh, at(kRings - 1, i), at(kRings - 1, i + 1), top);

  std::vector<Vector3> sum(mesh.positions.size() - domeStart, Vector3(0.0f));
  for (size_t t = firstIndex; t + 2 < mesh.indices.size(); t += 3) {
    const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    const Vector3 face = glm::cross(mesh.positions[c] - mesh.positions[a], mesh.positions[b] - mesh.positions[a]);
    for (std::uint32_t v : {a, b, c}) sum[v - domeStart] += face;
  }
  for (size_t v = 0; v < sum.size(); ++v)
    if (glm::length(sum[v]) > 0) mesh.normals[domeStart + v] = glm::normalize(sum[v]);
  return mesh;
}

Mesh ExtrudeRing(const Outline& outer, const Outline& inner, float bottom, float top, float creaseDegrees) {
  assert(outer.size() == inner.size() && "a ring needs point-paired outlines");
  Mesh mesh;
  AddWalls(mesh, outer, bottom, top, creaseDegrees, true);
  AddWalls(mesh, inner, bottom, top, creaseDegrees, false);
  const Bounds2 bounds = BoundsOf(outer);
  const size_t n = outer.size();
  for (float y : {top, bottom}) {
    const Vector3 normal(0, y == top ? 1.0f : -1.0f, 0);
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (size_t i = 0; i < n; ++i) {
      AddVertex(mesh, Flat(outer[i], y), normal, bounds.Uv(outer[i]));
      AddVertex(mesh, Flat(inner[i], y), normal, bounds.Uv(inner[i]));
    }
    for (size_t i = 0; i < n; ++i) {
      const std::uint32_t o0 = first + static_cast<std::uint32_t>(2 * i), i0 = o0 + 1;
      const std::uint32_t o1 = first + static_cast<std::uint32_t>(2 * ((i + 1) % n)), i1 = o1 + 1;
      AddTriangle(mesh, o0, o1, i1);
      AddTriangle(mesh, o0, i1, i0);
    }
  }
  return mesh;
}

Mesh FlatQuad(float xMin) {
  Mesh mesh;
  const Vector3 up(0, 1, 0);
  AddVertex(mesh, {xMin, 0, -0.5f}, up, {0, 0});
  AddVertex(mesh, {xMin + 1, 0, -0.5f}, up, {1, 0});
  AddVertex(mesh, {xMin + 1, 0, 0.5f}, up, {1, 1});
  AddVertex(mesh, {xMin, 0, 0.5f}, up, {0, 1});
  AddTriangle(mesh, 0, 1, 2);
  AddTriangle(mesh, 0, 2, 3);
  return mesh;
}

// --- The game's meshes -----------------------------------------------------------------

std::string FrameMeshName(std::string_view shape) { return "frame." + Lower(shape); }
std::string ResinMeshName(std::string_view shape) { return "resin." + Lower(shape); }
std::string DecorationMeshName(std::string_view kind) { return "decoration." + Lower(kind); }
std::string HairMeshName(std::string_view style) { return "customer.hair." + Lower(style); }

MeshRef MeshLibrary::Find(std::string_view name) const {
  const auto it = meshes.find(name);
  return it == meshes.end() ? nullptr : it->second;
}

std::shared_ptr<const MeshLibrary> BuildMeshLibrary() {
  auto library = std::make_shared<MeshLibrary>();
  const auto add = [&](std::string_view name, Mesh mesh) {
    mesh.name = std::string(name);
    mesh.version = 1;
    const std::string key = mesh.name;
    library->meshes[key] = std::make_shared<Mesh>(std::move(mesh));
  };

  add(kWorkbenchMesh, WorkbenchMesh());
  add(kSheetMesh, PlasticSheetMesh());
  add(kFloorMesh, Box(layout::kFloorSize, {0, -layout::kFloorSize.y / 2, 0}));
  add(kWallMesh, Box(layout::kWallSize, {0, layout::kWallSize.y / 2, 0}));

  for (std::string_view shape : layout::kFrameShapes) {
    const Outline outer = FrameOutline(shape, layout::kFrameSize);
    add(FrameMeshName(shape), FrameMesh(outer));
    // A hair narrower than the frame's hole, so the resin's walls never fight the metal's.
    add(ResinMeshName(shape), ResinSlab(InsetOutline(outer, layout::kFrameRimWidth + 0.002f), layout::kResinMeshHeight));
  }
  {
    Mesh photo = FlatQuad(-1);
    AddBackFaces(photo);
    add(kPhotoQuadMesh, std::move(photo));
    const Outline inner = {{0, -0.5f}, {0, 0.5f}, {-1, 0.5f}, {-1, -0.5f}};
    Outline ccwInner = inner;
    MakeCounterClockwise(ccwInner);
    Outline outer = ccwInner;
    for (Vector2& p : outer) p += Vector2(p.x > -0.5f ? 0.06f : -0.06f, p.y > 0 ? 0.06f : -0.06f);
    add(kPhotoBorderMesh, ExtrudeRing(outer, ccwInner, -0.004f, 0.008f));
    // In the quad's own units (it is scaled to the frame's opening), centred on it and
    // standing just proud of it so it never fights the photo for depth.
    Mesh plus = Box({0.44f, 0.01f, 0.1f}, {-0.5f, 0.005f, 0});
    Append(plus, Box({0.1f, 0.01f, 0.44f}, {-0.5f, 0.005f, 0}));
    add(kPhotoPlusMesh, std::move(plus));
  }
  {
    Mesh quad;
    const Vector3 towardsCamera(0, 0, -1);
    AddVertex(quad, {-0.5f, -0.5f, 0}, towardsCamera, {0, 0});
    AddVertex(quad, {0.5f, -0.5f, 0}, towardsCamera, {1, 0});
    AddVertex(quad, {0.5f, 0.5f, 0}, towardsCamera, {1, 1});
    AddVertex(quad, {-0.5f, 0.5f, 0}, towardsCamera, {0, 1});
    AddTriangle(quad, 0, 1, 2);
    AddTriangle(quad, 0, 2, 3);
    add(kQuadMesh, std::move(quad));
  }

  for (const layout::DecorationLook& look : layout::kDecorationLooks) {
    add(DecorationMeshName(look.kind), DecorationMesh(look.kind));
    Mesh detail = DecorationDetail(look.kind);
    if (!detail.positions.empty()) add(DecorationMeshName(look.kind) + std::string(kDecorationDetailSuffix), std::move(detail));
  }
  add(kBoxMesh, BoxOfDecorationsMesh());
  add(kHolderMesh, NecklaceHolderMesh());
  add(kCupMesh, CupMesh());
  // The paint stands in the cup as a liquid: it fills the glass's inside up to a level a
  // little under the rim and climbs the glass a touch at its edge.
  add(kCupPaintMesh, Lathe({{0, 0.021f, true}, {0.0635f, 0.021f, true}, {0.0705f, 0.074f}, {0.0712f, 0.08f, true},
                            {0.066f, 0.0775f}, {0.04f, 0.0765f}, {0, 0.0762f, true}},
                           32));

  add(kResinToolMesh, ResinBottleMesh());
  add(kResinToolCapMesh, ResinNozzleMesh());
  add(kResinStreamMesh, Cylinder(1, 1, 1, 10));  // stretched from the tip to where it lands
  add(kTongsLeftMesh, TongJaw(-1));
  add(kTongsRightMesh, TongJaw(1));
  add(kGlitterCanMesh, GlitterCanMesh());
  add(kGlitterCanLidMesh, GlitterLidMesh());
  // A flake is its top face alone (meshes are drawn from both sides): its rim, 0.002 high,
  // is under a pixel from any camera, and a pendant holds thousands of flakes.
  add(kGlitterFlakeMesh, Cap(CircleOutline(6, 0.012f), 0.002f, true));
  add(kScannerMesh, ScannerMesh());
  add(kScannerLightMesh, Box({0.26f, 0.012f, 0.11f}, {0, 0.006f, 0}));

  add(kCustomerBodyMesh, CustomerBodyMesh());
  add(kCustomerHeadMesh, Ellipsoid(Vector3(layout::kHeadRadius), 28, 18));
  // An arm hangs from its shoulder at the origin; the hand sits at its end.
  add(kCustomerArmMesh, CustomerArmMesh());
  add(kCustomerNeckMesh, CustomerNeckMesh());
  add(kCustomerHandMesh, Ellipsoid(Vector3(0.06f), 12, 8));
  add(kCustomerEyesMesh, CustomerEyesMesh());
  add(kCustomerSmileMesh, CustomerSmileMesh());
  add(kCustomerEyeShineMesh, CustomerEyeShineMesh());
  add(kCustomerCheeksMesh, CustomerCheeksMesh());
  add(kCustomerBrowsMesh, CustomerBrowsMesh());
  for (std::string_view style : layout::kHairStyles) add(HairMeshName(style), HairMesh(style));
  return library;
}

}  // namespace lb::meshgen
