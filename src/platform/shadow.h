#pragma once
// A soft shadow that an object casts on what lies below it, without a shadow map: the
// renderer darkens every upward-facing surface under an ellipse around the object's
// position, cast along the key light (straight down without one). The shadow is darkest at
// contact and grows softer, wider at its edge and fainter the further below the surface
// lies, gone at `reach`. Put it at the object's lowest point: what lies above that point,
// the object's own surfaces included, is never darkened. The headless backend keeps the
// values and draws nothing.

#include <optional>

#include "platform/component.h"

namespace lb {

class BlobShadow : public Component {
 public:
  float radiusX = 0.25f;  // world units along x at contact, times the object's scale
  float radiusZ = 0.25f;  // and along z
  float opacity = 0.45f;  // the share of light taken in the middle at contact
  float reach = 1.0f;     // world units below the object where the shadow has faded out
  float softness = 0.35f; // the share of the radius its edge is blurred over at contact
  // A ring-shaped caster (an empty frame) lets light through its middle: the share of the
  // radius inside which the shadow thins out again. 0 for a solid caster.
  float hole = 0;
  // The height of the surface the shadow falls on (the bench under a tool): how far it drops,
  // which blurs and fades it. Unset: it rests on what it shadows.
  std::optional<float> ground;
};

}  // namespace lb
