#pragma once
// The photo step: the picker behind the pick-image panel.
// The sequencer starts and stops it; its own touch handling and tools arrive with the step.

#include "core/level_manager.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render.h"

namespace lb {

class NeacleasHolder;

// The photo picker behind the pick-image panel's buttons.
class GalleryPhotoRetriver : public Component {};

}  // namespace lb
