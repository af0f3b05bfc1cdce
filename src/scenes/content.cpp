#include "scenes/content.h"

#include "customer/character.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "scenes/layout.h"
#include "steps/neacleas_holder.h"

namespace lb {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

MeshRenderer* AddMesh(GameObject& object, std::string mesh, Color color) {
  auto* renderer = object.AddComponent<MeshRenderer>();
  renderer->meshName = std::move(mesh);
  renderer->material.color = color;
  return renderer;
}

// A pendant frame: the metal outline (child 0), the resin surface the player pours into
// and paints (child 1), and for some shapes a photo frame (child 2, shown at the photo step).
PrefabRef FrameTemplate(int id) {
  const std::string shape(layout::kFrameShapes[static_cast<size_t>(id)]);
  return MakePrefab("Frame." + shape, [id, shape](GameObject& root) {
    Engine& engine = root.engine();
    auto* pendant = root.AddComponent<NeacleasHolder>();
    GameObject* outline = engine.CreateObject("Outline", &root.transform());
    AddMesh(*outline, "frame." + Lower(shape), layout::kFrameMetal);
    GameObject* resin = engine.CreateObject("Resin", &root.transform());
    resin->transform().SetLocalPosition({0, 0.01f, 0});
    pendant->drawArea = AddMesh(*resin, "resin." + Lower(shape), layout::kResinClear);
    if (id == layout::kPhotoFrameId) {
      GameObject* photo = engine.CreateObject("PhotoFrame", &root.transform());
      photo->transform().SetLocalPosition({0, 0.02f, 0});
      AddMesh(*photo, "photo.quad", Color{1, 1, 1, 1});
      pendant->hasPhotoFrame = true;
      pendant->photoFrame = photo->AddComponent<PhotoFrame>();
      photo->SetActive(false);
    }
  });
}

PrefabRef DecorationTemplate(std::string_view kind) {
  const std::string name(kind);
  return MakePrefab("Decoration." + name, [name](GameObject& root) {
    root.SetTag("Decoration");
    root.transform().SetLocalScale(Vector3(0.12f));
    AddMesh(root, "decoration." + Lower(name), Color{1, 1, 1, 1});
  });
}

PrefabRef CustomerTemplate(const layout::CustomerLook& look) {
  const std::string name(look.name);
  return MakePrefab("Customer." + name, [name, look](GameObject& root) {
    Engine& engine = root.engine();
    root.AddComponent<CharcterHolder>()->look = name;
    GameObject* body = engine.CreateObject("Body", &root.transform());
    AddMesh(*body, "customer.body", look.outfit);
    GameObject* head = engine.CreateObject("Head", &root.transform());
    head->transform().SetLocalPosition({0, 1.55f, 0});
    AddMesh(*head, "customer.head", look.skin);
  });
}

}  // namespace

AssetCatalog GameContent::Catalog() const {
  AssetCatalog catalog;
  catalog.findSprite = [this](std::string_view name) -> SpriteRef {
    const auto it = sprites.find(name);
    return it == sprites.end() ? nullptr : it->second;
  };
  catalog.findPrefab = [this](std::string_view name) -> PrefabRef {
    const auto it = prefabs.find(name);
    return it == prefabs.end() ? nullptr : it->second;
  };
  catalog.boxTemplateCount = static_cast<int>(decorationTemplates.size());
  catalog.boxPointCount = boxPointCount;
  return catalog;
}

std::shared_ptr<const GameContent> BuildGameContent() {
  auto content = std::make_shared<GameContent>();
  auto addSprite = [&](std::string_view name) {
    // Pixels are drawn by the content generator of the desktop build; the headless game
    // needs only the identity of each picture.
    content->sprites.emplace(std::string(name), std::make_shared<const Sprite>(Sprite{std::string(name), nullptr}));
  };
  for (std::string_view name : layout::kReferenceSprites) addSprite(name);
  for (std::string_view name : layout::kPrizeSprites) addSprite(name);

  for (int id = 0; id < static_cast<int>(layout::kFrameShapes.size()); ++id) {
    content->frameTemplates.push_back(FrameTemplate(id));
    content->prefabs.emplace(content->frameTemplates.back()->name, content->frameTemplates.back());
  }
  for (std::string_view kind : layout::kDecorations) {
    content->decorationTemplates.push_back(DecorationTemplate(kind));
    content->prefabs.emplace(content->decorationTemplates.back()->name, content->decorationTemplates.back());
  }
  for (const auto& look : layout::kCustomers) {
    PrefabRef customer = CustomerTemplate(look);
    content->prefabs.emplace(customer->name, customer);
  }
  content->boxPointCount = layout::kBoxColumns * layout::kBoxRows;
  return content;
}

}  // namespace lb
