#include "scenes/decoration_scene.h"

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/item_pictures.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"
#include "scenes/selection_bar.h"
#include "steps/decoration_step.h"

namespace lb {

namespace {

// The pendant's resin is on the default layer, with its mesh collider; nothing else a
// decoration could land on is.
constexpr int kLandingLayers = 1 << 0;
// The tongs glide at this height, a little above the resin's top (at most 0.045 over its
// base at 1.03), so a held decoration clears the rim and visibly slides down when it lands.
// They first show just behind the pendant, under the HUD's markers and text.
const Vector3 kTongsStart{0.0f, 1.2f, 0.45f};
// The finger's world point is taken at the depth of the point one unit above the tongs'
// start, on the camera's ray through the finger: with the finger on the pendant's middle
// it lies about 0.22 in front of it and 0.34 above the tongs. The offset pushes the tongs
// back over the middle and a little beyond, so the held decoration shows just above the
// finger, where a fingertip does not cover it, and lands under it.
const Vector3 kFingerOffset{0.0f, 0.0f, 0.24f};
// The handle reaches to the lower right, towards the player and out of the way of the
// held decoration, and rises a little.
const Vector3 kTongsEuler{12.0f, -40.0f, 0.0f};
constexpr float kTongsScale = 0.7f;
// A decoration's picture: as it lies on the resin, tipped a little more towards the eye so
// its face reads at a button's size.
const Vector3 kDecorationPictureEuler{-20, 0, 0};
// The held decoration's base, just under the tips so the jaws grip it.
const Vector3 kAttachPoint{0.0f, -0.008f, 0.0f};

}  // namespace

void BuildDecorationStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, DragingItems_Manager& step) {
  SelectionBarSpec spec{"DecorationBar", "DecorationButton", kDecorationCategoryId, {}, {}};
  ItemPictures& pictures = ItemPicturesOf(engine);
  for (size_t id = 0; id < content.decorationTemplates.size(); ++id) {
    spec.labels.push_back(id < layout::kDecorationLooks.size() ? std::string(layout::kDecorationLooks[id].kind)
                                                               : "DecorationButton" + std::to_string(id));
    // As it lands on the resin.
    ItemPictureRequest request{"Decoration." + spec.labels.back(), {{content.decorationTemplates[id]}},
                               Euler(kDecorationPictureEuler)};
    spec.pictures.push_back(pictures.Picture(request));
  }
  ScrollViewHolder* bar = BuildSelectionBar(engine, content, parts.hud, spec);
  bar->gameObject().SetActive(false);

  GameObject* tongs = scene::Child(engine, "Tongs", &parts.level, kTongsStart);
  tongs->transform().SetLocalEulerAngles(kTongsEuler);
  tongs->transform().SetLocalScale(Vector3(kTongsScale));
  auto* tong = tongs->AddComponent<Tong_DraggingItem>();
  tong->attachPoint = scene::Child(engine, "AttachPoint", tongs, kAttachPoint)->transform();

  step.scrollViewHolder = bar;
  step.decorationPrefabs = content.decorationTemplates;
  step.tong = tong;
  // The hint hand shows the drag from the tongs to where a decoration lands: the middle of
  // the pendant. The box of decorations stands off to the side, out of the play camera's
  // view, so a hand swiping to it would leave the screen.
  GameObject* hintTarget = scene::Child(engine, "DecorationHintTarget", &parts.level, layout::kPendantSpot);
  scene::Child(engine, "Drop", hintTarget);
  step.boxHolder = hintTarget;
  step.eventSystem = EventSystem::current.get();
  if (!step.eventSystem)
    if (GameObject* events = engine.Find("EventSystem")) step.eventSystem = events->GetComponent<EventSystem>();
  step.tongObjectsPrefabs = content.tongSkins;
  step.targetLayer = kLandingLayers;
  step.offset = kFingerOffset;
  step.rotationOffset = kTongsEuler;
  if (!step.tongObjectsPrefabs.empty()) step.UpdateTongPrefab(0);
  tongs->SetActive(false);
}

}  // namespace lb
