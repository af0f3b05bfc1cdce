#pragma once
// The frame bar of the frame selection step: a horizontal, scrolling bar at the bottom of
// the in-level HUD with one button per frame template ("FrameButton0", "FrameButton1", ...;
// a button's id is its template's index), some of them locked until a day is completed.

#include <array>

#include "scenes/selection_bar.h"
#include "steps/frame_step.h"

namespace lb {

class Engine;
class GameObject;
class UIManager;
struct GameContent;

// How each frame's button is locked, by frame id.
inline constexpr std::array<BarButtonLock, 6> kFrameButtonLocks = {{
    {ItemLockState::none, 0, true},   // Circle: the first frame, never "new"
    {ItemLockState::none, 0, false},  // Heart
    {ItemLockState::days, 1, true},   // Star: day 1's prize (a days button ignores skipLabel)
    {ItemLockState::days, 2, false},  // Drop: day 2's prize
    {ItemLockState::days, 3, false},  // Hexagon: day 3's prize
    {ItemLockState::none, 0, false},  // Square, with the photo frame
}};
// The prefix of the frame buttons' "new" marker keys ("Frame0", "Frame1", ...).
inline constexpr const char* kFrameCategoryId = "Frame";

// Builds the bar under the in-level HUD (the canvas when the HUD has none yet) and wires
// the frame step to it: its bar, its templates (content.frameTemplates) and, unless the
// scene set one, its own transform as the parent of the chosen frame. Call after the HUD's
// panels are built, so the lock and "new" badges and the in-level group exist.
ScrollViewHolder* BuildFrameBar(Engine& engine, const GameContent& content, GameObject& canvas,
                                SelectingFrame_Manager& frameStep, UIManager& ui);

}  // namespace lb
