#pragma once

// Flat drawing into a picture's pixels, shared by the order's reference picture and the gallery's
// flat pendant: both paint the same frame, resin and decoration shapes the same way.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render.h"

namespace lb::picture_fill {

inline Color Opaque(const Color32& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1}; }

// Even-odd: whether p lies inside the polygon.
inline bool Inside(const std::vector<Vector2>& polygon, Vector2 p) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Vector2 a = polygon[i], b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return !polygon.empty() && inside;
}

// Fills a polygon (picture pixels) row by row, even-odd, asking colourAt for each pixel
// whose centre lies inside.
template <class ColourAt>
void FillPolygon(Texture& texture, const std::vector<Vector2>& polygon, ColourAt colourAt) {
  if (polygon.size() < 3) return;
  std::vector<float> crossings;
  for (int y = 0; y < texture.height; ++y) {
    const float cy = static_cast<float>(y) + 0.5f;
    crossings.clear();
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
      const Vector2 a = polygon[i], b = polygon[j];
      if ((a.y > cy) != (b.y > cy)) crossings.push_back(a.x + (cy - a.y) / (b.y - a.y) * (b.x - a.x));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      const int x0 = std::max(0, static_cast<int>(std::ceil(crossings[k] - 0.5f)));
      const int x1 = std::min(texture.width - 1, static_cast<int>(std::floor(crossings[k + 1] - 0.5f)));
      for (int x = x0; x <= x1; ++x) texture.At(x, y) = colourAt(x, y);
    }
  }
}

inline void FillDisc(Texture& texture, Vector2 centre, float radius, Color32 colour) {
  const int x0 = std::max(0, static_cast<int>(centre.x - radius));
  const int x1 = std::min(texture.width - 1, static_cast<int>(centre.x + radius));
  const int y0 = std::max(0, static_cast<int>(centre.y - radius));
  const int y1 = std::min(texture.height - 1, static_cast<int>(centre.y + radius));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - centre.x, dy = static_cast<float>(y) + 0.5f - centre.y;
      if (dx * dx + dy * dy <= radius * radius) texture.At(x, y) = colour;
    }
}

}  // namespace lb::picture_fill
