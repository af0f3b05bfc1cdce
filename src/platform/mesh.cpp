/*
 * Finds a mesh's bounding box by starting at the first position and widening it over all
 * positions.
 */
#include "platform/mesh.h"

#include <algorithm>

namespace lb {

void Mesh::Bounds(Vector3& min, Vector3& max) const {
  if (positions.empty()) {
    min = max = Vector3(0.0f);
    return;
  }
  min = max = positions.front();
  for (const Vector3& p : positions) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
}

}  // namespace lb
