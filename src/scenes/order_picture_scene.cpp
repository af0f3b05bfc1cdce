#include "scenes/order_picture_scene.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "core/game_manager.h"
#include "customer/order_picture.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/colour_marks.h"
#include "scenes/content.h"
#include "scenes/generated/meshes.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"

namespace lb {

namespace {

using scene::AddMesh;
using scene::Child;

// Far below the floor, where nothing of the level reaches and no ray is cast.
const Vector3 kRigSpot{0, -40, 0};
// The picture: square, sharp enough to be enlarged to a third of a phone's width.
constexpr int kPictureSize = 512;
// The camera looks straight down on the pendant lying face up, its top edge at the top,
// with a little card around the frame.
constexpr float kCameraHeight = 1;
constexpr float kViewHalfHeight = layout::kFrameSize * 0.64f;
const Vector3 kLightEuler{50, 30, 0};
constexpr float kLightIntensity = 0.6f;
// The resin full to just under the rim, as a finished pendant is.
constexpr float kFullResinScaleY = 0.15f;
constexpr float kResinTop = layout::kResinLift + layout::kResinMeshHeight * kFullResinScaleY;
// Decorations a little larger than on the bench, so that each reads at the HUD's size.
constexpr float kDecorationScale = layout::kDecorationScale * 1.5f;
constexpr float kDecorationRing = layout::kFrameSize * 0.2f;
// Glitter flakes on a sunflower spiral over the resin, larger than the real ones so that
// they show as specks at rest.
constexpr int kGlitterFlakes = 44;
constexpr float kGlitterSpread = layout::kFrameSize * 0.42f;
constexpr float kGlitterFlakeScale = 1.3f;
constexpr float kGlitterFlakeAcross = 0.024f * kGlitterFlakeScale;
constexpr Color kGlitterGold = layout::Rgb(0xF2, 0xC2, 0x3A);
constexpr Color kGlitterSilver = layout::Rgb(0xF4, 0xF6, 0xFA);

// The colour-names legend: a row per wanted colour under the reference picture, its right
// edge on the picture's, its mark and then its name (the longest name, 12 letters, fits on
// one line); it grows with the picture when the player enlarges it.
constexpr int kLegendRows = 4;  // more colours than an order wants
const Vector2 kLegendRowSize{300, 50};
constexpr float kLegendGap = 6;
const Vector2 kLegendMarkSize{42, 42};
constexpr float kLegendFontSize = 36;

void BuildColourLegend(Engine& engine, const GameContent& content, OrderPicture& picture) {
  GameObject* reference = engine.FindIncludingInactive("ReferenceImage");
  if (!reference) return;
  for (int i = 0; i < kLegendRows; ++i) {
    const std::string name = "OrderColourName" + std::to_string(i);
    const float y = -kLegendGap - kLegendRowSize.y * (static_cast<float>(i) + 0.5f);
    RectTransform* row =
        scene::UiChild(engine, name.c_str(), reference, {1, 0}, {-kLegendRowSize.x / 2, y}, kLegendRowSize);
    Image* back = scene::AddImage(row->gameObject(), content, layout::kPanelSprite, layout::kCard);
    back->raycastTarget = false;
    RectTransform* markRect = scene::UiChild(engine, "Mark", &row->gameObject(), {0, 0.5f},
                                             {kLegendMarkSize.x / 2 + 6, 0}, kLegendMarkSize);
    Image* mark = markRect->gameObject().AddComponent<Image>();
    mark->raycastTarget = false;
    const float textLeft = kLegendMarkSize.x + 14;
    RectTransform* textRect = scene::UiChild(engine, "Name", &row->gameObject(), {0, 0.5f},
                                             {textLeft + (kLegendRowSize.x - textLeft - 6) / 2, 0},
                                             {kLegendRowSize.x - textLeft - 6, kLegendRowSize.y});
    Text* text = scene::AddText(textRect->gameObject(), "", kLegendFontSize, layout::kInk);
    text->alignment = Text::Alignment::left;
    row->gameObject().SetActive(false);
    picture.legend.push_back({row->gameObject(), mark, text});
  }
}

}  // namespace

void BuildOrderPicture(Engine& engine, const GameContent& content, GameManager& gameManager,
                       std::shared_ptr<const ColourNames> colourNames) {
  GameObject* holder = Child(engine, "OrderPicture", nullptr);
  GameObject* rig = Child(engine, "OrderPictureRig", holder, kRigSpot);

  GameObject* cameraObject = Child(engine, "OrderPictureCamera", rig, {0, kCameraHeight, 0});
  cameraObject->transform().SetLocalEulerAngles({90, 0, 0});
  auto* camera = cameraObject->AddComponent<Camera>();
  camera->orthographic = true;
  camera->orthographicSize = kViewHalfHeight;
  camera->nearClipPlane = 0.05f;
  camera->farClipPlane = kCameraHeight * 2;
  camera->backgroundColor = layout::kCard;
  camera->cullingMask = Camera::LayerBit(kOrderPictureLayer);
  camera->targetTexture = std::make_shared<Texture>(kPictureSize, kPictureSize, ToColor32(layout::kCard));

  // The rig's own light, which only the picture camera sees: with the renderer's ambient it
  // lights the pendant's face to about its true colours, and its highlight falls beside it.
  GameObject* light = Child(engine, "OrderPictureLight", rig);
  light->transform().SetLocalEulerAngles(kLightEuler);
  auto* key = light->AddComponent<Light>();
  key->kind = Light::Kind::directional;
  key->intensity = kLightIntensity;

  auto* picture = holder->AddComponent<OrderPicture>();
  picture->rig = rig;
  picture->pictureCamera = camera;
  picture->layer = kOrderPictureLayer;
  picture->metalColor = layout::kFrameMetal;
  picture->clearResinColor = layout::kResinPour;
  picture->background = layout::kCard;
  picture->glitterColor = kGlitterGold;
  picture->decorationRing = kDecorationRing / (kDecorationScale / layout::kDecorationScale);  // the parent's units
  picture->decorationSize = kDecorationScale;
  picture->glitterDotSize = kGlitterFlakeAcross;
  picture->colourNames = std::move(colourNames);
  picture->markSprites = ColourMarkSprites(content);
  BuildColourLegend(engine, content, *picture);

  GameObject* frames = Child(engine, "Frames", rig);
  for (std::string_view shape : layout::kFrameShapes) {
    GameObject* frame = Child(engine, (std::string("PictureFrame.") + std::string(shape)).c_str(), frames);
    AddMesh(*frame, content, meshgen::FrameMeshName(shape), layout::kFrameMetal);
    GameObject* resin = Child(engine, "PictureResin", frame, {0, layout::kResinLift, 0});
    resin->transform().SetLocalScale({1, kFullResinScaleY, 1});
    MeshRenderer* resinRenderer = AddMesh(*resin, content, meshgen::ResinMeshName(shape), Color{1, 1, 1, 1});
    OrderPicture::FrameLook look;
    look.frame = frame;
    look.resin = resinRenderer;
    look.outer = meshgen::FrameOutline(shape, layout::kFrameSize);
    look.inner = meshgen::InsetOutline(look.outer, layout::kFrameRimWidth);
    picture->frames.push_back(std::move(look));
  }

  GameObject* decorations = Child(engine, "PictureDecorations", rig, {0, kResinTop, 0});
  decorations->transform().SetLocalScale(Vector3(kDecorationScale / layout::kDecorationScale));
  picture->decorationsParent = decorations->transform();
  for (size_t id = 0; id < content.decorationTemplates.size(); ++id) {
    OrderPicture::DecorationLook look;
    look.decoration = content.decorationTemplates[id];
    if (id < layout::kDecorationLooks.size()) {
      look.color = layout::kDecorationLooks[id].color;
      // Only a kind with a second part has a detail colour; the rest leave it unset.
      const std::string detailMesh = meshgen::DecorationMeshName(layout::kDecorationLooks[id].kind) +
                                     std::string(meshgen::kDecorationDetailSuffix);
      look.detail = content.FindMesh(detailMesh) ? layout::kDecorationLooks[id].detail : Color{0, 0, 0, 0};
    }
    picture->decorations.push_back(look);
  }

  GameObject* glitter = Child(engine, "PictureGlitter", rig, {0, kResinTop + 0.002f, 0});
  const float goldenAngle = std::numbers::pi_v<float> * (3 - std::sqrt(5.0f));
  for (int i = 0; i < kGlitterFlakes; ++i) {
    const float radius = kGlitterSpread * std::sqrt((static_cast<float>(i) + 0.5f) / kGlitterFlakes);
    const float angle = goldenAngle * static_cast<float>(i);
    GameObject* flake =
        Child(engine, "PictureFlake", glitter, {radius * std::cos(angle), 0, radius * std::sin(angle)});
    flake->transform().SetLocalEulerAngles({0, angle * 57.3f, 0});
    flake->transform().SetLocalScale(Vector3(kGlitterFlakeScale));
    // Mostly gold with a few silver glints, as a sprinkle of the first kinds shows.
    AddMesh(*flake, content, meshgen::kGlitterFlakeMesh, i % 4 == 3 ? kGlitterSilver : kGlitterGold);
    picture->glitterFlakes.push_back(flake);
  }

  // The screen's cameras never show the rig.
  for (GameObject* root : engine.RootObjects())
    for (Camera* screen : root->GetComponentsInChildren<Camera>(true))
      if (!screen->targetTexture) screen->cullingMask &= ~Camera::LayerBit(kOrderPictureLayer);

  gameManager.orderPicture = picture;
}

}  // namespace lb
