#pragma once
// A customer's order as the level data holds it, built by tests from its parts.

#include <utility>
#include <vector>

#include "core/level_data.h"
#include "platform/color.h"

namespace lb::testing {

inline VariationItem Order(int frame, std::vector<Color32> colours, std::vector<int> decorations, bool glitter) {
  VariationItem order;
  order.shapeId = frame;
  order.rihgtColors = std::move(colours);
  order.rightShapesID = std::move(decorations);
  order.containsGlitter = glitter;
  return order;
}

}  // namespace lb::testing
