#pragma once
// The pendant component every frame template carries, and the photo frame some of them
// hold. NeacleasHolder grows its frame in when the frame is cloned, raises the resin
// surface while the player pours (the resin step calls Rise every frame of pouring) and
// shows, opens or hides the photo frame for the sequencer.

#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class GameObject;
class MeshRenderer;
class Transform;

// A value over normalised time, as an editor's curve widget authors it: keys in time
// order, joined by straight lines, held flat before the first key and after the last.
// An empty curve is 1 everywhere, so a frame whose curve was never authored simply
// appears at full size.
struct AnimationCurve {
  struct Keyframe {
    float time = 0;
    float value = 0;
  };
  std::vector<Keyframe> keys;

  float Evaluate(float time) const;
};

// The photo frame of a pendant: empty (the plus sign shows) until the player's photo is
// put in; it is never emptied again within a level.
class PhotoFrame : public Component {
 public:
  int materialIndex = 0;           // which material of meshRenderer shows the photo
  Ref<MeshRenderer> meshRenderer;  // the frame's surface
  Ref<GameObject> plusIcon;        // shown while the frame is empty
  bool photoSelected = false;

  // Shows the picture on the surface and hides the plus sign. A renderer carries one
  // material here, so any index but 0 names a material that is not there: the picture
  // is not shown and the fault is logged, but the frame still counts as filled.
  void SetFramePhoto(const TextureRef& imageTex);
  // The picture the surface shows, or empty.
  TextureRef Photo() const;
};

class NeacleasHolder : public Component {
 public:
  Ref<MeshRenderer> drawArea;  // the paintable resin surface; the resin step paints on it
  AnimationCurve startAnimationCurve;  // scale factor over normalised time of the grow-in
  // Local y scale and y position of the resin surface at the start and the end of the rise.
  Vector2 yScaleFromTo{0.05f, 0.15f};
  Vector2 yPosFromTo{0.0f, 0.0f};
  float riseTime = 3;           // seconds of pouring that fill the frame
  float onEnableAnimTime = 0.3f;  // length of the grow-in
  float currentRiseTime = 0;    // seconds poured so far, in any number of bursts
  bool hasPhotoFrame = false;   // decides whether the level has a photo step
  Ref<PhotoFrame> photoFrame;   // hidden until the photo step
  Vector2 frameAngle{0.0f, -45.0f};  // z rotation of the photo frame, closed (x) and open (y)

  // The rise recorded before the first frame from the surface's own placement: only y
  // changes, x and z keep the values the template gave the surface.
  Ref<Transform> drawAreaTrans;
  Vector3 fromScale{1.0f}, toScale{1.0f};
  Vector3 fromPos{0.0f}, ToPos{0.0f};
  bool done = false;  // the frame filled up and the next button was shown

  // One frame of pouring: raises the surface towards the end values and feeds the HUD's
  // progress fill; the first time the poured time reaches riseTime it shows the next
  // button. Pouring on keeps the end values and never shows the button again.
  void Rise();
  MeshRenderer* ReturnDrawArea() const { return drawArea.get(); }

  void ActivateFrame();
  void DisableFrame();
  // Turns the photo frame to its open or closed angle.
  void SetFrameState(bool isOpen);
  bool frameOpen = false;  // SetFrameState(true) was the last state set

 private:
  void OnEnable() override;
  void Start() override;
  void RecordRise();
  Routine GrowIn();
  RoutineHandle growIn;
};

}  // namespace lb
