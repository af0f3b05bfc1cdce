#include "scenes/glitter_scene.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "core/level_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/render.h"
#include "scenes/content.h"
#include "scenes/item_pictures.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"
#include "scenes/selection_bar.h"
#include "scenes/sound_synth.h"
#include "steps/glitter_step.h"

namespace lb {

namespace {

using layout::Rgb;

// The glitter kinds by button id, each shed as three flake shades: its colour, a paler
// and a deeper one, so a sprinkle glints rather than reading as one flat colour.
struct GlitterKind {
  std::string_view name;
  Color color;
};
constexpr std::array<GlitterKind, 5> kGlitterKinds = {{
    {"Silver", Rgb(0xDD, 0xE3, 0xEE)},
    {"Gold", Rgb(0xF2, 0xC2, 0x3A)},
    {"Pink", Rgb(0xFF, 0x5C, 0xA0)},
    {"Sky", Rgb(0x3F, 0xA9, 0xFF)},
    {"Lilac", Rgb(0xA9, 0x7C, 0xFF)},
}};
constexpr std::array<float, 3> kShadeTowardsWhite = {0.0f, 0.45f, -0.3f};  // negative: towards black
// The first three are free; Sky and Lilac are prizes of days 1 and 2.
constexpr std::array<BarButtonLock, 5> kGlitterButtonLocks = {{
    {ItemLockState::none, 0, true},
    {ItemLockState::none, 0, false},
    {ItemLockState::none, 0, false},
    {ItemLockState::days, 1, false},
    {ItemLockState::days, 2, false},
}};
constexpr const char* kGlitterCategoryId = "Glitter";

// A flake falls as a box far taller than the drawn flake: it falls about 0.05 units per
// physics step by the time it reaches the pendant, and a thin box would pass through the
// resin's top between two steps unseen. The box stands on the drawn flake (the root's -z
// is up as it falls), so the flake touches the resin as its look reaches the top. It
// keeps lying flat as it falls.
const Vector3 kFlakeBoxSize{0.026f, 0.026f, 0.06f};  // in the flake root's units
const Vector3 kFlakeBoxAboveLook{0, 0, -0.027f};
constexpr float kFlakeMass = 0.001f;

// The can's placement. The step takes the finger's world point at the distance from the
// camera to the point two units above where the can stands when the step starts: from the
// can's spot here, above the pendant's right edge, about 1.06 units in front of the play
// camera (the point itself is 0.6 above the camera, but only its distance counts), well
// past the near plane and a little over half way to the pendant (1.87). The offset
// then carries the can's spout from that point to straight above where the finger's ray
// meets the pendant, 0.28 above the resin, so the flakes fall under the finger; the can is
// drawn about 140 pixels above the finger, clear of it.
const Vector3 kCanSpot{0.22f, 1.35f, 0.1f};
const Vector3 kCanOffset{0.0f, -0.425f, 0.325f};
// The step tilts the can nearly upside down, 150 degrees about x and -25 about z over the
// pendant, a tilt made for a camera looking along z; from this camera, looking steeply
// down, it would show only the can's bottom. So the can's look is turned inside its
// shaking part to point the spout down, left and towards the camera at that tilt, its body
// leaning up and to the right on screen like a shaker in a hand.
const Vector3 kShakeTilt{150, 0, -25};
const Vector3 kSpoutDirection{-0.5f, -0.6f, -0.6f};
constexpr float kSpoutHeight = 0.255f;  // the lid's top in the can's own units
// Flakes are born in a small box around the spout.
const Vector3 kSpoutBoxSize{0.07f, 0.03f, 0.07f};

// The catcher under the bench top: flakes that miss the pendant vanish as they reach it.
const Vector3 kCatcherCenter{0, layout::kBenchTop - 0.05f, 0.2f};
const Vector3 kCatcherSize{layout::kBenchMax.x - layout::kBenchMin.x, 0.1f, layout::kBenchMax.z - layout::kBenchMin.z};

// A kind's picture: a little heap of its flakes in its three shades, on a sunflower spiral,
// each tipped its own way so that some catch the light as a sprinkle does.
constexpr int kPictureFlakes = 28;
constexpr float kPictureHeapRadius = 0.05f;  // in the flakes' units (one is about 0.024 across)
constexpr float kPictureHeapHeight = 0.015f;
constexpr float kPictureFlakeTilt = 25;  // degrees, at most

ItemPictureRequest GlitterPicture(std::string_view kind, const GlitterVarientPrefabs& variants) {
  ItemPictureRequest request{"Glitter." + std::string(kind), {}, Quaternion(1, 0, 0, 0)};
  if (variants.varientArray.empty()) return request;
  const float goldenAngle = 3.14159265f * (3 - std::sqrt(5.0f));
  for (int i = 0; i < kPictureFlakes; ++i) {
    const float share = std::sqrt((static_cast<float>(i) + 0.5f) / kPictureFlakes);
    const float angle = goldenAngle * static_cast<float>(i);
    ItemPictureLook flake;
    flake.look = variants.varientArray[static_cast<size_t>(i) % variants.varientArray.size()];
    flake.position = {kPictureHeapRadius * share * std::cos(angle), kPictureHeapHeight * (1 - share),
                      kPictureHeapRadius * share * std::sin(angle)};
    // Lying flat as a landed flake does (the template falls turned a quarter about x).
    flake.rotation = Euler(0, angle * 57.3f, 0) *
                     Euler(kPictureFlakeTilt * std::sin(angle * 3.1f), 0, kPictureFlakeTilt * std::cos(angle * 1.7f)) *
                     Euler(90, 0, 0);
    request.looks.push_back(flake);
  }
  return request;
}

Color Shade(Color color, float towardsWhite) {
  const Color goal = towardsWhite >= 0 ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
  const float t = towardsWhite >= 0 ? towardsWhite : -towardsWhite;
  return {Lerp(color.r, goal.r, t), Lerp(color.g, goal.g, t), Lerp(color.b, goal.b, t), 1};
}

// One flake template of a kind: the content's flake, tinted, with its body and collider.
PrefabRef FlakeTemplate(const PrefabRef& look, std::string name, Color color) {
  return MakePrefab(std::move(name), [look, color](GameObject& root) {
    look->build(root);
    auto* box = root.AddComponent<BoxCollider>();
    box->size = kFlakeBoxSize;
    box->center = kFlakeBoxAboveLook;
    if (auto* renderer = root.GetComponentInChildren<MeshRenderer>(true)) {
      renderer->material.color = color;
      box->center += renderer->transform().localPosition();
    }
    auto* body = root.AddComponent<Rigidbody>();
    body->mass = kFlakeMass;
    body->freezeRotation = true;
    root.AddComponent<GlitterPrefabs>();
  });
}

GlitterCanHolder* BuildCan(Engine& engine, const GameContent& content, GameObject& parent) {
  GameObject* canObject = scene::Child(engine, "GlitterCan", &parent, kCanSpot);
  canObject->transform().SetEulerAngles(kShakeTilt);
  auto* can = canObject->AddComponent<GlitterCanHolder>();
  GameObject* shaker = scene::Child(engine, "Shaker", canObject);
  can->cupHolder = shaker->transform();
  if (content.glitterCan) {
    GameObject* look = engine.Instantiate(content.glitterCan, &shaker->transform());
    const Quaternion turn =
        glm::inverse(Euler(kShakeTilt)) * Quaternion(Vector3(0, 1, 0), glm::normalize(kSpoutDirection));
    look->transform().SetLocalRotation(turn);
    look->transform().SetLocalPosition(-(turn * Vector3(0, kSpoutHeight, 0)));
  }
  auto* spout = canObject->AddComponent<BoxCollider>();
  spout->size = kSpoutBoxSize;
  spout->isTrigger = true;  // flakes are born inside it and must not be pushed out
  can->boxCollider = spout;
  canObject->SetActive(false);
  return can;
}

}  // namespace

void BuildGlitterStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, GlitterCanMover_Manager& step) {
  step.glitterCanHolder = BuildCan(engine, content, parts.level);
  step.offset = kCanOffset;
  step.glitterPrefabs.clear();
  for (const GlitterKind& kind : kGlitterKinds) {
    GlitterVarientPrefabs variants;
    for (size_t shade = 0; shade < kShadeTowardsWhite.size(); ++shade)
      variants.varientArray.push_back(FlakeTemplate(content.glitterFlake,
                                                    "Glitter." + std::string(kind.name) + "." + std::to_string(shade),
                                                    Shade(kind.color, kShadeTowardsWhite[shade])));
    step.glitterPrefabs.push_back(std::move(variants));
  }

  auto* sound = step.gameObject().AddComponent<AudioSource>();
  sound->clip = FindSound(content.sounds, "glitter");
  step.glitterEnter = sound;

  GameObject* catcher = scene::Child(engine, "GlitterCatcher", &parts.level, kCatcherCenter);
  catcher->SetTag(GlitterPrefabs::kEndTag);
  auto* catchBox = catcher->AddComponent<BoxCollider>();
  catchBox->size = kCatcherSize;
  catchBox->isTrigger = true;  // ray casts and the other steps' tools pass through it

  SelectionBarSpec spec{"GlitterBar", "GlitterButton", kGlitterCategoryId, {}, kGlitterButtonLocks};
  ItemPictures& pictures = ItemPicturesOf(engine);
  for (size_t id = 0; id < kGlitterKinds.size(); ++id) {
    spec.labels.emplace_back(kGlitterKinds[id].name);
    spec.pictures.push_back(pictures.Picture(GlitterPicture(kGlitterKinds[id].name, step.glitterPrefabs[id])));
  }
  ScrollViewHolder* bar = BuildSelectionBar(engine, content, parts.hud, spec);
  bar->gameObject().SetActive(false);
  parts.levelManager.glitterSelectHolderUI = bar->gameObject();
}

}  // namespace lb
