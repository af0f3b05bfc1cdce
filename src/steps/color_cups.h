#pragma once
// The colour cups of the resin colouring: a row that grows in when the colouring starts,
// and the cups in it. A touch that begins on an unlocked cup hands its colour to the resin
// tool, whether it lifts there or slides on to scroll the row; a cup locked until a later
// day carries a badge naming that day.

#include <memory>
#include <span>
#include <vector>

#include "core/colour_names.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/texture.h"
#include "steps/frame_step.h"

namespace lb {

class SpriteRenderer;
class Text;

// The row of cups; each child is one cup, coloured from `colors` in child order.
class ColorCubsHolder : public Component {
 public:
  float targetScale = 0.7f;   // uniform scale the row grows to when shown
  std::vector<Color> colors;  // one per child, in child order

  // The names and marks of the colours, and a sprite per pattern mark (by PatternMark).
  std::shared_ptr<const ColourNames> colourNames;
  std::vector<SpriteRef> markSprites;
  bool colourNamesShown = false;

  // Hides the row at once; the level manager calls it when the colouring ends.
  void FAdeOut();
  // The "Colour names" setting: every cup shows (or hides) its colour's name and mark.
  void ShowColourNames(bool on);
  // Sets the local scale to `from`, then grows it linearly to `to` over 0.35 s of game
  // time (the first step lands in the same frame); deactivates the row at the end if asked.
  Routine LerpScale(Vector3 from, Vector3 to, bool deactivate);

  static constexpr float kGrowSeconds = 0.35f;

 private:
  // Every time the row is shown: recolour the cups and grow in from nothing.
  void OnEnable() override;
};

// One cup. Its first child holds the mesh that shows the colour. The lock is decided once,
// one frame after the cup first becomes active, so the day is known by then.
class ColorCupHolder : public Component, public PressListener {
 public:
  Color cupColor{1, 1, 1, 1};
  ItemLockState itemLockState = ItemLockState::none;
  // For days: the cup unlocks once the current day is greater than this.
  int requirmentCount = 0;
  bool isLocked = false;  // decided for none and days, as authored for coins
  Ref<GameObject> lockBadge;  // the cloned badge while locked
  // The colour's name and pattern mark beside the cup, shown while the setting is on.
  Ref<GameObject> colourTag;
  Ref<Text> colourTagName;
  Ref<SpriteRenderer> colourTagMark;

  void SetCupColor(const Color& value);
  // Names the cup's colour from `names` (a colour nobody named shows no tag) and shows the
  // tag when `on`.
  void ShowColourName(const ColourNames* names, std::span<const SpriteRef> marks, bool on);
  void CheckIfItemIsLocked();
  // A press that begins on the cup's collider: an unlocked cup vibrates and colours the
  // tool. It is the press, not a release on the same cup, that picks: a finger that goes
  // on to scroll the row lifts somewhere else.
  void OnPressed() override;

 private:
  void Start() override;
  Routine ColorThenCheckLock();
  void PaintFirstChild();
};

}  // namespace lb
