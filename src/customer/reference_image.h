#pragma once
// The HUD's picture of the pendant the customer asks for. Each time it is shown it plays a
// short intro (it grows from its rest size to the enlarged size, holds there a moment and
// settles back); afterwards a tap on it toggles between the rest and the enlarged size.
// While a scale animation runs, taps are ignored.

#include "platform/component.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class Image;
class RectTransform;

class RefrenceImage : public Component {
 public:
  Ref<Image> refImage;              // shows the picture
  float scaleMultiplier = 3;        // local scale, on all three axes, when enlarged
  float scaleMultiplierSmall = 0.8f;  // local scale at rest
  bool isBig = false;               // the player has enlarged the picture
  bool isAnimating = false;         // a scale animation runs; taps are ignored
  // The component's own rectangle, whose local scale is animated; taken at Awake.
  Ref<RectTransform> rectTransform;

  // A tap on the picture (bound to its button by the scene).
  void OnImagePressed();
  // Shows another picture. The HUD sets refImage's sprite itself; this is for the editor.
  void SetImageValue(const SpriteRef& value);

 private:
  void Awake() override;
  // Each enabling replays the intro, from wherever an interrupted one left the scale.
  void OnEnable() override;

  Routine Intro();
  Routine Resize(float from, float to);  // a tap's animation
  // Linear over a fixed 0.2 s of game time; ends exactly on the goal.
  Routine ScaleBetween(float from, float to);
  void SetScale(float value);
};

}  // namespace lb
