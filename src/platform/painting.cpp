#include "platform/painting.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "platform/engine.h"
#include "platform/game_object.h"

namespace lb {
namespace {

// Peak drift of the swirl at flowSpeed 1, in pixels per second of fresh paint: the edge of
// a stroke creeps a few pixels while it dries, the stroke itself stays put.
constexpr float kFlowPixelsPerSecond = 2.5f;
// Share of the gap to the neighbours' mean closed per second at flowSpeed 1: enough to
// soften the edges between poured colours, not enough to wash them out.
constexpr float kDiffusionPerSecond = 0.6f;
// Pixels round a stamp's box that turn wet with it: as far as its edge can creep.
constexpr int kWetRim = 4;
// The second vortex pair breathes slowly so the swirl does not settle into one circle.
constexpr float kSecondModeStrength = 0.35f;
constexpr float kSecondModeRate = 0.4f;  // radians per second of flow
// Side of the square pieces of the wet box the flow skips when nothing in them can move.
constexpr int kFlowTile = 16;

float Smoothstep(float t) { return t * t * (3.0f - 2.0f * t); }

// How strongly the brush covers a pixel whose centre lies (dx, dy) pixels from the stamp's
// centre, for a brush of the given radius in pixels.
float Coverage(const Brush& brush, float dx, float dy, float radius) {
  switch (brush.shape) {
    case BrushShape::square:
      return std::fabs(dx) <= radius && std::fabs(dy) <= radius ? 1.0f : 0.0f;
    case BrushShape::roundHard:
      return dx * dx + dy * dy <= radius * radius ? 1.0f : 0.0f;
    case BrushShape::roundSoft: {
      const float d = std::sqrt(dx * dx + dy * dy) / radius;
      if (d >= 1.0f) return 0.0f;
      const float hardness = Clamp01(brush.hardness);
      if (d <= hardness) return 1.0f;
      return 1.0f - Smoothstep((d - hardness) / (1.0f - hardness));
    }
  }
  return 0.0f;
}

// Straight (unpremultiplied) alpha, source over destination.
Color SourceOver(const Color& src, float srcAlpha, const Color& dst) {
  // Over an opaque pixel the result stays opaque and needs no division: the resin under a
  // pour's soft rim, which is blended again every frame of the pour.
  if (dst.a >= 1.0f) {
    const float keep = 1.0f - srcAlpha;
    return {src.r * srcAlpha + dst.r * keep, src.g * srcAlpha + dst.g * keep, src.b * srcAlpha + dst.b * keep, 1.0f};
  }
  const float keep = dst.a * (1.0f - srcAlpha);
  const float outAlpha = srcAlpha + keep;
  if (outAlpha <= 0.0f) return {0, 0, 0, 0};
  return {(src.r * srcAlpha + dst.r * keep) / outAlpha, (src.g * srcAlpha + dst.g * keep) / outAlpha,
          (src.b * srcAlpha + dst.b * keep) / outAlpha, outAlpha};
}

// Within a hundred-thousandth in every channel: closer than any blend of the same colour
// could still move its 8-bit value.
inline bool Converged(const Color& pixel, const Color& paint) {
  constexpr float kNear = 1e-5f;
  return std::fabs(pixel.r - paint.r) < kNear && std::fabs(pixel.g - paint.g) < kNear &&
         std::fabs(pixel.b - paint.b) < kNear && std::fabs(pixel.a - paint.a) < kNear;
}

inline Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// ToColor32 without the libm call: adding and removing 1.5 * 2^23 rounds a float in
// 0..255 to the nearest integer, halves to even, exactly as nearbyint does in the default
// rounding mode (and as long as nobody builds this file with -ffast-math). The flow
// converts every pixel every frame, and libm's call was half of its cost.
inline std::uint8_t FastByte(float channel) {
  constexpr float kRounder = 12582912.0f;
  const float scaled = Clamp01(channel) * 255.0f;
  return static_cast<std::uint8_t>((scaled + kRounder) - kRounder);
}

inline Color32 FastColor32(const Color& c) { return {FastByte(c.r), FastByte(c.g), FastByte(c.b), FastByte(c.a)}; }

// Four swirl terms per column (or row) at the pixel centre's coordinate u.
void FillTerms(std::vector<float>& terms, int count) {
  terms.resize(static_cast<size_t>(count) * 4);
  constexpr float kPi = std::numbers::pi_v<float>;
  for (int i = 0; i < count; ++i) {
    const float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    terms[i * 4 + 0] = std::sin(kPi * u);
    terms[i * 4 + 1] = std::cos(kPi * u);
    terms[i * 4 + 2] = std::sin(2 * kPi * u);
    terms[i * 4 + 3] = std::cos(2 * kPi * u);
  }
}

}  // namespace

PaintableSurface::PaintableSurface(int width, int height, Color baseColor) {
  assert(width > 0 && height > 0 && "a paintable surface needs at least one pixel");
  width = std::max(width, 1);
  height = std::max(height, 1);
  const size_t count = static_cast<size_t>(width) * height;
  surfaceTexture = std::make_shared<Texture>(width, height);
  field.resize(count);
  scratch.resize(count);
  wetUntil.resize(count, 0.0f);
  tileMoves.reserve(static_cast<size_t>((width + kFlowTile - 1) / kFlowTile) * ((height + kFlowTile - 1) / kFlowTile));
  FillTerms(columnTerms, width);
  FillTerms(rowTerms, height);
  Clear(baseColor);
}

void PaintableSurface::SetRenderer(MeshRenderer* renderer) {
  target = renderer;
  if (renderer) renderer->material.mainTexture = surfaceTexture;
}

void PaintableSurface::Awake() {
  if (!target) SetRenderer(gameObject().GetComponent<MeshRenderer>());
}

void PaintableSurface::Paint(const Brush& brush, Vector2 textureCoord) { PaintStroke(brush, textureCoord, textureCoord); }

void PaintableSurface::PaintStroke(const Brush& brush, Vector2 from, Vector2 to) {
  const int w = width();
  const int h = height();
  const float radius = brush.scale * static_cast<float>(w);
  const float alpha = Clamp01(brush.color.a) * Clamp01(brush.opacity);
  if (!(radius > 0.0f) || !(alpha > 0.0f) || !std::isfinite(from.x) || !std::isfinite(from.y) ||
      !std::isfinite(to.x) || !std::isfinite(to.y))
    return;

  // In pixels; the segment from a to b, a single stamp when they meet.
  const Vector2 a(from.x * static_cast<float>(w), from.y * static_cast<float>(h));
  const Vector2 b(to.x * static_cast<float>(w), to.y * static_cast<float>(h));
  const Vector2 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  // Clamp in float first: a stamp far off the texture must not overflow the int bounds.
  const auto bound = [](float v, int size) { return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(size))); };
  const int x0 = bound(std::floor(std::min(a.x, b.x) - radius), w);
  const int x1 = bound(std::ceil(std::max(a.x, b.x) + radius), w);
  const int y0 = bound(std::floor(std::min(a.y, b.y) - radius), h);
  const int y1 = bound(std::ceil(std::max(a.y, b.y) + radius), h);

  const Color color{Clamp01(brush.color.r), Clamp01(brush.color.g), Clamp01(brush.color.b), 1};
  const Color32 solid = FastColor32(color);
  Texture& texture = *surfaceTexture;
  const bool round = brush.shape != BrushShape::square;
  const bool single = length2 <= 0.0f;
  const bool opaque = alpha >= 1.0f;
  const bool softStamp = opaque && brush.shape == BrushShape::roundSoft;
  const float invLength2 = single ? 0.0f : 1.0f / length2;
  const float sweepLength = std::sqrt(length2);
  const float hardness = Clamp01(brush.hardness);
  const float invRadius = 1.0f / radius;
  const float invSoftWidth = hardness < 1.0f ? 1.0f / (1.0f - hardness) : 0.0f;
  for (int y = y0; y < y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    // A round stamp covers only the chord of this row; the pixels either side of it would
    // come out uncovered anyway, so skipping them saves a fifth of the stamp and changes
    // no pixel. Half a pixel of slack keeps every pixel centre of the chord inside.
    // A short sweep (a pouring finger as the camera zooms) reaches no further than that
    // disc grown by the sweep's length.
    int rowX0 = x0, rowX1 = x1;
    if (round && (single || sweepLength < radius)) {
      const float reach = single ? radius : radius + sweepLength + 1.0f;
      const float dy = py - a.y;
      const float left = reach * reach - dy * dy;
      if (left < 0.0f) continue;
      const float half = std::sqrt(left) + 0.5f;
      rowX0 = std::max(x0, static_cast<int>(std::floor(a.x - half)));
      rowX1 = std::min(x1, static_cast<int>(std::ceil(a.x + half)));
    }
    // The part of a single stamp's chord that the brush covers fully, a pixel inside its
    // exact edge so rounding cannot matter: opaque paint there replaces what was, with no
    // coverage to work out. A full pour's stamp covers the whole resin every frame.
    int solidX0 = rowX1, solidX1 = rowX1;
    // For a sweep, the disc round its start: a pixel that near the start is that near the
    // sweep, and a finger that pours moves little in a frame.
    if (round && opaque) {
      const float full = brush.shape == BrushShape::roundHard ? radius : Clamp01(brush.hardness) * radius;
      const float left = full * full - (py - a.y) * (py - a.y);
      if (left > 0.0f) {
        const float half = std::sqrt(left) - 1.0f;
        solidX0 = std::clamp(static_cast<int>(std::ceil(a.x - half)), rowX0, rowX1);
        solidX1 = std::clamp(static_cast<int>(std::floor(a.x + half)), solidX0, rowX1);
      }
    }
    const size_t rowStart = static_cast<size_t>(y) * w;
    for (int x = solidX0; x < solidX1; ++x) {
      Color32& pixel = texture.pixels[rowStart + x];
      Color& here = field[rowStart + x];
      // A pour held in place covers last frame's paint again: what already is the paint is
      // only read, not written, which halves the stamp's cost as the spreading pour grows.
      if (pixel == solid && here == color) continue;
      here = color;
      if (pixel != solid) {
        pixel = solid;
        changed = true;
      }
    }
    if (softStamp) {
      // A soft stamp or sweep of opaque paint, the pour's: its rim either side of the
      // chord, with the brush's constants worked out once rather than per pixel.
      const auto rim = [&](int from, int until) {
        for (int x = from; x < until; ++x) {
          Color& here = field[rowStart + x];
          // A pixel that already shows the paint keeps showing it, however much more of it
          // lands: every blend towards it stays on the same side of each 8-bit step.
          if (texture.pixels[rowStart + x] == solid || Converged(here, color)) continue;
          const Vector2 p(static_cast<float>(x) + 0.5f, py);
          const Vector2 nearest = single ? a : a + ab * std::clamp(glm::dot(p - a, ab) * invLength2, 0.0f, 1.0f);
          const float dx = p.x - nearest.x;
          const float dy = p.y - nearest.y;
          const float d = std::sqrt(dx * dx + dy * dy) * invRadius;
          if (d >= 1.0f) continue;
          const float cover = d <= hardness ? 1.0f : 1.0f - Smoothstep((d - hardness) * invSoftWidth);
          here = cover >= 1.0f ? color : SourceOver(color, cover, here);
          const Color32 pixel = cover >= 1.0f ? solid : FastColor32(here);
          Color32& shown = texture.pixels[rowStart + x];
          if (shown != pixel) {
            shown = pixel;
            changed = true;
          }
        }
      };
      rim(rowX0, solidX0);
      rim(solidX1, rowX1);
      continue;
    }
    for (int x = rowX0; x < rowX1; ++x) {
      if (x == solidX0) x = solidX1;
      if (x >= rowX1) break;
      const Vector2 p(static_cast<float>(x) + 0.5f, py);
      // The nearest point of the sweep.
      Vector2 nearest = a;
      if (!single) nearest = a + ab * std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f);
      const size_t i = static_cast<size_t>(y) * w + x;
      // Opaque paint over a pixel already of its colour leaves it so: the rim of a pour
      // held in one place is blended again every frame and has long since taken the colour.
      if (opaque && Converged(field[i], color)) continue;
      const float cover = Coverage(brush, p.x - nearest.x, p.y - nearest.y, radius);
      if (cover <= 0.0f) continue;
      const float strength = alpha * cover;
      // Opaque paint at full strength replaces what was there: a wide pour covers most of
      // the resin at once, and skipping the blend keeps that cheap.
      field[i] = strength >= 1.0f ? color : SourceOver(color, strength, field[i]);
      const Color32 pixel = strength >= 1.0f ? solid : FastColor32(field[i]);
      if (texture.pixels[i] != pixel) {
        texture.pixels[i] = pixel;
        changed = true;
      }
    }
  }
  // The paint and a rim round it are wet, so fresh paint can blend into what is next to it.
  if (x1 > x0 && y1 > y0)
    Wet(std::max(x0 - kWetRim, 0), std::max(y0 - kWetRim, 0), std::min(x1 + kWetRim, w), std::min(y1 + kWetRim, h));
}

