#include "scenes/content.h"

#include "scenes/necklace_scene.h"
#include "scenes/resin_scene.h"
#include "scenes/uv_scene.h"

#include <cassert>

#include "customer/character.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "scenes/colour_marks.h"
#include "scenes/generated/sprites.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"
#include "scenes/sound_synth.h"
#include "steps/neacleas_holder.h"
#include "steps/decoration_step.h"

namespace lb {

namespace {

using meshgen::MeshLibrary;
using Meshes = std::shared_ptr<const MeshLibrary>;

MeshRenderer* AddMesh(GameObject& object, const MeshLibrary& meshes, std::string_view mesh, Color color) {
  auto* renderer = object.AddComponent<MeshRenderer>();
  renderer->meshName = std::string(mesh);
  renderer->mesh = meshes.Find(mesh);
  assert(renderer->mesh && "a renderer names a mesh the generator does not make");
  renderer->material.color = color;
  return renderer;
}

GameObject* MeshChild(GameObject& parent, const char* name, const MeshLibrary& meshes, std::string_view mesh,
                      Color color, Vector3 localPosition = Vector3(0.0f)) {
  GameObject* child = parent.engine().CreateObject(name, &parent.transform());
  child->transform().SetLocalPosition(localPosition);
  AddMesh(*child, meshes, mesh, color);
  return child;
}

// Hung on the necklace holder a frame takes the world rotation (90, 0, 0), which would turn
// its top edge (+z) down and its face away from the camera. So every part of a frame is
// authored turned over about the frame's x axis, and the spot on the bench where the
// chosen frame lies turns it back (kPendantSpotEuler): on the bench it lies face up as
// before, on the holder it hangs upright with its face to the camera.
void TurnOverAboutX(Transform& part) {
  const Vector3 p = part.localPosition();
  part.SetLocalPosition({p.x, -p.y, -p.z});
  part.SetLocalRotation(Euler(180, 0, 0) * part.localRotation());
}

// A pendant frame: the metal outline (child 0), the resin surface the player pours into
// and paints (child 1), and for some shapes a photo frame (in child 2, shown at the photo
// step).
PrefabRef FrameTemplate(const Meshes& meshes, int id) {
  const std::string shape(layout::kFrameShapes[static_cast<size_t>(id)]);
  return MakePrefab("Frame." + shape, [meshes, id, shape](GameObject& root) {
    auto* pendant = root.AddComponent<NeacleasHolder>();
    SetUpPendantGrowth(*pendant);
    GameObject* outline = MeshChild(root, "Outline", *meshes, meshgen::FrameMeshName(shape), layout::kFrameMetal);
    outline->GetComponent<MeshRenderer>()->material.shader = std::string(layout::kMetalShader);
    TurnOverAboutX(outline->transform());
    GameObject* resin = MeshChild(root, "Pendant", *meshes, meshgen::ResinMeshName(shape), layout::kResinClear,
                                  {0, layout::kResinLift, 0});
    TurnOverAboutX(resin->transform());
    // The resin starts as the thin layer the pour raises (its y scale grows to 0.15).
    resin->transform().SetLocalScale({1, layout::kResinStartScaleY, 1});
    SetUpResinSurface(*resin);
    resin->SetTag("drawArea");  // glitter flakes that land on it stay in the resin
    pendant->drawArea = resin->GetComponent<MeshRenderer>();
    if (id == layout::kPhotoFrameId) {
      // The photo lies on the rim, hinged at its right edge so that turning it about z
      // opens it like a locket's lid.
      const float side = layout::kFrameSize - 2 * layout::kFrameRimWidth - 0.01f;
      // The hinge turns the photo in its mount's own frame, so the mount is what turns over.
      GameObject* mount = root.engine().CreateObject("PhotoMount", &root.transform());
      TurnOverAboutX(mount->transform());
      GameObject* photo = MeshChild(*mount, "PhotoFrame", *meshes, meshgen::kPhotoQuadMesh, Color{1, 1, 1, 1},
                                    {side / 2, layout::kPhotoLift, 0});
      photo->transform().SetLocalScale({side, 1, side});
      MeshChild(*photo, "Border", *meshes, meshgen::kPhotoBorderMesh, layout::kPhotoBorder);
      GameObject* plus = MeshChild(*photo, "Plus", *meshes, meshgen::kPhotoPlusMesh, layout::kInk);
      pendant->hasPhotoFrame = true;
      auto* frame = photo->AddComponent<PhotoFrame>();
      frame->meshRenderer = photo->GetComponent<MeshRenderer>();
      frame->plusIcon = plus;
      pendant->photoFrame = frame;
      photo->SetActive(false);
    }
    // Last, after the parts other code finds by their place among the frame's children.
    scene::AddShadow(root, layout::kPendantShadow);
  });
}

// A decoration's id for the rating is its kind's place in the list of looks, the same
// index the box's templates and the decoration bar's buttons go by.
PrefabRef DecorationTemplate(const Meshes& meshes, const layout::DecorationLook& look) {
  const std::string kind(look.kind);
  int id = 0;
  while (id < static_cast<int>(layout::kDecorationLooks.size()) &&
         layout::kDecorationLooks[static_cast<size_t>(id)].kind != look.kind)
    ++id;
  return MakePrefab("Decoration." + kind, [meshes, kind, look, id](GameObject& root) {
    root.SetTag("Decoration");
    root.AddComponent<DragItemID>()->id = id;
    root.transform().SetLocalScale(Vector3(layout::kDecorationScale));
    AddMesh(root, *meshes, meshgen::DecorationMeshName(kind), look.color);
    const std::string detail = meshgen::DecorationMeshName(kind) + std::string(meshgen::kDecorationDetailSuffix);
    if (meshes->Find(detail)) MeshChild(root, "Detail", *meshes, detail, look.detail);
  });
}

PrefabRef CustomerTemplate(const Meshes& meshes, const layout::CustomerLook& look) {
  const std::string name(look.name);
  return MakePrefab("Customer." + name, [meshes, name, look](GameObject& root) {
    root.AddComponent<CharcterHolder>()->look = name;
    GameObject* body = MeshChild(root, "Body", *meshes, meshgen::kCustomerBodyMesh, look.outfit);
    GameObject* head =
        MeshChild(root, "Head", *meshes, meshgen::kCustomerHeadMesh, look.skin, {0, layout::kHeadHeight, 0});
    head->transform().SetLocalScale(Vector3(layout::kHeadScale));
    for (const auto& [arm, shoulder] : {std::pair{"ArmLeft", layout::kShoulderLeft}, std::pair{"ArmRight", layout::kShoulderRight}}) {
      GameObject* part = MeshChild(root, arm, *meshes, meshgen::kCustomerArmMesh, look.outfit, shoulder);
      MeshChild(*part, "Hand", *meshes, meshgen::kCustomerHandMesh, look.skin, {0, -layout::kArmLength, 0});
    }
    MeshChild(*head, "Hair", *meshes, meshgen::HairMeshName(look.hairStyle), look.hair);
    // The neck rides with the body, so no mood opens a gap between the neckline and the head.
    MeshChild(*body, "Neck", *meshes, meshgen::kCustomerNeckMesh, look.skin, {0, layout::kNeckHeight, 0});
    // The catch-lights are the eyes' own children, so they squint with them.
    GameObject* eyes = MeshChild(*head, "Eyes", *meshes, meshgen::kCustomerEyesMesh, layout::kEyeColor);
    MeshChild(*eyes, "Shine", *meshes, meshgen::kCustomerEyeShineMesh, layout::kEyeShineColor);
    MeshChild(*head, "Brows", *meshes, meshgen::kCustomerBrowsMesh, look.hair);
    MeshChild(*head, "Cheeks", *meshes, meshgen::kCustomerCheeksMesh, layout::kCheekColor);
    MeshChild(*head, "Smile", *meshes, meshgen::kCustomerSmileMesh, layout::kSmileColor);
    scene::AddShadow(root, layout::kCustomerShadow);
  });
}

// The resin tool pours from its nozzle's tip, at the template's origin.
PrefabRef ResinToolTemplate(const Meshes& meshes, int skin) {
  return MakePrefab("Tool.Resin." + std::to_string(skin), [meshes, skin](GameObject& root) {
    MeshChild(root, "Bottle", *meshes, meshgen::kResinToolMesh, layout::kToolSkins[static_cast<size_t>(skin)]);
    MeshChild(root, "Nozzle", *meshes, meshgen::kResinToolCapMesh, Color{1, 1, 1, 1});
    scene::AddShadow(root, layout::kResinToolShadow);
    SetUpResinToolSkin(root);
  });
}

// The tongs lie along +z with their tips at the origin, where a held decoration sits; the
// jaws turn about their hinge (0, 0, -0.5) to close.
PrefabRef TongTemplate(const Meshes& meshes, int skin) {
  return MakePrefab("Tool.Tongs." + std::to_string(skin), [meshes, skin](GameObject& root) {
    const Color color = layout::kToolSkins[static_cast<size_t>(skin)];
    MeshChild(root, "LeftPart", *meshes, meshgen::kTongsLeftMesh, color, {0, 0, -0.5f});
    MeshChild(root, "RightPart", *meshes, meshgen::kTongsRightMesh, color, {0, 0, -0.5f});
    Engine& engine = root.engine();
    engine.CreateObject("TongAttachPoint", &root.transform());
    scene::AddShadow(root, layout::kTongsShadow);
    auto* jaws = root.AddComponent<TongPrefab>();
    jaws->leftPart = root.transform().Find("LeftPart");
    jaws->rightPart = root.transform().Find("RightPart");
  });
}

// The scanner's light panel faces down at the origin; its lamp (beam and light) grows
// below it while the scanner is held.
PrefabRef ScannerTemplate(const Meshes& meshes, int skin) {
  return MakePrefab("Tool.UVScanner." + std::to_string(skin), [meshes, skin](GameObject& root) {
    MeshChild(root, "Body", *meshes, meshgen::kScannerMesh, layout::kToolSkins[static_cast<size_t>(skin)]);
    GameObject* lamp = MeshChild(root, "Light", *meshes, meshgen::kScannerLightMesh, layout::kUvLight);
    scene::AddShadow(root, layout::kScannerShadow);
    SetUpUvScannerSkin(root, *lamp);
  });
}

}  // namespace

AssetCatalog GameContent::Catalog() const {
  AssetCatalog catalog;
  catalog.findSprite = [this](std::string_view name) { return FindSprite(name); };
  catalog.findPrefab = [this](std::string_view name) -> PrefabRef {
    const auto it = prefabs.find(name);
    return it == prefabs.end() ? nullptr : it->second;
  };
  catalog.boxTemplateCount = static_cast<int>(decorationTemplates.size());
  catalog.boxPointCount = boxPointCount;
  // The frame bar offers a button per frame template and the decoration bar one per
  // decoration template, by id: the ids an order may want.
  catalog.frameCount = static_cast<int>(frameTemplates.size());
  catalog.decorationCount = static_cast<int>(decorationTemplates.size());
  for (const layout::NamedColor& cup : layout::kResinPalette) catalog.authoredColours.push_back(ToColor32(cup.color));
  return catalog;
}

SpriteRef GameContent::FindSprite(std::string_view name) const {
  const auto it = sprites.find(name);
  return it == sprites.end() ? nullptr : it->second;
}

std::shared_ptr<const GameContent> BuildGameContent() {
  auto content = std::make_shared<GameContent>();
  content->meshes = meshgen::BuildMeshLibrary();
  content->sprites = spritegen::BuildSprites();
  for (const SpriteRef& mark : MakeColourMarkSprites()) content->sprites.emplace(mark->name, mark);
  const Meshes& meshes = content->meshes;
  const auto keep = [&](PrefabRef prefab) {
    content->prefabs.emplace(prefab->name, prefab);
    return prefab;
  };

  for (int id = 0; id < static_cast<int>(layout::kFrameShapes.size()); ++id)
    content->frameTemplates.push_back(keep(FrameTemplate(meshes, id)));
  for (const layout::DecorationLook& look : layout::kDecorationLooks)
    content->decorationTemplates.push_back(keep(DecorationTemplate(meshes, look)));
  for (const layout::CustomerLook& look : layout::kCustomers) keep(CustomerTemplate(meshes, look));
  for (int skin = 0; skin < static_cast<int>(layout::kToolSkins.size()); ++skin) {
    content->resinToolSkins.push_back(keep(ResinToolTemplate(meshes, skin)));
    content->tongSkins.push_back(keep(TongTemplate(meshes, skin)));
    content->uvScannerSkins.push_back(keep(ScannerTemplate(meshes, skin)));
  }
  content->glitterCan = keep(MakePrefab("Tool.GlitterCan", [meshes](GameObject& root) {
    MeshChild(root, "Can", *meshes, meshgen::kGlitterCanMesh, layout::kGlitterCan);
    MeshChild(root, "Lid", *meshes, meshgen::kGlitterCanLidMesh, layout::kGlitterLid);
    scene::AddShadow(root, layout::kGlitterCanShadow);
  }));
  // The glitter step drops flakes turned a quarter about x, so the flat flake is turned
  // back inside its root to fall and land lying flat. A flake that sticks in the resin
  // lies in the resin's base plane, the resin's own y = 0, so the look rides the full
  // resin's thickness above the root (the root's -z is up) and shows on the resin's top.
  content->glitterFlake = keep(MakePrefab("Glitter.Flake", [meshes](GameObject& root) {
    constexpr float kFullResinScaleY = 0.15f;
    GameObject* flake = MeshChild(root, "Flake", *meshes, meshgen::kGlitterFlakeMesh, Color{1, 1, 1, 1},
                                  {0, 0, -layout::kResinMeshHeight * kFullResinScaleY});
    flake->transform().SetLocalEulerAngles({-90, 0, 0});
  }));
  content->boxPointCount = layout::kBoxColumns * layout::kBoxRows;
  // The clips are immutable and the synthesis is the slowest part of the content, so it
  // runs once per process however many runs (or tests) build content, on workers that
  // the game starts before anything else; `sounds` waits for them when a scene reads it.
  StartSynthesisingSounds();
  return content;
}

}  // namespace lb
