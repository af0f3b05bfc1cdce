#include "platform/painting.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "platform/engine.h"
#include "platform/game_object.h"

namespace lb {
namespace {

// Peak drift of the swirl at flowSpeed 1, in pixels per second: visible over a few
// seconds, never a stir.
constexpr float kFlowPixelsPerSecond = 4.0f;
// Share of the gap to the neighbours' mean closed per second at flowSpeed 1: enough to
// blur the edges between poured colours, not enough to wash them out.
constexpr float kDiffusionPerSecond = 0.6f;
// The second vortex pair breathes slowly so the swirl does not settle into one circle.
constexpr float kSecondModeStrength = 0.35f;
constexpr float kSecondModeRate = 0.4f;  // radians per second of flow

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
  const float keep = dst.a * (1.0f - srcAlpha);
  const float outAlpha = srcAlpha + keep;
  if (outAlpha <= 0.0f) return {0, 0, 0, 0};
  return {(src.r * srcAlpha + dst.r * keep) / outAlpha, (src.g * srcAlpha + dst.g * keep) / outAlpha,
          (src.b * srcAlpha + dst.b * keep) / outAlpha, outAlpha};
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

void PaintableSurface::Paint(const Brush& brush, Vector2 textureCoord) {
  const int w = width();
  const int h = height();
  const float radius = brush.scale * static_cast<float>(w);
  const float alpha = Clamp01(brush.color.a) * Clamp01(brush.opacity);
  if (!(radius > 0.0f) || !(alpha > 0.0f) || !std::isfinite(textureCoord.x) || !std::isfinite(textureCoord.y))
    return;

  const float cx = textureCoord.x * static_cast<float>(w);
  const float cy = textureCoord.y * static_cast<float>(h);
  // Clamp in float first: a stamp far off the texture must not overflow the int bounds.
  const int x0 = static_cast<int>(std::clamp(std::floor(cx - radius), 0.0f, static_cast<float>(w)));
  const int x1 = static_cast<int>(std::clamp(std::ceil(cx + radius), 0.0f, static_cast<float>(w)));
  const int y0 = static_cast<int>(std::clamp(std::floor(cy - radius), 0.0f, static_cast<float>(h)));
  const int y1 = static_cast<int>(std::clamp(std::ceil(cy + radius), 0.0f, static_cast<float>(h)));

  const Color color{Clamp01(brush.color.r), Clamp01(brush.color.g), Clamp01(brush.color.b), 1};
  Texture& texture = *surfaceTexture;
  const bool round = brush.shape != BrushShape::square;
  for (int y = y0; y < y1; ++y) {
    const float dy = static_cast<float>(y) + 0.5f - cy;
    // A round brush covers only the chord of this row; the pixels either side of it would
    // come out uncovered anyway, so skipping them saves a fifth of the stamp and changes
    // no pixel. Half a pixel of slack keeps every pixel centre of the chord inside.
    int rowX0 = x0, rowX1 = x1;
    if (round) {
      const float left = radius * radius - dy * dy;
      if (left < 0.0f) continue;
      const float half = std::sqrt(left) + 0.5f;
      rowX0 = std::max(x0, static_cast<int>(std::floor(cx - half)));
      rowX1 = std::min(x1, static_cast<int>(std::ceil(cx + half)));
    }
    for (int x = rowX0; x < rowX1; ++x) {
      const float cover = Coverage(brush, static_cast<float>(x) + 0.5f - cx, dy, radius);
      if (cover <= 0.0f) continue;
      const size_t i = static_cast<size_t>(y) * w + x;
      field[i] = SourceOver(color, alpha * cover, field[i]);
      const Color32 pixel = FastColor32(field[i]);
      if (texture.pixels[i] != pixel) {
        texture.pixels[i] = pixel;
        changed = true;
      }
    }
  }
}

void PaintableSurface::Clear(const Color& color) {
  const Color clamped{Clamp01(color.r), Clamp01(color.g), Clamp01(color.b), Clamp01(color.a)};
  std::fill(field.begin(), field.end(), clamped);
  std::fill(surfaceTexture->pixels.begin(), surfaceTexture->pixels.end(), ToColor32(clamped));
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
  if (flowSpeed > 0.0f && dt > 0.0f) AdvanceFlow(dt);
}

void PaintableSurface::LateUpdate() {
  if (!changed) return;
  ++surfaceTexture->version;
  changed = false;
}

void PaintableSurface::AdvanceFlow(float deltaTime) {
  if (!(flowSpeed > 0.0f) || !(deltaTime > 0.0f)) return;
  flowTime += deltaTime;
  const int w = width();
  const int h = height();
  const float maxX = static_cast<float>(w - 1);
  const float maxY = static_cast<float>(h - 1);

  // Advection: every pixel takes the colour that the swirl carries into it, read
  // bilinearly from where it was a frame ago. The swirl is the curl of a stream function
  // of two vortex modes that vanish on the border, so no colour leaks out or piles up.
  const float second = 2.0f * kSecondModeStrength * std::cos(kSecondModeRate * static_cast<float>(flowTime));
  const float pixelScale = flowSpeed * kFlowPixelsPerSecond * static_cast<float>(std::min(w, h)) * deltaTime;
  const float stepX = pixelScale / static_cast<float>(h);
  const float stepY = pixelScale / static_cast<float>(w);
  for (int y = 0; y < h; ++y) {
    const float* row = &rowTerms[static_cast<size_t>(y) * 4];
    for (int x = 0; x < w; ++x) {
      const float* column = &columnTerms[static_cast<size_t>(x) * 4];
      const float alongV = column[0] * row[1] + second * column[2] * row[3];
      const float alongU = column[1] * row[0] + second * column[3] * row[2];
      const float sx = std::clamp(static_cast<float>(x) - stepX * alongV, 0.0f, maxX);
      const float sy = std::clamp(static_cast<float>(y) + stepY * alongU, 0.0f, maxY);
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
      scratch[static_cast<size_t>(y) * w + x] = Mix(Mix(a, b, fx), Mix(c, d, fx), fy);
    }
  }

  // Diffusion: each pixel moves a little towards the mean of its four neighbours (the
  // border repeats itself). Capped at a quarter so a long frame cannot overshoot.
  const float k = std::min(kDiffusionPerSecond * flowSpeed * deltaTime, 0.25f);
  for (int y = 0; y < h; ++y) {
    const size_t up = static_cast<size_t>(std::min(y + 1, h - 1)) * w;
    const size_t down = static_cast<size_t>(std::max(y - 1, 0)) * w;
    const size_t here = static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const int left = std::max(x - 1, 0);
      const int right = std::min(x + 1, w - 1);
      const Color& c = scratch[here + x];
      const Color& n = scratch[up + x];
      const Color& s = scratch[down + x];
      const Color& e = scratch[here + right];
      const Color& o = scratch[here + left];
      const Color mean{(n.r + s.r + e.r + o.r) * 0.25f, (n.g + s.g + e.g + o.g) * 0.25f,
                       (n.b + s.b + e.b + o.b) * 0.25f, (n.a + s.a + e.a + o.a) * 0.25f};
      field[here + x] = Mix(c, mean, k);
    }
  }
  WriteBack();
}

void PaintableSurface::WriteBack() {
  std::vector<Color32>& pixels = surfaceTexture->pixels;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Color32 pixel = FastColor32(field[i]);
    if (pixels[i] != pixel) {
      pixels[i] = pixel;
      changed = true;
    }
  }
}

}  // namespace lb