void PaintableSurface::Wet(int x0, int y0, int x1, int y1) {
  const double until = clock + kWetSeconds;
  const int w = width();
  for (int y = y0; y < y1; ++y)
    std::fill_n(&wetUntil[static_cast<size_t>(y) * w + x0], x1 - x0, static_cast<float>(until));
  if (!wet()) {
    wetX0 = x0;
    wetY0 = y0;
    wetX1 = x1;
    wetY1 = y1;
  } else {
    wetX0 = std::min(wetX0, x0);
    wetY0 = std::min(wetY0, y0);
    wetX1 = std::max(wetX1, x1);
    wetY1 = std::max(wetY1, y1);
  }
  wetBoxUntil = until;
}

void PaintableSurface::Clear(const Color& color) {
  const Color clamped{Clamp01(color.r), Clamp01(color.g), Clamp01(color.b), Clamp01(color.a)};
  std::fill(field.begin(), field.end(), clamped);
  std::fill(surfaceTexture->pixels.begin(), surfaceTexture->pixels.end(), ToColor32(clamped));
  // An even colour has nothing to flow.
  std::fill(wetUntil.begin(), wetUntil.end(), 0.0f);
  wetX0 = wetY0 = wetX1 = wetY1 = 0;
  changed = true;
}

Color32 PaintableSurface::ReadPixel(Vector2 textureCoord) const {
  const int w = width();
  const int h = height();
  auto index = [](float coord, int size) {
    if (!std::isfinite(coord)) return 0;
    return static_cast<int>(std::clamp(std::floor(coord * static_cast<float>(size)), 0.0f,
                                       static_cast<float>(size - 1)));
  };
  return surfaceTexture->At(index(textureCoord.x, w), index(textureCoord.y, h));
}

