/*
 * Draws the game's 2D pictures in code and hands them out as sprites keyed by name. DrawSprite
 * splits a dotted name, picks the matching picture function, and gets null back for a name it
 * doesn't know. Each picture function lays shapes from back to front on a Painter, with later
 * fills covering earlier ones. Shapes are signed distance functions, so min joins two shapes, max
 * keeps their overlap, subtracting a number grows a shape and adding one shrinks it. Finish turns
 * the painted buffer into a texture. BuildSprites runs this once for the names in SpriteNames,
 * then gives each caller fresh copies.
 */
#include "scenes/generated/sprites.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/math.h"
#include "scenes/layout.h"

namespace lb::spritegen {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// --- Signed distances (negative inside), in picture units -------------------------------

float Dot2(Vector2 v) { return glm::dot(v, v); }
// Gives 0 for exactly 0, so the distance functions that multiply by it yield 0 for a point lying
// on the edge line.
float Sign(float v) { return v < 0 ? -1.0f : (v > 0 ? 1.0f : 0.0f); }

// Turns p counter-clockwise, y being up. Rotating the sample point turns the drawn shape the other
// way: an ellipse sampled through Rotate(p, 25) appears tilted 25 degrees clockwise.
Vector2 Rotate(Vector2 p, float degrees) {
  const float a = degrees * kDeg2Rad, c = std::cos(a), s = std::sin(a);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

float Circle(Vector2 p, Vector2 c, float r) { return glm::length(p - c) - r; }

float RoundBox(Vector2 p, Vector2 c, Vector2 half, float radius) {
  const Vector2 q = glm::abs(p - c) - half + Vector2(radius);
  return glm::length(glm::max(q, Vector2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// A thick line with round ends, r being half its width. Clamping h holds the nearest point between
// a and b, which is what rounds the ends. The two points must differ, or the division is by zero.
float Segment(Vector2 p, Vector2 a, Vector2 b, float r) {
  const Vector2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}

// Any simple polygon (exact distance, even-odd inside test).
float Polygon(Vector2 p, std::initializer_list<Vector2> points) {
  const Vector2* v = points.begin();
  const size_t n = points.size();
  // Distances stay squared through the loop, and one square root at the end does for all the
  // edges. Neighbouring points must differ, since each edge's squared length is a divisor.
  float d = Dot2(p - v[0]);
  float s = 1;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    const Vector2 e = v[j] - v[i], w = p - v[i];
    const Vector2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, Dot2(b));
    // An edge flips the sign only when p.y lies in its half-open height span and p is on the one
    // side of it. Half-open spans make a corner shared by two edges count once, and a horizontal
    // edge never counts. The winding of the points doesn't matter.
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// An approximate ellipse distance, good enough for an anti-aliased edge.
float Ellipse(Vector2 p, Vector2 c, Vector2 radii) {
  // Multiplying by the smaller radius makes this an underestimate along the longer axis, which
  // FillWith's tile test allows. With radii (0.12, 0.18), a point 0.36 above the centre gives (2 -
  // 1) * 0.12 = 0.12, where the true distance is 0.18.
  const Vector2 q = (p - c) / radii;
  return (glm::length(q) - 1) * std::min(radii.x, radii.y);
}

// A five-pointed star pointing up with outer radius r; rf is the inner radius ratio.
float Star5(Vector2 p, float r, float rf) {
  // k1 and k2 are unit vectors made of the cosine and sine of 36 degrees. Mirroring p across the
  // lines they stand for folds all five points of the star onto one, so a single edge is left to
  // measure.
  const Vector2 k1(0.809016994375f, -0.587785252292f);
  const Vector2 k2(-k1.x, k1.y);
  p.x = std::abs(p.x);
  p -= 2.0f * std::max(glm::dot(k1, p), 0.0f) * k1;
  p -= 2.0f * std::max(glm::dot(k2, p), 0.0f) * k2;
  p.x = std::abs(p.x);
  p.y -= r;
  // With the tip moved to the origin, ba runs from the tip to the neighbouring inner corner, in
  // units of r. That is why h is clamped to r and not to 1: h = r lands exactly on the corner.
  const Vector2 ba = rf * Vector2(-k1.y, k1.x) - Vector2(0, 1);
  const float h = std::clamp(glm::dot(p, ba) / glm::dot(ba, ba), 0.0f, r);
  return glm::length(p - ba * h) * Sign(p.y * ba.x - p.x * ba.y);
}

// An n-pointed star; m from 2 (spiky) to n (a regular polygon).
float StarN(Vector2 p, float r, int n, float m) {
  // an is half the angle between neighbouring points, 45 degrees for n = 4, and en sets the slope
  // of the edges, steeper as m nears 2.
  const float an = kPi / static_cast<float>(n), en = kPi / m;
  const Vector2 acs(std::cos(an), std::sin(an)), ecs(std::cos(en), std::sin(en));
  // Adding 64 whole sectors keeps the argument of fmod positive, because atan2 goes down to -pi
  // and fmod keeps the sign of its argument. bn then lies within an of the middle of a sector.
  // Straight up gives bn = -an, which is a tip, so one point of the star points up.
  const float bn = std::fmod(std::atan2(p.x, p.y) + 2 * an * 64, 2 * an) - an;
  p = glm::length(p) * Vector2(std::cos(bn), std::abs(std::sin(bn)));
  p -= r * acs;
  p += ecs * std::clamp(-glm::dot(p, ecs), 0.0f, r * acs.y / ecs.y);
  return glm::length(p) * Sign(p.x);
}

// A heart with its tip at the origin and its lobes about 1.1 high.
float Heart(Vector2 p) {
  // Only the right half is measured, mirrored by the absolute value. Above the line x + y = 1 the
  // edge is a lobe, a circle round (0.25, 0.75) with radius 0.354. Below it the nearest edge is
  // either the dip at (0, 1) or the diagonal side y = x, and the smaller squared distance wins.
  p.x = std::abs(p.x);
  if (p.y + p.x > 1.0f) return std::sqrt(Dot2(p - Vector2(0.25f, 0.75f))) - std::sqrt(2.0f) / 4.0f;
  return std::sqrt(std::min(Dot2(p - Vector2(0.0f, 1.0f)), Dot2(p - 0.5f * std::max(p.x + p.y, 0.0f)))) *
         Sign(p.x - p.y);
}

// A hexagon with flat top and bottom at distance r from the centre.
float Hexagon(Vector2 p, float r) {
  // r reaches to the middle of the flat sides, not to the corners. kz is the tangent of 30
  // degrees, so kz * r is half a side, and the hexagon is 2r / 0.866 = 2.309r wide from corner to
  // corner.
  const Vector2 k(-0.866025404f, 0.5f);
  const float kz = 0.577350269f;
  p = glm::abs(p);
  p -= 2.0f * std::min(glm::dot(k, p), 0.0f) * k;
  p -= Vector2(std::clamp(p.x, -kz * r, kz * r), r);
  return glm::length(p) * Sign(p.y);
}

// Two circles joined by their tangents: radius r1 at the origin, r2 at (0, h).
float UnevenCapsule(Vector2 p, float r1, float r2, float h) {
  // b and a are the sine and cosine of the tangent's lean, so the radii must differ by less than h
  // or the root has no real value. k is the position along the tangent: below 0 the lower circle
  // is nearest, above a * h the upper one, and in between the straight side.
  p.x = std::abs(p.x);
  const float b = (r1 - r2) / h, a = std::sqrt(1 - b * b);
  const float k = glm::dot(p, Vector2(-b, a));
  if (k < 0) return glm::length(p) - r1;
  if (k > a * h) return glm::length(p - Vector2(0, h)) - r2;
  return glm::dot(p, Vector2(a, b)) - r1;
}

// An arc of a circle round c, centred on the direction at angle `facing` (degrees),
// spanning `aperture` degrees either side, with a round stroke of half width w.
float Arc(Vector2 p, Vector2 c, float radius, float facing, float aperture, float w) {
  // After the turn the facing direction is +y, so the two ends mirror each other and one test
  // covers both. sc points at the end of the arc. Beyond it the distance is measured to that end
  // point, which rounds the stroke. This holds for apertures up to 180 degrees. Facing 270 opens
  // the arc round the bottom, as in a smile.
  Vector2 q = Rotate(p - c, 90 - facing);
  q.x = std::abs(q.x);
  const Vector2 sc(std::sin(aperture * kDeg2Rad), std::cos(aperture * kDeg2Rad));
  return (sc.y * q.x > sc.x * q.y ? glm::length(q - sc * radius) : std::abs(glm::length(q) - radius)) - w;
}

// The frame shapes, centred, fitting a square of the given side.
float FrameShape(std::string_view shape, Vector2 p, float size) {
  // Each divisor is the larger side of the shape at unit scale, so the result just fits size, and
  // the offset centres its bounding box. Dividing p by s shrinks the distance as well, hence the
  // multiplication by s at the end. Without it FillWith would misjudge tiles and the width of
  // edges.
  if (shape == "Circle") return Circle(p, {0, 0}, size / 2);
  if (shape == "Heart") {
    // The lobes reach 0.75 + 0.354 = 1.104 high and the heart is 2 * (0.25 + 0.354), about 1.21,
    // wide. Width is therefore what limits the scale, and half the height moves the tip below the
    // centre.
    const float s = size / 1.21f;
    return Heart((p + Vector2(0, 1.104f * s / 2)) / s) * s;
  }
  if (shape == "Star") {
    // The outer points span 2 * cos(18 degrees) = 1.902 radii. The star reaches 1 radius up but
    // only 0.809 down, so it is lowered by half the difference, 0.0955.
    const float r = size / 1.902f;
    return Star5(p + Vector2(0, 0.0955f * r), r, 0.5f);
  }
  if (shape == "Drop") {
    // The drop reaches from -0.5 to 0.85 + 0.03 = 0.88, which is 1.38 high with its middle at
    // 0.19.
    const float s = size / 1.38f;
    return UnevenCapsule((p + Vector2(0, 0.19f * s)) / s, 0.5f, 0.03f, 0.85f) * s;
  }
  if (shape == "Hexagon") return Hexagon(p, size / 2.309f);
  if (shape == "Square") return RoundBox(p, {0, 0}, Vector2(size / 2), size * 0.125f);
  // An unknown shape is far away from every point, so filling it paints nothing.
  return 1e9f;
}

// The top of a frame shape at x = 0, where its loop sits.
float FrameTop(std::string_view shape, float size) {
  // These repeat the scales and offsets of FrameShape and must change together with them, or the
  // loop floats above the frame or sinks into it. Circle and Square use the last line, as their
  // top is half their size above the centre.
  if (shape == "Heart") return (1.0f - 0.552f) * size / 1.21f;  // the dip between the lobes
  if (shape == "Star") return size / 1.902f * (1 - 0.0955f);
  if (shape == "Drop") return size / 1.38f * (0.85f + 0.03f - 0.19f);
  if (shape == "Hexagon") return size / 2.309f;
  return size / 2;
}

// --- Painting ---------------------------------------------------------------------------

Color Mix(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
Color Shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
constexpr Color kWhite{1, 1, 1, 1};

// A picture being drawn: y runs from -1 (bottom) to 1 (top) and x over the same scale
// from the centre, so a square picture spans -1..1 both ways.
class Painter {
 public:
  // The scale comes from the height alone, which keeps pixels square: a 256 by 128 picture runs
  // from -2 to 2 in x. The buffer starts fully transparent.
  Painter(int width, int height) : w(width), h(height), unit(2.0f / static_cast<float>(height)), buffer(static_cast<size_t>(width) * height, Vector4(0.0f)) {}

  float halfWidth() const { return static_cast<float>(w) / static_cast<float>(h); }

  // Covers where dist < 0 with colour over what is there; soft widens the edge.
  template <class Dist>
  void Fill(Dist dist, Color color, float soft = 0) {
    FillWith(dist, [color](Vector2) { return color; }, soft);
  }

  // Works in tiles: the distances are exact or underestimate (they change by at most the
  // distance moved), so one sample at a tile's centre tells whether the whole tile is
  // outside or inside the shape, and only tiles on an edge are sampled per pixel.
  template <class Dist, class ShadeFn>
  void FillWith(Dist dist, ShadeFn shade, float soft = 0) {
    constexpr int kTile = 8;
    // The edge fades over one pixel, plus soft, centred on distance 0.
    const float edge = unit + soft;
    // For a picture 128 pixels high with soft 0, a unit is 0.0156, so reach is 0.0884 + 0.0078 =
    // 0.0962. Tiles cut short by the picture's border are smaller, so the same reach covers them
    // too.
    const float reach = kTile * 0.7072f * unit + edge / 2;  // half the tile's diagonal and the edge
    for (int ty = 0; ty < h; ty += kTile)
      for (int tx = 0; tx < w; tx += kTile) {
        const int x1 = std::min(tx + kTile, w), y1 = std::min(ty + kTile, h);
        // A distance function that overestimates can make this sample skip a tile the shape
        // touches, leaving square holes. A new shape must not change faster than the point moves.
        const float centre = dist(At(static_cast<float>(tx + x1) / 2, static_cast<float>(ty + y1) / 2));
        if (centre > reach) continue;
        const bool inside = centre < -reach;
        for (int y = ty; y < y1; ++y)
          for (int x = tx; x < x1; ++x) {
            const Vector2 p = At(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // Distance 0 gives half coverage, and half an edge width inside or outside gives 1 or
            // 0. In tiles known to be inside, dist isn't called for each pixel.
            const float coverage = inside ? 1.0f : std::clamp(0.5f - dist(p) / edge, 0.0f, 1.0f);
            if (coverage <= 0) continue;
            const Color c = shade(p);
            const float a = c.a * coverage;
            Vector4& dst = buffer[static_cast<size_t>(y) * w + x];
            dst = dst * (1 - a) + Vector4(c.r * a, c.g * a, c.b * a, a);  // premultiplied "over"
          }
      }
  }

  // A band of the given width centred on the shape's edge.
  template <class Dist>
  void Stroke(Dist dist, float width, Color color) {
    // The absolute distance is 0 on the outline and grows both ways, so half the width falls
    // inside the shape and half outside.
    Fill([&](Vector2 p) { return std::abs(dist(p)) - width / 2; }, color);
  }

  // Divides the colour by alpha again, as the buffer holds premultiplied values while the texture
  // gets straight ones. Pixels with no alpha are written as zeros, which avoids a division by
  // zero.
  TextureRef Finish() const {
    auto texture = std::make_shared<Texture>(w, h);
    for (size_t i = 0; i < buffer.size(); ++i) {
      const Vector4 v = buffer[i];
      const float a = v.w;
      texture->pixels[i] = a > 0 ? ToColor32({v.x / a, v.y / a, v.z / a, a}) : Color32{0, 0, 0, 0};
    }
    texture->version = 1;
    return texture;
  }

 private:
  // The picture point at a pixel position (pixel centres at half steps).
  Vector2 At(float x, float y) const {
    // Row 0 is the bottom of the picture, so both the buffer and the texture hold the bottom row
    // first. At 128 pixels high the first pixel's centre is (0.5 - 64) / 64 = -0.992.
    return {(x - static_cast<float>(w) / 2) * unit, (y - static_cast<float>(h) / 2) * unit};
  }

  int w, h;
  float unit;  // picture units per pixel
  // Premultiplied by alpha, row by row from the bottom.
  std::vector<Vector4> buffer;
};

// Empty for a name outside the palette, which lets DrawSprite fall through to null and not paint a
// made-up colour.
std::optional<Color> PaletteColor(std::string_view name) {
  for (const layout::NamedColor& c : layout::kResinPalette)
    if (c.name == name) return c.color;
  return std::nullopt;
}

// Keeps unknown shapes away from Pendant, where FrameShape would leave a card with only a chain,
// loop and no frame.
bool IsFrameShape(std::string_view name) {
  return std::find(layout::kFrameShapes.begin(), layout::kFrameShapes.end(), name) != layout::kFrameShapes.end();
}

void Card(Painter& paint) {
  paint.Fill([](Vector2 p) { return RoundBox(p, {0, -0.03f}, {0.93f, 0.93f}, 0.2f); }, {0, 0, 0, 0.15f}, 0.04f);
  paint.Fill([](Vector2 p) { return RoundBox(p, {0, 0}, {0.93f, 0.93f}, 0.2f); }, layout::kCardEdge);
  paint.FillWith([](Vector2 p) { return RoundBox(p, {0, 0}, {0.87f, 0.87f}, 0.16f); },
                 [](Vector2 p) { return Mix(layout::kCard, kWhite, std::clamp(p.y * 0.5f + 0.5f, 0.0f, 1.0f) * 0.6f); });
}

// With four points, 2.3 is close to the spiky limit of 2, which gives thin rays.
void Sparkle(Painter& paint, Vector2 at, float size, Color color) {
  paint.Fill([=](Vector2 p) { return StarN(p - at, size, 4, 2.3f); }, color);
}

// A pendant of the given shape filled with resin of the given colour, in a gold frame on
// a thin chain.
void Pendant(Painter& paint, std::string_view shape, Color resin, Vector2 centre, float size) {
  // The rim is 8% of the size. At size 1.15 it is 0.092, of which the outer quarter, 0.023, stays
  // dark and the remaining 0.069 is gold before the resin begins.
  const auto shapeAt = [=](Vector2 p) { return FrameShape(shape, p - centre, size); };
  const float rim = size * 0.08f;
  // The loop's centre is as far above the frame as the loop's radius, so the ring meets the
  // frame's top. The frame is painted later and hides the ring's lower part.
  const Vector2 loop = centre + Vector2(0, FrameTop(shape, size) + rim * 0.9f);
  // The chain ends at fixed picture points near the top corners, while its lower end follows the
  // loop, so its slope changes with the shape, size and centre.
  for (float side : {-1.0f, 1.0f})
    paint.Fill([=](Vector2 p) { return Segment(p, loop + Vector2(0, 0.05f), {side * 0.62f, 0.97f}, 0.012f); },
               layout::kMetalShade);
  paint.Fill([=](Vector2 p) { return std::abs(Circle(p, loop, rim * 0.9f)) - rim * 0.32f; }, layout::kMetalGold);
  paint.Fill(shapeAt, Shade(layout::kMetalShade, 0.9f));
  paint.FillWith([=](Vector2 p) { return shapeAt(p) + rim * 0.25f; },
                 [=](Vector2 p) { return Mix(layout::kMetalShade, layout::kMetalGold, std::clamp((p.y - centre.y) / size + 0.7f, 0.0f, 1.0f)); });
  // The colour is pure resin at the top and falls to 82% brightness at the bottom, reaching these
  // ends half a size above and below the centre.
  paint.FillWith([=](Vector2 p) { return shapeAt(p) + rim; },
                 [=](Vector2 p) { return Mix(resin, Shade(resin, 0.82f), std::clamp(0.5f - (p.y - centre.y) / size, 0.0f, 1.0f)); });
  // A gloss on the resin, upper left.
  const Vector2 gloss = centre + Vector2(-size * 0.17f, size * 0.14f);
  // Taking the max with the resin's own distance clips the gloss, so it can't spill onto the metal
  // in narrow shapes such as the drop.
  paint.Fill([=](Vector2 p) { return std::max(Ellipse(p, gloss, {size * 0.09f, size * 0.05f}), shapeAt(p) + rim); },
             WithAlpha(kWhite, 0.55f));
}

TextureRef ReferencePicture(std::string_view shape, Color color) {
  Painter paint(layout::kPictureSize, layout::kPictureSize);
  Card(paint);
  Pendant(paint, shape, color, {0, -0.1f}, 1.15f);
  return paint.Finish();
}

TextureRef FramePrize(std::string_view shape) {
  Painter paint(layout::kPictureSize, layout::kPictureSize);
  Card(paint);
  // The large soft value spreads the fade over about 0.2 units, turning the disc into a glow
  // behind the pendant.
  paint.Fill([](Vector2 p) { return Circle(p, {0, -0.05f}, 0.75f); }, WithAlpha(layout::kCoinGold, 0.25f), 0.2f);
  Pendant(paint, shape, Mix(layout::kCard, kWhite, 0.5f), {0, -0.08f}, 1.1f);
  Sparkle(paint, {0.55f, 0.45f}, 0.2f, layout::kCoinGold);
  Sparkle(paint, {-0.6f, -0.55f}, 0.14f, layout::kCoinGold);
  return paint.Finish();
}

TextureRef CupPrize(Color color) {
  Painter paint(layout::kPictureSize, layout::kPictureSize);
  Card(paint);
  const Color dark = Shade(color, 0.72f);
  const auto bowl = [](Vector2 p) {
    const float top = Polygon(p, {{-0.5f, 0.62f}, {0.5f, 0.62f}, {0.3f, -0.02f}, {-0.3f, -0.02f}});
    // A tapered body joined to a circle that is cut off above y = 0.3, so the circle only rounds
    // the underside and doesn't bulge past the sides higher up.
    return std::min(top, std::max(Circle(p, {0, 0.12f}, 0.36f), p.y - 0.3f));
  };
  // An aperture of 100 degrees makes each handle a little more than a half circle, opening towards
  // the bowl. Handles and stem are painted before the bowl, which hides their inner ends.
  for (float side : {-1.0f, 1.0f})
    paint.Fill([=](Vector2 p) { return Arc(p, {side * 0.48f, 0.35f}, 0.2f, side > 0 ? 0 : 180, 100, 0.05f); }, dark);
  paint.Fill([](Vector2 p) { return RoundBox(p, {0, -0.3f}, {0.08f, 0.22f}, 0.02f); }, dark);
  paint.Fill([](Vector2 p) { return RoundBox(p, {0, -0.62f}, {0.4f, 0.1f}, 0.05f); }, dark);
  paint.Fill([](Vector2 p) { return RoundBox(p, {0, -0.76f}, {0.48f, 0.07f}, 0.04f); }, Shade(dark, 0.85f));
  // Growing the bowl by 0.03 and painting it first leaves a dark outline once the bowl itself goes
  // on top.
  paint.Fill([&](Vector2 p) { return bowl(p) - 0.03f; }, dark);
  paint.FillWith(bowl, [=](Vector2 p) { return Mix(Shade(color, 0.9f), Mix(color, kWhite, 0.25f), std::clamp(p.y + 0.3f, 0.0f, 1.0f)); });
  paint.Fill([](Vector2 p) { return Star5(p - Vector2(0, 0.3f), 0.17f, 0.5f); }, WithAlpha(kWhite, 0.9f));
  paint.Fill([](Vector2 p) { return Ellipse(p, {-0.3f, 0.45f}, {0.06f, 0.12f}); }, WithAlpha(kWhite, 0.5f));
  Sparkle(paint, {0.62f, 0.72f}, 0.16f, layout::kCoinGold);
  return paint.Finish();
}

// --- The UI's own pictures -------------------------------------------------------------

TextureRef PanelPicture() {
  // Shadow, border and white face, in that order. The shadow fades out near y = -0.98, so it isn't
  // cut off by the picture's lower edge at -1.
  Painter paint(128, 128);
  paint.Fill([](Vector2 p) { return RoundBox(p, {0, -0.04f}, {0.9f, 0.9f}, 0.3f); }, {0, 0, 0, 0.18f}, 0.06f);
  paint.Fill([](Vector2 p) { return RoundBox(p, {0, 0}, {0.92f, 0.92f}, 0.3f); }, layout::kCardEdge);
  paint.Fill([](Vector2 p) { return RoundBox(p, {0, 0}, {0.86f, 0.86f}, 0.25f); }, kWhite);
  return paint.Finish();
}

TextureRef ButtonPicture() {
  // Twice as wide as high, so x runs from -2 to 2 here. The dark shape reaches down to -0.9 and
  // the body only to -0.72, which leaves a lip of 0.18, about 11 pixels, below the button.
  Painter paint(256, 128);
  const auto body = [](Vector2 p) { return RoundBox(p, {0, 0.06f}, {1.86f, 0.78f}, 0.55f); };
  paint.Fill([](Vector2 p) { return RoundBox(p, {0, -0.1f}, {1.88f, 0.8f}, 0.58f); }, layout::kAccentDark);
  paint.FillWith(body, [](Vector2 p) { return Mix(layout::kAccent, Mix(layout::kAccent, kWhite, 0.3f), std::clamp(p.y, 0.0f, 1.0f)); });
  paint.Fill([](Vector2 p) { return RoundBox(p, {0, 0.5f}, {1.5f, 0.18f}, 0.18f); }, WithAlpha(kWhite, 0.3f));
  return paint.Finish();
}

TextureRef HandPicture() {
  Painter paint(128, 128);
  // One union of rounded shapes, so that the shadow and the outline can be made by shifting or
  // growing the whole hand and show no seams between fingers.
  const auto hand = [](Vector2 p) {
    float d = RoundBox(p, {0.08f, -0.42f}, {0.4f, 0.36f}, 0.2f);
    // The fingertip ends at 0.78 + 0.14 = 0.92 and its outline at 0.98, just within the top of the
    // picture at 1. A longer finger would be cut off.
    d = std::min(d, Segment(p, {-0.12f, -0.3f}, {-0.12f, 0.78f}, 0.14f));  // the pointing finger
    // Three folded fingers at x = 0.1, 0.26 and 0.42. The middle one stands 0.03 higher.
    for (int k = 0; k < 3; ++k) {
      const float x = 0.1f + 0.16f * static_cast<float>(k);
      d = std::min(d, Segment(p, {x, -0.2f}, {x, -0.08f + 0.03f * static_cast<float>(k % 2)}, 0.1f));
    }
    return std::min(d, Segment(p, {-0.3f, -0.45f}, {-0.55f, -0.12f}, 0.11f));  // the thumb
  };
  paint.Fill([&](Vector2 p) { return hand(p - Vector2(0.04f, -0.04f)) - 0.02f; }, {0, 0, 0, 0.2f}, 0.05f);
  paint.Fill([&](Vector2 p) { return hand(p) - 0.06f; }, layout::kInk);
  paint.Fill(hand, layout::kSkinHand);
  // The cuff is painted after the hand to cover the outline at the wrist.
  paint.Fill([](Vector2 p) { return RoundBox(p, {0.08f, -0.9f}, {0.48f, 0.1f}, 0.04f); }, kWhite);
  paint.Fill([](Vector2 p) { return std::abs(RoundBox(p, {0.08f, -0.9f}, {0.48f, 0.1f}, 0.04f)) - 0.025f; }, layout::kInk);
  return paint.Finish();
}

// The HUD's step markers: waiting, current and done.
TextureRef StepPicture(std::string_view name) {
  Painter paint(96, 96);
  const auto disc = [](Vector2 p) { return Circle(p, {0, 0}, 0.86f); };
  // Both strokes share the point (-0.1, -0.3), where their round ends form a smooth corner.
  const auto check = [](Vector2 p) {
    return std::min(Segment(p, {-0.38f, 0.0f}, {-0.1f, -0.3f}, 0.11f), Segment(p, {-0.1f, -0.3f}, {0.42f, 0.3f}, 0.11f));
  };
  if (name == layout::kStepIdleSprite) {
    paint.Fill(disc, layout::kCardEdge);
    paint.Fill([](Vector2 p) { return Circle(p, {0, 0}, 0.62f); }, kWhite);
  } else if (name == layout::kStepCurrentSprite) {
    paint.Fill(disc, layout::kAccent);
    paint.Fill([](Vector2 p) { return Circle(p, {0, 0}, 0.62f); }, kWhite);
    paint.Fill([](Vector2 p) { return Circle(p, {0, 0}, 0.34f); }, layout::kAccent);
  } else {
    // Any other name ends up here as done, so callers must pass only the three step names, as
    // DrawSprite does.
    paint.Fill(disc, layout::kIconGreen);
    paint.Fill(check, kWhite);
  }
  return paint.Finish();
}

// A customer of the day on the HUD: a grey bust while waiting, in colour once served.
TextureRef CustomerPicture(bool served) {
  Painter paint(96, 96);
  // The first entry of the customer table lends its colours to each served marker, whoever was
  // served, so that table must not be empty.
  const Color skin = served ? layout::kCustomers[0].skin : Mix(layout::kLockGrey, kWhite, 0.35f);
  const Color outfit = served ? layout::kCustomers[0].outfit : layout::kLockGrey;
  paint.Fill([](Vector2 p) { return Circle(p, {0, 0}, 0.92f); }, served ? Mix(layout::kIconGreen, kWhite, 0.6f) : layout::kCardEdge);
  // Clipping by the disc keeps the shoulders from showing outside the round marker.
  paint.Fill([](Vector2 p) { return std::max(Ellipse(p, {0, -0.85f}, {0.62f, 0.5f}), Circle(p, {0, 0}, 0.92f)); }, outfit);
  paint.Fill([](Vector2 p) { return Circle(p, {0, 0.12f}, 0.36f); }, skin);
  if (served) {
    paint.Fill([](Vector2 p) { return Arc(p, {0, 0.08f}, 0.18f, 270, 55, 0.035f); }, layout::kInk);
    paint.Fill([](Vector2 p) { return Circle(p, {0.6f, 0.6f}, 0.3f); }, layout::kIconGreen);
    paint.Fill([](Vector2 p) { return std::min(Segment(p, {0.47f, 0.6f}, {0.56f, 0.5f}, 0.05f), Segment(p, {0.56f, 0.5f}, {0.74f, 0.72f}, 0.05f)); }, kWhite);
  }
  return paint.Finish();
}

// Icons: coloured shapes on a transparent square, readable at 64 pixels.
TextureRef IconPicture(std::string_view name) {
  // The new badge is the one wide icon. At 128 by 64 its x runs from -2 to 2, and the letter
  // positions below rely on that.
  Painter paint(name == "Icon.New" ? 128 : layout::kIconSize, name == "Icon.New" ? 64 : layout::kIconSize);
  const Color ink = layout::kInk;
  if (name == "Icon.Coin") {
    paint.Fill([](Vector2 p) { return Circle(p, {0, 0}, 0.92f); }, layout::kCoinDark);
    paint.Fill([](Vector2 p) { return Circle(p, {0, 0.05f}, 0.86f); }, layout::kCoinGold);
    paint.Stroke([](Vector2 p) { return Circle(p, {0, 0.05f}, 0.66f); }, 0.06f, layout::kCoinDark);
    paint.Fill([](Vector2 p) { return Star5(p - Vector2(0, 0.02f), 0.42f, 0.5f); }, layout::kCoinDark);
    paint.Fill([](Vector2 p) { return Ellipse(p, {-0.38f, 0.42f}, {0.12f, 0.18f}); }, WithAlpha(kWhite, 0.6f));
  } else if (name == "Icon.Gear") {
    const auto gear = [](Vector2 p) {
      const float sector = 2 * kPi / 8;
      const float a = std::atan2(p.y, p.x);
      // Turns the point back by the nearest multiple of 45 degrees, so one tooth on the +x axis
      // stands for all eight. A point at 50 degrees rounds to sector 1 and is measured at 5
      // degrees.
      const Vector2 q = Rotate(p, -std::round(a / sector) * sector * kRad2Deg);
      const float tooth = RoundBox(q, {0.72f, 0}, {0.2f, 0.16f}, 0.05f);
      // Joins the disc and the teeth, then takes the hole out: the negated circle is positive
      // inside it, and max lets that win.
      return std::max(std::min(Circle(p, {0, 0}, 0.68f), tooth), -Circle(p, {0, 0}, 0.27f));
    };
    paint.Fill(gear, Mix(ink, kWhite, 0.35f));
  } else if (name == "Icon.Sound" || name == "Icon.Music") {
    if (name == "Icon.Sound") {
      // Subtracting 0.04 grows the polygon and rounds its corners. The other polygon icons with
      // such a term work the same way.
      paint.Fill([](Vector2 p) { return Polygon(p, {{-0.75f, -0.25f}, {-0.4f, -0.25f}, {0.02f, -0.62f}, {0.02f, 0.62f}, {-0.4f, 0.25f}, {-0.75f, 0.25f}}) - 0.04f; }, ink);
      paint.Fill([](Vector2 p) { return Arc(p, {0.05f, 0}, 0.35f, 0, 45, 0.06f); }, ink);
      paint.Fill([](Vector2 p) { return Arc(p, {0.05f, 0}, 0.65f, 0, 45, 0.06f); }, ink);
    } else {
      paint.Fill([](Vector2 p) { return Ellipse(Rotate(p - Vector2(-0.42f, -0.55f), 25), {0, 0}, {0.25f, 0.18f}); }, ink);
      paint.Fill([](Vector2 p) { return Ellipse(Rotate(p - Vector2(0.45f, -0.38f), 25), {0, 0}, {0.25f, 0.18f}); }, ink);
      paint.Fill([](Vector2 p) { return Segment(p, {-0.2f, -0.5f}, {-0.2f, 0.55f}, 0.055f); }, ink);
      paint.Fill([](Vector2 p) { return Segment(p, {0.67f, -0.33f}, {0.67f, 0.72f}, 0.055f); }, ink);
      paint.Fill([](Vector2 p) { return Polygon(p, {{-0.25f, 0.45f}, {0.72f, 0.62f}, {0.72f, 0.85f}, {-0.25f, 0.68f}}); }, ink);
    }
  } else if (name == "Icon.Vibration") {
    paint.Fill([](Vector2 p) { return RoundBox(p, {0, 0}, {0.32f, 0.62f}, 0.1f); }, ink);
    paint.Fill([](Vector2 p) { return RoundBox(p, {0, 0.04f}, {0.24f, 0.46f}, 0.04f); }, layout::kIconBlue);
    // Three strokes on each side form a zigzag. k % 2 swaps the inner and outer x, so each stroke
    // begins where the last one ended, at heights -0.36, -0.12, 0.12 and 0.36.
    for (float side : {-1.0f, 1.0f})
      for (int k = 0; k < 3; ++k) {
        const float y0 = -0.36f + 0.24f * static_cast<float>(k);
        const float x0 = side * 0.52f, x1 = side * 0.64f;
        paint.Fill([=](Vector2 p) { return Segment(p, {k % 2 ? x1 : x0, y0}, {k % 2 ? x0 : x1, y0 + 0.24f}, 0.045f); }, ink);
      }
  } else if (name == "Icon.Shop") {
    // The term 0.22 - p.y keeps only the ring's upper half as a handle. The darker band, from 0.11
    // to 0.25, is painted later and covers the cut ends.
    paint.Fill([](Vector2 p) { return std::max(std::abs(Circle(p, {0, 0.22f}, 0.3f)) - 0.07f, 0.22f - p.y); }, ink);
    paint.Fill([](Vector2 p) { return RoundBox(p, {0, -0.25f}, {0.62f, 0.5f}, 0.14f); }, layout::kAccent);
    paint.Fill([](Vector2 p) { return RoundBox(p, {0, 0.18f}, {0.62f, 0.07f}, 0.06f); }, layout::kAccentDark);
    paint.Fill([](Vector2 p) { return Heart((p - Vector2(0, -0.5f)) / 0.45f) * 0.45f; }, kWhite);
  } else if (name == "Icon.Gift") {
    paint.Fill([](Vector2 p) { return RoundBox(p, {0, -0.32f}, {0.62f, 0.45f}, 0.08f); }, layout::kAccent);
    paint.Fill([](Vector2 p) { return RoundBox(p, {0, 0.24f}, {0.74f, 0.14f}, 0.06f); }, layout::kAccentDark);
    // The ribbon runs from -0.78 to 0.38, the full height of box and lid, and must come after both
    // to lie over them.
    paint.Fill([](Vector2 p) { return RoundBox(p, {0, -0.2f}, {0.1f, 0.58f}, 0.02f); }, layout::kCoinGold);
    // The angle follows side, so the two loops mirror each other with their outer ends raised. The
    // knot is painted last to cover where they meet.
    for (float side : {-1.0f, 1.0f})
      paint.Fill([=](Vector2 p) { return std::abs(Ellipse(Rotate(p - Vector2(side * 0.22f, 0.56f), side * -20), {0, 0}, {0.22f, 0.15f})) - 0.06f; },
                 layout::kCoinGold);
    paint.Fill([](Vector2 p) { return Circle(p, {0, 0.48f}, 0.1f); }, layout::kCoinDark);
  } else if (name == "Icon.Next") {
    paint.Fill([](Vector2 p) { return Circle(p, {0, 0}, 0.92f); }, layout::kIconGreen);
    paint.Fill([](Vector2 p) { return Polygon(p, {{-0.5f, -0.17f}, {0.05f, -0.17f}, {0.05f, -0.45f}, {0.55f, 0}, {0.05f, 0.45f}, {0.05f, 0.17f}, {-0.5f, 0.17f}}) - 0.04f; },
               kWhite);
  } else if (name == "Icon.Restart") {
    // A circling arrow: the ring open at the top right, its head at the top pointing on
    // round the circle.
    paint.Fill([](Vector2 p) { return Circle(p, {0, 0}, 0.92f); }, layout::kAccent);
    // Facing 225 with 135 either side covers 90 to 360 degrees and leaves the top right quarter
    // open. The arc ends at (0, 0.48), which is the middle of the arrow head's base.
    paint.Fill([](Vector2 p) { return Arc(p, {0, 0}, 0.48f, 225, 135, 0.09f); }, kWhite);
    paint.Fill([](Vector2 p) { return Polygon(p, {{-0.04f, 0.8f}, {0.3f, 0.48f}, {-0.04f, 0.16f}}) - 0.03f; }, kWhite);
  } else if (name == "Icon.Close") {
    // A cross on a soft disc: it closes a panel, unlike the green arrow that moves on.
    paint.Fill([](Vector2 p) { return Circle(p, {0, 0}, 0.92f); }, layout::kAccentDark);
    paint.Fill([](Vector2 p) { return std::min(Segment(p, {-0.38f, -0.38f}, {0.38f, 0.38f}, 0.12f), Segment(p, {-0.38f, 0.38f}, {0.38f, -0.38f}, 0.12f)); },
               kWhite);
  } else if (name == "Icon.Back") {
    // The next arrow's mirror on the ink's colour: back to where the player came from.
    paint.Fill([](Vector2 p) { return Circle(p, {0, 0}, 0.92f); }, Mix(ink, kWhite, 0.35f));
    // The points are those of Icon.Next with x negated. Change both together to keep them a pair.
    paint.Fill([](Vector2 p) { return Polygon(p, {{0.5f, -0.17f}, {-0.05f, -0.17f}, {-0.05f, -0.45f}, {-0.55f, 0}, {-0.05f, 0.45f}, {-0.05f, 0.17f}, {0.5f, 0.17f}}) - 0.04f; },
               kWhite);
  } else if (name == "Icon.Camera") {
    paint.Fill([](Vector2 p) { return RoundBox(p, {-0.1f, 0.45f}, {0.25f, 0.14f}, 0.06f); }, ink);
    paint.Fill([](Vector2 p) { return RoundBox(p, {0, -0.05f}, {0.8f, 0.5f}, 0.16f); }, layout::kIconBlue);
    paint.Fill([](Vector2 p) { return Circle(p, {0, -0.05f}, 0.36f); }, kWhite);
    paint.Fill([](Vector2 p) { return Circle(p, {0, -0.05f}, 0.25f); }, ink);
    paint.Fill([](Vector2 p) { return Circle(p, {-0.08f, 0.03f}, 0.07f); }, WithAlpha(kWhite, 0.8f));
    paint.Fill([](Vector2 p) { return RoundBox(p, {0.55f, 0.25f}, {0.1f, 0.07f}, 0.03f); }, layout::kCoinGold);
  } else if (name == "Icon.Gallery") {
    const auto inner = [](Vector2 p) { return RoundBox(p, {0, 0}, {0.66f, 0.5f}, 0.04f); };
    paint.Fill([](Vector2 p) { return RoundBox(p, {0, 0}, {0.82f, 0.66f}, 0.12f); }, ink);
    paint.Fill(inner, Mix(layout::kIconBlue, kWhite, 0.55f));
    // The hills are clipped to the picture area, whose corners are rounded and which ends at x =
    // 0.66 while the polygons go on to 0.7.
    paint.Fill([&](Vector2 p) { return std::max(inner(p), Polygon(p, {{-0.7f, -0.5f}, {-0.2f, 0.15f}, {0.25f, -0.5f}})); }, layout::kIconGreen);
    paint.Fill([&](Vector2 p) { return std::max(inner(p), Polygon(p, {{-0.05f, -0.5f}, {0.3f, -0.05f}, {0.7f, -0.5f}})); }, Shade(layout::kIconGreen, 0.8f));
    paint.Fill([](Vector2 p) { return Circle(p, {0.38f, 0.25f}, 0.13f); }, layout::kCoinGold);
  } else if (name == "Icon.StarEmpty" || name == "Icon.StarFull") {
    // The star reaches 0.9 up and about 0.73 down, and adding 0.08 to p lowers it to sit roughly
    // in the middle.
    const auto star = [](Vector2 p) { return Star5(p + Vector2(0, 0.08f), 0.9f, 0.5f) + 0.0f; };
    if (name == "Icon.StarFull") {
      paint.Fill([&](Vector2 p) { return star(p) - 0.05f; }, layout::kCoinDark);
      paint.FillWith(star, [](Vector2 p) { return Mix(layout::kCoinDark, layout::kCoinGold, std::clamp(p.y + 0.9f, 0.0f, 1.0f)); });
      paint.Fill([](Vector2 p) { return Ellipse(Rotate(p - Vector2(-0.18f, 0.22f), -30), {0, 0}, {0.08f, 0.16f}); }, WithAlpha(kWhite, 0.6f));
    } else {
      paint.Fill(star, WithAlpha(layout::kLockGrey, 0.35f));
      // A stroke of 0.1 reaches 0.05 beyond the edge, as does the full star's outline, so an empty
      // and a full star have the same outer size.
      paint.Stroke(star, 0.1f, layout::kLockGrey);
    }
  } else if (name == "Icon.Lock") {
    paint.Fill([](Vector2 p) { return std::max(std::abs(Circle(p, {0, 0.18f}, 0.32f)) - 0.08f, 0.18f - p.y); }, Shade(layout::kLockGrey, 0.8f));
    // The legs take the ring's radius, 0.32, for their x and its half thickness, 0.08, for their
    // own, so they carry on from the cut ring without a step. They end at -0.05, behind the body
    // painted next.
    for (float side : {-1.0f, 1.0f})
      paint.Fill([=](Vector2 p) { return Segment(p, {side * 0.32f, 0.18f}, {side * 0.32f, -0.05f}, 0.08f); }, Shade(layout::kLockGrey, 0.8f));
    paint.Fill([](Vector2 p) { return RoundBox(p, {0, -0.38f}, {0.58f, 0.42f}, 0.12f); }, layout::kLockGrey);
    paint.Fill([](Vector2 p) { return std::min(Circle(p, {0, -0.3f}, 0.12f), Polygon(p, {{-0.08f, -0.34f}, {0.08f, -0.34f}, {0.05f, -0.6f}, {-0.05f, -0.6f}})); }, ink);
  } else if (name == "Icon.New") {
    paint.Fill([](Vector2 p) { return RoundBox(p, {0, 0}, {1.9f, 0.86f}, 0.45f); }, layout::kNewRed);
    // kStroke is half the width of a letter's stroke, so the letters reach 0.1 beyond the points
    // listed here.
    constexpr float kTop = 0.42f, kBottom = -0.42f, kStroke = 0.1f;
    const Vector2 strokes[][2] = {
        {{-1.25f, kBottom}, {-1.25f, kTop}}, {{-1.25f, kTop}, {-0.7f, kBottom}}, {{-0.7f, kBottom}, {-0.7f, kTop}},  // N
        {{-0.3f, kBottom}, {-0.3f, kTop}},   {{-0.3f, kTop}, {0.18f, kTop}},     {{-0.3f, 0}, {0.1f, 0}},
        {{-0.3f, kBottom}, {0.18f, kBottom}},  // E
        {{0.5f, kTop}, {0.68f, kBottom}},    {{0.68f, kBottom}, {0.86f, 0.12f}}, {{0.86f, 0.12f}, {1.04f, kBottom}},
        {{1.04f, kBottom}, {1.22f, kTop}},  // W
    };
    paint.Fill([&](Vector2 p) {
      // Starts far away, so the first stroke sets the distance and the nearest one wins.
      float d = 1e9f;
      for (const auto& s : strokes) d = std::min(d, Segment(p, s[0], s[1], kStroke));
      return d;
    }, kWhite);
  } else {
    // The name has the icon prefix but no drawing. DrawSprite passes the null on, and BuildSprites
    // then leaves the name out.
    return nullptr;
  }
  return paint.Finish();
}

// Emoji faces: a round face, its eyes and mouth by mood, readable at 128 pixels.
TextureRef EmojiPicture(std::string_view name) {
  Painter paint(128, 128);
  const Color ink = layout::kInk;
  const bool angry = name == "Emoji.Angry";
  const Color face = angry ? layout::kEmojiAngry : layout::kEmojiFace;
  paint.Fill([](Vector2 p) { return Circle(p, {0, 0}, 0.92f); }, Shade(face, 0.85f));
  paint.Fill([](Vector2 p) { return Circle(p, {0, 0.04f}, 0.86f); }, face);
  paint.Fill([](Vector2 p) { return Ellipse(p, {-0.35f, 0.5f}, {0.18f, 0.1f}); }, WithAlpha(kWhite, 0.45f));
  if (name == "Emoji.Love") {
    for (float side : {-1.0f, 1.0f})
      paint.Fill([side](Vector2 p) { return Heart((p - Vector2(side * 0.32f, 0.05f)) / 0.28f) * 0.28f; },
                 layout::kAccent);
  } else if (name == "Emoji.Wow") {
    for (float side : {-1.0f, 1.0f})
      paint.Fill([side](Vector2 p) { return Ellipse(p, {side * 0.3f, 0.22f}, {0.1f, 0.16f}); }, ink);
  } else {
    for (float side : {-1.0f, 1.0f})
      paint.Fill([side](Vector2 p) { return Ellipse(p, {side * 0.3f, 0.2f}, {0.09f, 0.13f}); }, ink);
  }
  // The brows drop from 0.5 at the outside to 0.38 near the nose, which makes the frown. They go
  // over the ordinary eyes painted above.
  if (angry)
    for (float side : {-1.0f, 1.0f})
      paint.Fill([side](Vector2 p) { return Segment(p, {side * 0.5f, 0.5f}, {side * 0.14f, 0.38f}, 0.05f); }, ink);
  if (name == "Emoji.Happy" || name == "Emoji.Love") {
    // Facing 270, this is the lower part of a circle and so curves up into a smile. The last
    // branch uses facing 90 for the opposite.
    paint.Fill([](Vector2 p) { return Arc(p, {0, -0.05f}, 0.42f, 270, 60, 0.07f); }, ink);
    for (float side : {-1.0f, 1.0f})
      paint.Fill([side](Vector2 p) { return Ellipse(p, {side * 0.55f, -0.12f}, {0.14f, 0.09f}); },
                 WithAlpha(layout::kEmojiCheek, 0.7f));
  } else if (name == "Emoji.Wow") {
    paint.Fill([](Vector2 p) { return Ellipse(p, {0, -0.4f}, {0.16f, 0.2f}); }, ink);
  } else {
    // Sad and angry: the mouth turned down.
    paint.Fill([](Vector2 p) { return Arc(p, {0, -0.75f}, 0.36f, 90, 50, 0.07f); }, ink);
  }
  return paint.Finish();
}

// The parts are views into name and hold only while its characters live. There is at least one
// part, so parts[0] exists even for an empty name, and a trailing dot adds an empty last part.
std::vector<std::string_view> Split(std::string_view name) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', start)) {
    parts.push_back(name.substr(start, dot - start));
    start = dot + 1;
  }
  parts.push_back(name.substr(start));
  return parts;
}

}  // namespace

TextureRef DrawSprite(std::string_view name) {
  const std::vector<std::string_view> parts = Split(name);
  // An unknown colour doesn't return here. The name goes on through the later tests, which it
  // fails if it is none of the listed names, and ends as null.
  if (parts.size() == 3 && parts[0] == "Reference" && IsFrameShape(parts[1]))
    if (const std::optional<Color> color = PaletteColor(parts[2])) return ReferencePicture(parts[1], *color);
  // A name such as Prize.Frame.Heart splits into three parts, the last of which picks the shape.
  if (parts.size() == 3 && parts[0] == "Prize" && parts[1] == "Frame" && IsFrameShape(parts[2])) return FramePrize(parts[2]);
  if (parts.size() == 3 && parts[0] == "Prize" && parts[1] == "Cup")
    if (const std::optional<Color> color = PaletteColor(parts[2])) return CupPrize(*color);
  if (name == layout::kPanelSprite) return PanelPicture();
  if (name == layout::kButtonSprite) return ButtonPicture();
  if (name == layout::kHandSprite) return HandPicture();
  if (name == layout::kStepIdleSprite || name == layout::kStepCurrentSprite || name == layout::kStepDoneSprite)
    return StepPicture(name);
  if (name == layout::kCustomerWaitingSprite || name == layout::kCustomerServedSprite)
    return CustomerPicture(name == layout::kCustomerServedSprite);
  if (parts.size() == 2 && parts[0] == "Icon") return IconPicture(name);
  // Emoji are matched against the layout's two lists and not by prefix, since EmojiPicture has no
  // null result: a name it doesn't know would get the sad face.
  const auto isEmoji = [name](const auto& names) { return std::find(names.begin(), names.end(), name) != names.end(); };
  if (isEmoji(layout::kGoodEmojiSprites) || isEmoji(layout::kBadEmojiSprites)) return EmojiPicture(name);
  return nullptr;
}

// The list BuildSprites draws from. A sprite that DrawSprite can paint but that no table or entry
// here names won't be in the map.
std::vector<std::string_view> SpriteNames() {
  std::vector<std::string_view> names(layout::kReferenceSprites.begin(), layout::kReferenceSprites.end());
  names.insert(names.end(), layout::kPrizeSprites.begin(), layout::kPrizeSprites.end());
  names.insert(names.end(), layout::kIconSprites.begin(), layout::kIconSprites.end());
  names.insert(names.end(), layout::kGoodEmojiSprites.begin(), layout::kGoodEmojiSprites.end());
  names.insert(names.end(), layout::kBadEmojiSprites.begin(), layout::kBadEmojiSprites.end());
  names.insert(names.end(), {layout::kPanelSprite, layout::kButtonSprite, layout::kHandSprite, layout::kStepIdleSprite,
                             layout::kStepCurrentSprite, layout::kStepDoneSprite, layout::kCustomerWaitingSprite,
                             layout::kCustomerServedSprite});
  return names;
}

std::map<std::string, SpriteRef, std::less<>> BuildSprites() {
  // The pixels depend on nothing but the names, so they are drawn once per process and
  // every build gets its own copy: one run painting or reloading a texture never reaches
  // another's, and a test suite that starts hundreds of sessions draws only once.
  static const std::map<std::string, Texture, std::less<>> drawn = [] {
    std::map<std::string, Texture, std::less<>> pictures;
    for (std::string_view name : SpriteNames()) {
      const TextureRef texture = DrawSprite(name);
      // A name that can't be drawn is dropped without an error, so looking it up in the result
      // finds no entry. If a name is listed twice, the first picture stays.
      if (texture) pictures.emplace(std::string(name), *texture);
    }
    return pictures;
  }();
  std::map<std::string, SpriteRef, std::less<>> sprites;
  // make_shared copies the pixels out of the shared map, which itself stays unchanged after the
  // first call.
  for (const auto& [name, texture] : drawn)
    sprites.emplace(name, std::make_shared<const Sprite>(Sprite{name, std::make_shared<Texture>(texture)}));
  return sprites;
}

}  // namespace lb::spritegen
