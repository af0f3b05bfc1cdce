#pragma once
// Triangle meshes as the game's content generator makes them and the renderer draws them:
// positions, per-vertex normals and texture coordinates, and triangle indices. Whoever
// changes a mesh bumps its version so the renderer uploads it again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace lb {

struct Mesh {
  std::string name;
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;  // one per position
  std::vector<Vector2> uvs;      // one per position
  std::vector<std::uint32_t> indices;  // three per triangle, counter-clockwise seen from outside
  std::uint64_t version = 0;

  size_t TriangleCount() const { return indices.size() / 3; }
  // Axis-aligned bounds of the positions (zero size for an empty mesh).
  void Bounds(Vector3& min, Vector3& max) const;
};

using MeshRef = std::shared_ptr<Mesh>;

}  // namespace lb
