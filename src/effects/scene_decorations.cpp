/*
 * Moves scene props, gives them random looks and lays trigger boxes along the edges of the
 * camera's view. Steady motion is worked out in Update or FixedUpdate, while the colour fade and
 * the staggered activation run as routines that look at their targets again after each wait. The
 * random looks share PickOne, which returns a pointer into the component's own list or null, and
 * callers copy the entry at once. Edges go from viewport corners through MakeEdge and PlaceEdge.
 * GenerateCollidersAcrossScreen relies on the stored camera, whereas AddCollider looks up the main
 * one itself.
 */
#include "effects/scene_decorations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/tween.h"

namespace lb {

namespace {

constexpr float kFadeInTime = 0.4f;
constexpr float kMinStartDelay = 0.1f;
constexpr float kMaxStartDelay = 0.5f;
const Vector3 kEarthGravity{0.0f, -9.81f, 0.0f};  // when no physics world is attached

// The entry of `items` at a random index, or null for an empty array.
template <class T>
const T* PickOne(Engine& engine, const std::vector<T>& items) {
  if (items.empty()) return nullptr;
  return &items[static_cast<size_t>(engine.random().Range(0, static_cast<int>(items.size())))];
}

// The world point of a viewport corner on the plane at the camera's near clip distance.
Vector3 Corner(const Camera& camera, float x, float y) {
  return camera.ViewportToWorldPoint(Vector3(x, y, camera.nearClipPlane));
}

// Lays `edge` as a thin trigger box from a to b, turned as the camera is (screen edges run
// along the camera's right or up axis, so the box's sides line up with them). The edge is
// placed unparented, so its world scale is one, and put back under its parent after.
void PlaceEdge(GameObject& edge, const Camera& camera, const Vector3& a, const Vector3& b) {
  Transform* parent = edge.transform().parent();
  // The slot among the siblings is noted before detaching, because AddCollider pairs children with
  // sides of the loop by index. An edge that came back in another slot would make the next pass
  // move the wrong one.
  const int sibling = parent ? edge.transform().GetSiblingIndex() : 0;
  if (parent) edge.transform().SetParent(nullptr, true);
  const Quaternion turn = camera.transform().rotation();
  edge.transform().SetPosition((a + b) * 0.5f);
  edge.transform().SetRotation(turn);
  edge.transform().SetLocalScale(Vector3(1.0f));
  // Turns the world vector into the camera's own axes, where a screen edge has length along x or y
  // alone. An unturned camera with a = (-5, -3, 0) and b = (5, -3, 0) gives (10, 0, 0), hence a
  // box of 10 x 0.01 x 0.01. The right edge runs from top to bottom, so its y is negative and
  // needs the absolute value.
  const Vector3 along = glm::inverse(turn) * (b - a);
  constexpr float thin = ScreenEdgeColliders::kEdgeThickness;
  // An edge that is being moved already has its box; reusing it keeps one collider per edge.
  BoxCollider* box = edge.GetComponent<BoxCollider>();
  if (!box) box = edge.AddComponent<BoxCollider>();
  box->center = Vector3(0.0f);
  box->size = Vector3(std::max(std::abs(along.x), thin), std::max(std::abs(along.y), thin), thin);
  box->isTrigger = true;
  if (parent) {
    edge.transform().SetParent(parent, true);
    edge.transform().SetSiblingIndex(sibling);
  }
}

GameObject* MakeEdge(Engine& engine, const char* name, const Camera& camera, const Vector3& a, const Vector3& b) {
  GameObject* edge = engine.CreateObject(name);
  PlaceEdge(*edge, camera, a, b);
  return edge;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Motion

void UIRotateConstant::Update() {
  if (!rectTransform) return;
  rectTransform->transform().Rotate(Vector3(0, 0, speed * engine().time().deltaTime));
}

void SinWaveMovment::Start() { speed = engine().random().Range(0.6f, 1.1f); }

void SinWaveMovment::Update() {
  const float wave = std::sin(static_cast<float>(engine().time().time) * speed);
  transform().Translate(Vector3(0, 1, 0) * (magnitude * wave));
}

void FloatBoat::FixedUpdate() {
  if (!rg) return;
  // With waterLevel 1 and floatHeight 0.5, a body at y 1 gets a factor of 1, at 0.75 it gets 1.5
  // and at 1.5 it gets 0. floatHeight must not be zero.
  forceFactor = 1 - (rg->transform().position().y - waterLevel) / floatHeight;
  if (forceFactor <= 0) return;
  const PhysicsWorld* world = PhysicsWorld::Of(engine());
  const Vector3 gravity = world ? world->gravity() : kEarthGravity;
  const float jitter = engine().random().Range(randomRange.x, randomRange.y);
  // At factor 1, at rest and without jitter, this is gravity reversed. Upward speed takes from the
  // lift and downward speed adds to it, which damps the bobbing.
  rg->AddForce(-gravity * (forceFactor - rg->velocity().y * bounceDamp + jitter));
}

// ---------------------------------------------------------------------------------------
// Looks

void TextureOfssetAnim::Update() {
  currentSpeed += speed * engine().time().deltaTime;
  if (meshRenderer) meshRenderer->material.mainTextureOffset = currentSpeed;
}

void LerpMatColor::OnEnable() {
  if (MeshRenderer* renderer = gameObject().GetComponent<MeshRenderer>()) StartRoutine(Fade(*renderer));
}

Routine LerpMatColor::Fade(MeshRenderer& renderer) {
  // The routine outlives the call that passed the reference, so it holds a Ref and tests it on
  // each pass; the renderer may be destroyed between two frames.
  const Ref<MeshRenderer> target(renderer);
  float clock = 0;
  while (clock < kFadeInTime) {
    // The clock moves before the colour is set, so the first frame is already past black: frames
    // of 0.2 s give t = 0.5 and then 1.
    clock += engine().time().deltaTime;
    const float t = Clamp01(clock / kFadeInTime);
    if (!target) co_return;
    target->material.color = {t, t, t, t};
    co_await NextFrame();
  }
  if (target) target->material.color = {1, 1, 1, 1};
}

void SkyboxRandomColors::Start() {
  const SkyColors* pick = PickOne(engine(), skyColors);
  MeshRenderer* renderer = gameObject().GetComponent<MeshRenderer>();
  // Both of the sky's colour slots are the one material colour.
  if (pick && renderer) renderer->material.color = pick->colorA;
}

void RandomAnimatorController::Start() {
  const AnimatorControllerRef* pick = PickOne(engine(), runtimeAnimatorControllers);
  if (Animator* animator = gameObject().GetComponent<Animator>(); pick && animator) animator->SetController(*pick);
}

void RandomMaterial::Start() {
  const Material* pick = PickOne(engine(), materials);
  if (MeshRenderer* renderer = gameObject().GetComponent<MeshRenderer>(); pick && renderer) renderer->material = *pick;
}

void RandomMesh::Start() {
  const MeshRef* pick = PickOne(engine(), meshes);
  MeshRenderer* renderer = gameObject().GetComponent<MeshRenderer>();
  if (!pick || !renderer) return;
  renderer->mesh = *pick;
  if (*pick) renderer->meshName = (*pick)->name;
}

void RandomImage::Awake() {
  if (!image) image = gameObject().GetComponent<Image>();
}

void RandomImage::OnEnable() {
  const SpriteRef* pick = PickOne(engine(), images);
  if (pick && image) image->sprite = *pick;
}

void RandomSprite::OnEnable() {
  const SpriteRef* pick = PickOne(engine(), images);
  if (pick && image) image->sprite = *pick;
}

void RandomizeStart::Start() { StartRoutine(Activate()); }

Routine RandomizeStart::Activate() {
  for (size_t i = 0; i < objects.size(); ++i) {
    // Tested before the wait so a missing entry costs no time, and again after it, since the
    // object may be destroyed while the routine sleeps.
    if (!objects[i]) continue;
    co_await Seconds(engine().random().Range(kMinStartDelay, kMaxStartDelay));
    if (GameObject* object = objects[i].get()) object->SetActive(true);
  }
}

// ---------------------------------------------------------------------------------------
// Glass door

void GlassDoor::OpenDoor() { Slide(kOpenX); }

void GlassDoor::CloseDoor() { Slide(kClosedX); }

void GlassDoor::Slide(float x) {
  if (leftPart) DOLocalMoveX(engine(), *leftPart, x, time);
  if (rightPart) DOLocalMoveX(engine(), *rightPart, -x, time);
}

// ---------------------------------------------------------------------------------------
// Screen edges

void ScreenEdgeColliders::Awake() {
  camera = Camera::Main(engine());
  if (!camera) return;
  GameObject* lower = MakeEdge(engine(), "lowerEdge", *camera, Corner(*camera, 0, 0), Corner(*camera, 1, 0));
  lower->transform().SetParent(&transform(), true);
  lower->SetTag("end");
}

void ScreenEdgeColliders::GenerateCollidersAcrossScreen() {
  if (!camera) return;
  const Camera& view = *camera;
  const Vector3 bottomLeft = Corner(view, 0, 0), topLeft = Corner(view, 0, 1);
  const Vector3 topRight = Corner(view, 1, 1), bottomRight = Corner(view, 1, 0);
  MakeEdge(engine(), "upperEdge", view, topLeft, topRight);
  MakeEdge(engine(), "lowerEdge", view, bottomLeft, bottomRight);
  MakeEdge(engine(), "leftEdge", view, bottomLeft, topLeft);
  MakeEdge(engine(), "rightEdge", view, topRight, bottomRight);
}

void ScreenEdgeColliders::AddCollider() {
  const Camera* view = Camera::Main(engine());
  if (!view) {
    engine().log().Error("Camera.main not found, failed to create edge colliders");
    return;
  }
  // A perspective view widens with distance, so a loop laid on the near plane would match the
  // screen's edges at that depth alone.
  if (!view->orthographic) {
    engine().log().Error("Camera.main is not Orthographic, failed to create edge colliders");
    return;
  }
  // Repeating the first corner lets side i run from point i to point i + 1 with no wrap-round;
  // side 3 goes from bottom right back to bottom left.
  loopPoints = {Corner(*view, 0, 0), Corner(*view, 0, 1), Corner(*view, 1, 1), Corner(*view, 1, 0),
                Corner(*view, 0, 0)};

  Transform* loop = transform().Find("edgeLoop");
  if (!loop) {
    GameObject* holder = engine().CreateObject("edgeLoop", &transform());
    loop = &holder->transform();
  }
  // On the first call the holder is empty, so side 0 is created and attached; the count is then 1
  // and side 1 again finds no child at its index. Later calls find all four and move them, so
  // edges don't pile up.
  for (int i = 0; i < 4; ++i) {
    if (i < loop->childCount()) {
      PlaceEdge(loop->GetChild(i)->gameObject(), *view, loopPoints[i], loopPoints[i + 1]);
    } else {
      GameObject* edge = MakeEdge(engine(), "loopEdge", *view, loopPoints[i], loopPoints[i + 1]);
      edge->transform().SetParent(loop, true);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Publisher's service

void CLK::Awake() { engine().app().analytics().Start(); }

}  // namespace lb
