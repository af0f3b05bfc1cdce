/*
 * Colours a row of cups from a list, labels them, locks some by day and hands a pressed cup's
 * colour to the resin tool. Enabling the row pushes colours and labels down into its child cups,
 * then starts the grow routine. Each cup settles its own lock a frame after its Start. Labels and
 * presses both read the cup's stored colour, so that has to be set first.
 */
#include "steps/color_cups.h"

#include <algorithm>
#include <string>

#include "core/game_manager.h"
#include "core/level_manager.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/ui.h"
#include "steps/resin_step.h"

namespace lb {

void ColorCubsHolder::OnEnable() {
  Transform& row = transform();
  for (int i = 0; i < row.childCount(); ++i) {
    auto* cup = row.GetChild(i)->gameObject().GetComponent<ColorCupHolder>();
    if (!cup) continue;
    // i counts children, not cups, so a child without the component still uses up its colour: with
    // cup, spacer, cup the second cup takes colors[2].
    if (static_cast<size_t>(i) >= colors.size()) {
      engine().log().Debug("Cup without a colour: " + std::to_string(i));
      continue;
    }
    cup->SetCupColor(colors[static_cast<size_t>(i)]);
    // Has to follow SetCupColor, because the name is looked up by the cup's current colour.
    cup->ShowColourName(colourNames.get(), markSprites, colourNamesShown);
  }
  StartRoutine(LerpScale(Vector3(0.0f), Vector3(targetScale), false));
}

void ColorCubsHolder::FAdeOut() { gameObject().SetActive(false); }

void ColorCubsHolder::ShowColourNames(bool on) {
  colourNamesShown = on;
  Transform& row = transform();
  for (int i = 0; i < row.childCount(); ++i)
    if (auto* cup = row.GetChild(i)->gameObject().GetComponent<ColorCupHolder>())
      cup->ShowColourName(colourNames.get(), markSprites, on);
}

void ColorCupHolder::ShowColourName(const ColourNames* names, std::span<const SpriteRef> marks, bool on) {
  if (!colourTag) return;
  const ColourName* entry = names ? names->Find(ToColor32(cupColor)) : nullptr;
  if (entry) {
    if (colourTagName) colourTagName->text = entry->name;
    // A mark beyond the end of the sprite list clears the sprite instead of reading out of range.
    const auto mark = static_cast<size_t>(entry->mark);
    if (colourTagMark) colourTagMark->sprite = mark < marks.size() ? marks[mark] : nullptr;
  }
  colourTag->SetActive(on && entry);
}

Routine ColorCubsHolder::LerpScale(Vector3 from, Vector3 to, bool deactivate) {
  transform().SetLocalScale(from);
  float elapsed = 0;
  while (elapsed < kGrowSeconds) {
    elapsed += engine().time().deltaTime;
    // The clamp makes the last step land exactly on `to` when a frame overshoots: 0.34 s plus a
    // 0.05 s frame gives t = 1, not 1.11.
    const float t = std::clamp(elapsed / kGrowSeconds, 0.0f, 1.0f);
    transform().SetLocalScale(from + (to - from) * t);
    co_await NextFrame();
  }
  if (deactivate) gameObject().SetActive(false);
}

void ColorCupHolder::PaintFirstChild() {
  if (transform().childCount() == 0) return;
  if (auto* renderer = transform().GetChild(0)->gameObject().GetComponent<MeshRenderer>())
    renderer->material.color = cupColor;
}

void ColorCupHolder::SetCupColor(const Color& value) {
  cupColor = value;
  PaintFirstChild();
}

void ColorCupHolder::Start() { StartRoutine(ColorThenCheckLock()); }

Routine ColorCupHolder::ColorThenCheckLock() {
  PaintFirstChild();
  co_await NextFrame();
  CheckIfItemIsLocked();
}

void ColorCupHolder::CheckIfItemIsLocked() {
  switch (itemLockState) {
    case ItemLockState::none:
      isLocked = false;
      return;
    case ItemLockState::days: {
      const int day = GameManager::instance ? GameManager::instance->currentDay : 1;
      // With requirmentCount 3 the cup is locked on days 1 to 3 and opens on day 4, the day its
      // badge names.
      isLocked = day <= requirmentCount;
      break;
    }
    default:  // coins: as authored
      break;
  }
  if (!isLocked) return;
  LevelManager* level = LevelManager::instance.get();
  // Without a badge template the cup stays locked and merely shows no badge.
  if (!level || !level->colorPickerLockObject) return;
  GameObject* badge = engine().Instantiate(level->colorPickerLockObject, &transform());
  lockBadge = badge;
  // The day the cup opens, as the frame bar's locks say it.
  if (Text* label = badge->GetComponentInChildren<Text>(true)) label->text = "Day " + std::to_string(itemLockState == ItemLockState::days ? requirmentCount + 1 : requirmentCount);
}

void ColorCupHolder::OnPressed() {
  if (isLocked) return;
  engine().app().haptics().Vibrate(25);
  if (LevelManager::instance && LevelManager::instance->resinStep_Manager)
    LevelManager::instance->resinStep_Manager->ChangeToolColor(cupColor);
}

}  // namespace lb