void PaintableSurface::Update() {
  const float dt = engine().time().deltaTime;
  if (!(dt > 0.0f)) return;
  clock += dt;
  if (wet() && clock >= wetBoxUntil) wetX0 = wetY0 = wetX1 = wetY1 = 0;
  if (!(flowSpeed > 0.0f) || !wet()) {
    flowDebt = 0;
    return;
  }
  // A fixed step, so the flow looks and costs the same at any frame rate; a long frame
  // runs at most a few steps rather than catching up for ever.
  constexpr float kStep = 1.0f / kFlowStepsPerSecond;
  flowDebt = std::min(flowDebt + dt, 4 * kStep);
  while (flowDebt >= kStep) {
    flowDebt -= kStep;
    AdvanceFlow(kStep);
  }
}

void PaintableSurface::LateUpdate() {
  if (!changed) return;
  ++surfaceTexture->version;
  changed = false;
}

void PaintableSurface::AdvanceFlow(float deltaTime) {
  if (!(flowSpeed > 0.0f) || !(deltaTime > 0.0f) || !wet()) return;
  flowTime += deltaTime;
  const int w = width();
  const int h = height();
  const float maxX = static_cast<float>(w - 1);
  const float maxY = static_cast<float>(h - 1);
  // The wet box, and one more pixel round it that the diffusion reads.
  const int bx0 = std::max(wetX0 - 1, 0), by0 = std::max(wetY0 - 1, 0);
  const int bx1 = std::min(wetX1 + 1, w), by1 = std::min(wetY1 + 1, h);
  for (int y = by0; y < by1; ++y)
    std::copy_n(&field[static_cast<size_t>(y) * w + bx0], bx1 - bx0, &scratch[static_cast<size_t>(y) * w + bx0]);
  // In float: the clock's few tens of seconds keep far more precision than a step needs.
  const float now = static_cast<float>(clock);
  constexpr float kPerWetSecond = 1.0f / kWetSeconds;
  const auto wetness = [this, now](size_t i) { return std::clamp((wetUntil[i] - now) * kPerWetSecond, 0.0f, 1.0f); };

  const float second = 2.0f * kSecondModeStrength * std::cos(kSecondModeRate * static_cast<float>(flowTime));
  const float pixelScale = flowSpeed * kFlowPixelsPerSecond * static_cast<float>(std::min(w, h)) * deltaTime;
  const float stepX = pixelScale / static_cast<float>(h);
  const float stepY = pixelScale / static_cast<float>(w);
  // How far a step reads from a pixel: the swirl's drift (its two modes add up to at most
  // 1 + 2 * kSecondModeStrength times the step), the bilinear neighbour, the diffusion's.
  const int reach = static_cast<int>(std::ceil((1.0f + 2.0f * kSecondModeStrength) * std::max(stepX, stepY))) + 2;

  // The wet box in tiles. A tile whose paint is all dry, or which lies inside one even
  // colour as far as the step reads, would come out as it went in: it is left alone. A
  // whole resin of one poured colour still wet is most of a step otherwise.
  const int tilesX = (wetX1 - wetX0 + kFlowTile - 1) / kFlowTile;
  const int tilesY = (wetY1 - wetY0 + kFlowTile - 1) / kFlowTile;
  tileMoves.assign(static_cast<size_t>(tilesX) * tilesY, 0);
  for (int ty = 0; ty < tilesY; ++ty)
    for (int tx = 0; tx < tilesX; ++tx) {
      const int x0 = wetX0 + tx * kFlowTile, x1 = std::min(x0 + kFlowTile, wetX1);
      const int y0 = wetY0 + ty * kFlowTile, y1 = std::min(y0 + kFlowTile, wetY1);
      bool anyWet = false;
      for (int y = y0; y < y1 && !anyWet; ++y)
        for (int x = x0; x < x1; ++x)
          if (wetUntil[static_cast<size_t>(y) * w + x] > now) {
            anyWet = true;
            break;
          }
      if (!anyWet) continue;
      const int rx0 = std::max(x0 - reach, 0), rx1 = std::min(x1 + reach, w);
      const int ry0 = std::max(y0 - reach, 0), ry1 = std::min(y1 + reach, h);
      const Color even = field[static_cast<size_t>(ry0) * w + rx0];
      bool uneven = false;
      for (int y = ry0; y < ry1 && !uneven; ++y) {
        const Color* row = &field[static_cast<size_t>(y) * w];
        for (int x = rx0; x < rx1; ++x)
          if (row[x].r != even.r || row[x].g != even.g || row[x].b != even.b || row[x].a != even.a) {
            uneven = true;
            break;
          }
      }
      tileMoves[static_cast<size_t>(ty) * tilesX + tx] = uneven ? 1 : 0;
    }
  const auto moves = [&](int x, int y) {
    return tileMoves[static_cast<size_t>((y - wetY0) / kFlowTile) * tilesX + (x - wetX0) / kFlowTile] != 0;
  };

  // Advection: every wet pixel takes the colour that the swirl carries into it, read
  // bilinearly from where it was a step ago; the wetter, the further. The swirl is the curl
  // of a stream function of two vortex modes that vanish on the border, so no colour leaks
  // out or piles up.
  for (int y = wetY0; y < wetY1; ++y) {
    const float* row = &rowTerms[static_cast<size_t>(y) * 4];
    for (int x = wetX0; x < wetX1; ++x) {
      if (!moves(x, y)) {
        x = std::min(wetX1, wetX0 + ((x - wetX0) / kFlowTile + 1) * kFlowTile) - 1;
        continue;
      }
      const size_t here = static_cast<size_t>(y) * w + x;
      const float wetHere = wetness(here);
      if (wetHere <= 0.0f) continue;
      const float* column = &columnTerms[static_cast<size_t>(x) * 4];
      const float alongV = column[0] * row[1] + second * column[2] * row[3];
      const float alongU = column[1] * row[0] + second * column[3] * row[2];
      const float sx = std::clamp(static_cast<float>(x) - stepX * wetHere * alongV, 0.0f, maxX);
      const float sy = std::clamp(static_cast<float>(y) + stepY * wetHere * alongU, 0.0f, maxY);
      const int ix = std::min(static_cast<int>(sx), w - 2 < 0 ? 0 : w - 2);
      const int iy = std::min(static_cast<int>(sy), h - 2 < 0 ? 0 : h - 2);
      const int jx = std::min(ix + 1, w - 1);
      const int jy = std::min(iy + 1, h - 1);
      const float fx = sx - static_cast<float>(ix);
      const float fy = sy - static_cast<float>(iy);
      const Color& a = field[static_cast<size_t>(iy) * w + ix];
      const Color& b = field[static_cast<size_t>(iy) * w + jx];
      const Color& c = field[static_cast<size_t>(jy) * w + ix];
      const Color& d = field[static_cast<size_t>(jy) * w + jx];
      // Lerps rather than four weights: an even colour stays exactly itself.
      scratch[here] = Mix(Mix(a, b, fx), Mix(c, d, fx), fy);
    }
  }

  // Diffusion: each wet pixel moves a little towards the mean of its four neighbours (the
  // border repeats itself). Capped at a quarter so a long step cannot overshoot.
  const float k = std::min(kDiffusionPerSecond * flowSpeed * deltaTime, 0.25f);
  for (int y = wetY0; y < wetY1; ++y) {
    const size_t up = static_cast<size_t>(std::min(y + 1, h - 1)) * w;
    const size_t down = static_cast<size_t>(std::max(y - 1, 0)) * w;
    const size_t here = static_cast<size_t>(y) * w;
    for (int x = wetX0; x < wetX1; ++x) {
      if (!moves(x, y)) {
        x = std::min(wetX1, wetX0 + ((x - wetX0) / kFlowTile + 1) * kFlowTile) - 1;
        continue;
      }
      const float wetHere = wetness(here + x);
      if (wetHere <= 0.0f) continue;
      const int left = std::max(x - 1, 0);
      const int right = std::min(x + 1, w - 1);
      const Color& c = scratch[here + x];
      const Color& n = scratch[up + x];
      const Color& s = scratch[down + x];
      const Color& e = scratch[here + right];
      const Color& o = scratch[here + left];
      const Color mean{(n.r + s.r + e.r + o.r) * 0.25f, (n.g + s.g + e.g + o.g) * 0.25f,
                       (n.b + s.b + e.b + o.b) * 0.25f, (n.a + s.a + e.a + o.a) * 0.25f};
      field[here + x] = Mix(c, mean, k * wetHere);
    }
  }
  for (int ty = 0; ty < tilesY; ++ty)
    for (int tx = 0; tx < tilesX; ++tx)
      if (tileMoves[static_cast<size_t>(ty) * tilesX + tx]) {
        const int x0 = wetX0 + tx * kFlowTile, y0 = wetY0 + ty * kFlowTile;
        WriteBack(x0, y0, std::min(x0 + kFlowTile, wetX1), std::min(y0 + kFlowTile, wetY1));
      }
}

void PaintableSurface::WriteBack(int x0, int y0, int x1, int y1) {
  std::vector<Color32>& pixels = surfaceTexture->pixels;
  const int w = width();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const Color32 pixel = FastColor32(field[i]);
      if (pixels[i] != pixel) {
        pixels[i] = pixel;
        changed = true;
      }
    }
}

}  // namespace lb
