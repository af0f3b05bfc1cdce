#include "steps/photo_step.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/tween.h"
#include "steps/neacleas_holder.h"

namespace lb {

}  // namespace lb
