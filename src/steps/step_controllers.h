#pragma once
// Every crafting-step controller the sequencer drives, for the few places that need them all.

#include "steps/decoration_step.h"
#include "steps/frame_step.h"
#include "steps/glitter_step.h"
#include "steps/necklace_holder.h"
#include "steps/photo_step.h"
#include "steps/resin_step.h"
#include "steps/uv_step.h"
