#pragma once
// The HUD's panels and buttons beyond the counters: settings with its three switches, the
// exit question, the progress tracker, the hint hand, the reactions area and the buttons of
// the screens that arrive later. Every object a script or a bot taps has a stable name.

#include "core/level_data.h"

namespace lb {

class Engine;
class GameObject;
class UIManager;
struct GameContent;

// instructions: the steps' lines the hint caption shows on the first levels.
void BuildHudPanels(Engine& engine, const GameContent& content, const BuildSettings& settings,
                    const StepInstructions& instructions, GameObject& canvas, UIManager& ui);

}  // namespace lb
