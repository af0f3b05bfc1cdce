#include "scenes/color_cups_scene.h"

#include <algorithm>

#include <string>

#include "core/level_manager.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/colour_marks.h"
#include "scenes/content.h"
#include "scenes/generated/meshes.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"
#include "steps/color_cups.h"
#include "steps/resin_step.h"

namespace lb {

namespace {

// The row at rest, as the play camera sees it on a 9:16 screen (about 1.07 units across at
// the cups): the first six cups stand whole inside the edges with a margin and the rest
// wait wholly past the right edge, so no cup is cut at rest; sliding the row left by
// kRowSlide brings the last two in (the spacing is in the row's own units; it grows to 0.7).
constexpr float kRowRestShift = 0.1755f;  // world units right of the cups' spot
constexpr float kRowSlide = 0.35f;
// The other way the row gives a little, so a slide towards the start still answers.
constexpr float kRowGive = 0.05f;
// The cup's tap box, in the cup's own units: the glass with a little margin.
const Vector3 kCupBoxSize{0.16f, 0.2f, 0.16f};
const Vector3 kCupBoxCenter{0, 0.08f, 0};
// The badge lies in front of the cup (below it on screen), never over the colour: a lock
// and beside it the day it opens, both turned to face the play camera. At this scale
// "Day 7" is about 0.16 units wide with capitals about 0.04 units high (over 20 pixels on a
// 1920-pixel-high screen), so lock and label together fit inside the spacing of the cups.
const Vector3 kBadgeLockSpot{-0.078f, 0.01f, -0.21f};
const Vector3 kBadgeLabelSpot{0.032f, 0.01f, -0.21f};
constexpr float kBadgeLockSize = 0.05f;  // the lock icon's width in the cup's units
constexpr float kBadgeFontSize = 24;
constexpr float kBadgeLabelScale = 0.25f;

// The colour's tag: the pattern mark stands behind the cup (above it on screen) and the
// colour's name lies in front of it (below it on screen), where the lock badge's line
// was; the badge moves one line further down for it. Both face the play camera. At this
// size five letters span about two thirds of a cup's spacing.
const Vector3 kTagMarkSpot{0, 0.1f, 0.16f};
const Vector3 kTagNameSpot{0, 0.01f, -0.13f};
constexpr float kTagMarkSize = 0.11f;  // the mark's width in the cup's units
constexpr float kTagFontSize = 24;
constexpr float kTagNameScale = 0.25f;

// The cup's tag, inactive until the setting shows it; its name and mark are the cup's own.
void AddColourTag(Engine& engine, GameObject& cup, ColorCupHolder& holder) {
  GameObject* tag = scene::Child(engine, "ColourTag", &cup);
  GameObject* mark = scene::Child(engine, "ColourMark", tag, kTagMarkSpot);
  mark->transform().SetLocalEulerAngles(layout::kCameraPlayEuler);
  auto* sprite = mark->AddComponent<SpriteRenderer>();
  sprite->pixelsPerUnit = kColourMarkPixels / kTagMarkSize;
  GameObject* name = scene::Child(engine, "ColourName", tag, kTagNameSpot);
  name->transform().SetLocalEulerAngles(layout::kCameraPlayEuler);
  name->transform().SetLocalScale(Vector3(kTagNameScale));
  holder.colourTag = tag;
  holder.colourTagName = scene::AddText(*name, "", kTagFontSize);
  holder.colourTagMark = sprite;
  tag->SetActive(false);
}

PrefabRef LockBadgeTemplate(SpriteRef lock) {
  return MakePrefab("ColorPickerLock", [lock](GameObject& root) {
    Engine& engine = root.engine();
    if (lock && lock->texture && lock->texture->width > 0) {
      GameObject* icon = scene::Child(engine, "Lock", &root, kBadgeLockSpot);
      icon->transform().SetLocalEulerAngles(layout::kCameraPlayEuler);
      auto* sprite = icon->AddComponent<SpriteRenderer>();
      sprite->sprite = lock;
      sprite->pixelsPerUnit = static_cast<float>(lock->texture->width) / kBadgeLockSize;
    }
    GameObject* label = scene::Child(engine, "Label", &root, kBadgeLabelSpot);
    label->transform().SetLocalEulerAngles(layout::kCameraPlayEuler);
    label->transform().SetLocalScale(Vector3(kBadgeLabelScale));
    scene::AddText(*label, "Day", kBadgeFontSize);
  });
}

// How much of the 9:16 row a screen of that shape sees across: 1 up to 9:16, less on taller.
float RowFitForScreen(int width, int height) {
  constexpr float kRowAspect = 9.0f / 16.0f;
  if (width <= 0 || height <= 0) return 1;
  return std::min(1.0f, static_cast<float>(width) / static_cast<float>(height) / kRowAspect);
}

}  // namespace

ColorCubsHolder* BuildColorCups(Engine& engine, const GameContent& content, GameObject& parent,
                                LevelManager& levelManager, ResinStep_Manager& resinStep,
                                std::shared_ptr<const ColourNames> colourNames) {
  std::vector<SpriteRef> marks = ColourMarkSprites(content);
  using scene::AddMesh;
  using scene::Child;
  // A taller phone sees less across at the cups (the camera keeps its height of view): the
  // row shrinks by as much about the camera's middle, so the view frames it as on 9:16 and
  // no cup is cut at rest at 9:19.5 or 9:21.
  const float fit = RowFitForScreen(engine.app().screenWidth(), engine.app().screenHeight());
  const Vector3 rest = layout::kCupsSpot + Vector3(kRowRestShift * fit, 0, 0);
  GameObject* row = Child(engine, "ColorCups", &parent, rest);
  const size_t count = layout::kResinPalette.size();
  std::vector<Color> colors;
  for (size_t i = 0; i < count; ++i) {
    const float x = (static_cast<float>(i) - (static_cast<float>(count) - 1) / 2) * layout::kCupSpacing;
    const std::string name = "ColorCup" + std::to_string(i);
    GameObject* cup = Child(engine, name.c_str(), row, {x, 0, 0});
    cup->SetLayer(kColorCupsLayer);
    AddMesh(*Child(engine, "Paint", cup), content, meshgen::kCupPaintMesh, layout::kResinPalette[i].color)
        ->material.shader = "Glossy";
    AddMesh(*Child(engine, "Glass", cup), content, meshgen::kCupMesh, layout::kCupGlass)->material.shader = "Glossy";
    auto* box = cup->AddComponent<BoxCollider>();
    box->size = kCupBoxSize;
    box->center = kCupBoxCenter;
    auto* holder = cup->AddComponent<ColorCupHolder>();
    holder->cupColor = layout::kResinPalette[i].color;
    const int lockDay = i < kCupLockDays.size() ? kCupLockDays[i] : 0;
    holder->itemLockState = lockDay > 0 ? ItemLockState::days : ItemLockState::none;
    holder->requirmentCount = lockDay;
    AddColourTag(engine, *cup, *holder);
    colors.push_back(layout::kResinPalette[i].color);
  }
  auto* cubs = row->AddComponent<ColorCubsHolder>();
  cubs->colors = std::move(colors);
  cubs->colourNames = std::move(colourNames);
  cubs->markSprites = std::move(marks);
  cubs->targetScale *= fit;
  row->AddComponent<TapDispatcher>()->layerMask = 1 << kColorCupsLayer;
  row->SetActive(false);

  levelManager.colorCubs = cubs;
  levelManager.colorPickerLockObject = LockBadgeTemplate(content.FindSprite("Icon.Lock"));
  resinStep.containersParent = &row->transform();
  resinStep.containersMoveRange = {rest.x - kRowSlide * fit, rest.x + kRowGive * fit};
  resinStep.colorContainerMask = 1 << kColorCupsLayer;
  return cubs;
}

}  // namespace lb
