#pragma once
// The colour cups' scene objects, as an editor would author them: the row of cups in front
// of the bench (hidden until the colouring starts), each cup tappable through its box
// collider, some of them locked until a later day, and the lock badge the cups clone.

#include <array>
#include <memory>

namespace lb {

class ColorCubsHolder;
class Engine;
class GameObject;
class LevelManager;
class ResinStep_Manager;
struct ColourNames;
struct GameContent;

// The layer of the cups' colliders: the resin step's press test and the row's tap
// dispatcher look only at it, so the pendant and the bench never swallow a cup tap.
inline constexpr int kColorCupsLayer = 8;

// The day lock of each palette cup: a cup with n > 0 stays locked through day n (the win
// panel's cup prizes are the ones that open up); 0 means always free.
inline constexpr std::array<int, 8> kCupLockDays = {0, 0, 0, 0, 0, 1, 2, 3};

// Builds "ColorCups" under `parent` at the cups' spot with one child per palette colour,
// "ColorCup0", "ColorCup1", ... in palette order, each with its paint mesh as first child, a
// glass and a box collider; the row carries a TapDispatcher for the cup layer and starts
// inactive. Wires the level manager's colorCubs and colorPickerLockObject (the badge: a
// "Label" child with a Text) and the resin step's containersParent, containersMoveRange and
// colorContainerMask. Each cup carries a "ColourTag" (its pattern mark and a "ColourName"
// label), hidden until the "Colour names" setting shows it.
ColorCubsHolder* BuildColorCups(Engine& engine, const GameContent& content, GameObject& parent,
                                LevelManager& levelManager, ResinStep_Manager& resinStep,
                                std::shared_ptr<const ColourNames> colourNames = nullptr);

}  // namespace lb
