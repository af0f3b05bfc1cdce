#include "scenes/color_cups_scene.h"

#include <string>

#include "core/level_manager.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/generated/meshes.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"
#include "steps/color_cups.h"
#include "steps/resin_step.h"

namespace lb {

namespace {

// How far the row may slide either way from its spot: enough to bring the outer cups to
// the middle of the view.
constexpr float kRowSlide = 0.5f;
// The cup's tap box, in the cup's own units: the glass with a little margin.
const Vector3 kCupBoxSize{0.16f, 0.2f, 0.16f};
const Vector3 kCupBoxCenter{0, 0.08f, 0};
// The badge's label floats just above the cup's rim, turned to face the play camera. At
// this scale "Day 7" is about 0.16 units wide, inside the spacing of the cups, with capitals
// about 0.04 units high (over 20 pixels on a 1920-pixel-high screen from the play camera).
const Vector3 kBadgeLabelSpot{0, 0.22f, 0};
constexpr float kBadgeFontSize = 24;
constexpr float kBadgeLabelScale = 0.25f;

PrefabRef LockBadgeTemplate() {
  return MakePrefab("ColorPickerLock", [](GameObject& root) {
    Engine& engine = root.engine();
    GameObject* label = scene::Child(engine, "Label", &root, kBadgeLabelSpot);
    label->transform().SetLocalEulerAngles(layout::kCameraPlayEuler);
    label->transform().SetLocalScale(Vector3(kBadgeLabelScale));
    scene::AddText(*label, "Day", kBadgeFontSize);
  });
}

}  // namespace

ColorCubsHolder* BuildColorCups(Engine& engine, const GameContent& content, GameObject& parent,
                                LevelManager& levelManager, ResinStep_Manager& resinStep) {
  using scene::AddMesh;
  using scene::Child;
  GameObject* row = Child(engine, "ColorCups", &parent, layout::kCupsSpot);
  const size_t count = layout::kResinPalette.size();
  std::vector<Color> colors;
  for (size_t i = 0; i < count; ++i) {
    const float x = (static_cast<float>(i) - (static_cast<float>(count) - 1) / 2) * layout::kCupSpacing;
    const std::string name = "ColorCup" + std::to_string(i);
    GameObject* cup = Child(engine, name.c_str(), row, {x, 0, 0});
    cup->SetLayer(kColorCupsLayer);
    AddMesh(*Child(engine, "Paint", cup), content, meshgen::kCupPaintMesh, layout::kResinPalette[i].color);
    AddMesh(*Child(engine, "Glass", cup), content, meshgen::kCupMesh, layout::kCupGlass);
    auto* box = cup->AddComponent<BoxCollider>();
    box->size = kCupBoxSize;
    box->center = kCupBoxCenter;
    auto* holder = cup->AddComponent<ColorCupHolder>();
    holder->cupColor = layout::kResinPalette[i].color;
    const int lockDay = i < kCupLockDays.size() ? kCupLockDays[i] : 0;
    holder->itemLockState = lockDay > 0 ? ItemLockState::days : ItemLockState::none;
    holder->requirmentCount = lockDay;
    colors.push_back(layout::kResinPalette[i].color);
  }
  auto* cubs = row->AddComponent<ColorCubsHolder>();
  cubs->colors = std::move(colors);
  row->AddComponent<TapDispatcher>()->layerMask = 1 << kColorCupsLayer;
  row->SetActive(false);

  levelManager.colorCubs = cubs;
  levelManager.colorPickerLockObject = LockBadgeTemplate();
  resinStep.containersParent = &row->transform();
  resinStep.containersMoveRange = {layout::kCupsSpot.x - kRowSlide, layout::kCupsSpot.x + kRowSlide};
  resinStep.colorContainerMask = 1 << kColorCupsLayer;
  return cubs;
}

}  // namespace lb
