#pragma once
// Small self-running components that give the workshop some life: spinning, bobbing and
// floating props, scrolling textures, colour fades, random looks picked at start, sliding
// glass doors, screen-edge colliders and the start-up of the publisher's service. Each
// works on its own object (or the parts it names) and keeps no state beyond its fields.
//
// Timed sequences stop where they stand when their object is deactivated. A phase of
// length D runs as the UI animations' do: the clock advances by the frame time, the value
// is set from t = clamp(clock / D, 0, 1), one frame passes, while the clock is below D.
// "At random" is a uniform index into the array, drawn from the engine's seeded generator;
// an empty array leaves the target as it was.

#include <vector>

#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/texture.h"
#include "platform/transform.h"
#include "platform/ui.h"

namespace lb {

// Turns `rectTransform` further about its own z by `speed` degrees per second of game time.
class UIRotateConstant : public Component {
 public:
  Ref<RectTransform> rectTransform;
  float speed = 10;  // degrees per second

 private:
  void Update() override;
};

// A bob. Before the first frame `speed` is redrawn between 0.6 and 1.1, so props carrying it
// drift out of step. Every frame the object moves along the world up axis by
// magnitude x sin(game time x speed). The step is per frame, not per second: the same prop
// travels twice as far in a second at 60 frames per second as at 30, and wanders off its
// start rather than swinging about it. Keep `magnitude` small.
class SinWaveMovment : public Component {
 public:
  float magnitude = 0.15f;
  float speed = 1;

 private:
  void Start() override;
  void Update() override;
};

// Keeps a body afloat on a water surface at `waterLevel`. Every physics step, with
// forceFactor = 1 - (body's y - waterLevel) / floatHeight, a body below
// waterLevel + floatHeight gets the force
//   -gravity x (forceFactor - vertical velocity x bounceDamp + random in randomRange);
// at or above that height it gets none and simply falls back.
class FloatBoat : public Component {
 public:
  Ref<Rigidbody> rg;
  float waterLevel = 1;
  float floatHeight = 0.5f;
  float bounceDamp = 0.05f;
  Vector2 randomRange{0.0f};  // a jitter added to the lift each step
  float forceFactor = 0;      // the last step's, for the inspector

 private:
  void FixedUpdate() override;
};

// A scrolling texture: every frame `currentSpeed` grows by speed x frame time and becomes
// the main texture's offset of `meshRenderer`'s material.
class TextureOfssetAnim : public Component {
 public:
  Vector2 speed{0.0f};  // offset units per second
  Ref<MeshRenderer> meshRenderer;
  Vector2 currentSpeed{0.0f};  // the offset reached so far

 private:
  void Update() override;
};

// Fades the mesh on its object in from black and clear each time it is enabled: colour
// (t, t, t, t) over 0.4 s, then exactly (1, 1, 1, 1).
class LerpMatColor : public Component {
 private:
  void OnEnable() override;
  Routine Fade(MeshRenderer& renderer);
};

struct SkyColors {
  Color colorA{1, 1, 1, 1};
};

// A backdrop of a random colour. Before the first frame it picks one of `skyColors` and
// sets the material of the mesh on its object to that entry's `colorA`. A sky material has
// two colour slots, top and bottom; ours has one colour, which both slots map to, so the
// backdrop is always evenly coloured.
class SkyboxRandomColors : public Component {
 public:
  std::vector<SkyColors> skyColors;

 private:
  void Start() override;
};

// Before the first frame the Animator on its object gets one of the controllers at random.
class RandomAnimatorController : public Component {
 public:
  std::vector<AnimatorControllerRef> runtimeAnimatorControllers;

 private:
  void Start() override;
};

// Before the first frame the mesh renderer on its object gets one of `materials` at random.
class RandomMaterial : public Component {
 public:
  std::vector<Material> materials;

 private:
  void Start() override;
};

// Before the first frame the mesh renderer on its object shows one of `meshes` at random
// (its mesh name follows, so content lookups by name still find it).
class RandomMesh : public Component {
 public:
  std::vector<MeshRef> meshes;

 private:
  void Start() override;
};

// Each time it is enabled `image` shows one of `images` at random.
class RandomImage : public Component {
 public:
  std::vector<SpriteRef> images;
  Ref<Image> image;  // when empty, the one on this object, taken when created

 private:
  void Awake() override;
  void OnEnable() override;
};

// Each time it is enabled the sprite renderer `image` shows one of `images` at random.
class RandomSprite : public Component {
 public:
  std::vector<SpriteRef> images;
  Ref<SpriteRenderer> image;

 private:
  void OnEnable() override;
};

// Brings a group of props in one by one: before the first frame a sequence starts that,
// for each of `objects` in order, waits a random 0.1 to 0.5 s and then activates it (so the
// last comes up 0.1 to 0.5 s times the count after the start). Destroyed entries are passed
// over without a wait.
class RandomizeStart : public Component {
 public:
  std::vector<Ref<GameObject>> objects;

 private:
  void Start() override;
  Routine Activate();
};

// A sliding double glass door. OpenDoor() tweens the local x of `leftPart` to 6.5 and of
// `rightPart` to -6.5 over `time` with the default ease; CloseDoor() to 3.55 and -3.55.
// The door's parts are authored in those local units. Missing parts are left alone.
class GlassDoor : public Component {
 public:
  static constexpr float kOpenX = 6.5f;
  static constexpr float kClosedX = 3.55f;

  Ref<Transform> startPoint;  // where the door stands (kept for the editor; not moved)
  Ref<Transform> leftPart;
  Ref<Transform> rightPart;
  float time = 0.5f;

  void OpenDoor();
  void CloseDoor();

 private:
  void Slide(float x);
};

// Colliders along the screen's edges, on the plane at the camera's near clip distance.
// The engine has no flat-world physics, so an edge is a thin trigger box lying along the
// viewport edge between its two corner points, turned as the camera is, `kEdgeThickness`
// thick across.
//
// When created it takes the main camera and builds the bottom edge "lowerEdge" as a child
// of its object (kept where it is in the world), tagged "end", a trigger: whatever falls
// out of the bottom of the view meets it. Without a main camera it builds nothing.
class ScreenEdgeColliders : public Component {
 public:
  static constexpr float kEdgeThickness = 0.01f;

  Ref<Camera> camera;
  // The closed loop AddCollider() last laid (five world points, the first repeated), empty
  // before.
  std::vector<Vector3> loopPoints;

  // Four unparented, untagged edges "upperEdge" (top-left to top-right), "lowerEdge"
  // (bottom-left to bottom-right), "leftEdge" (bottom-left to top-left) and "rightEdge"
  // (top-right to bottom-right) from `camera`; nothing without one.
  void GenerateCollidersAcrossScreen();
  // A closed loop round the screen for an orthographic main camera: corners bottom-left,
  // top-left, top-right, bottom-right and bottom-left again, laid as four edges under the
  // child "edgeLoop" of this object (made the first time, moved to the new loop after).
  // Without a main camera, or with a perspective one, it logs an error and does nothing.
  void AddCollider();

 private:
  void Awake() override;
};

// The publisher's service is set up when the managers object carrying this is created.
class CLK : public Component {
 private:
  void Awake() override;
};

}  // namespace lb
