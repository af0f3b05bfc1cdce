#pragma once
// Small builders the scene files share: objects, UI rectangles, images, labels, meshes.
// Each asserts on a name the content generator does not make, as a broken scene should.

#include <cassert>
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/shadow.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/layout.h"

namespace lb::scene {

inline GameObject* Child(Engine& engine, const char* name, GameObject* parent, Vector3 localPosition = Vector3(0.0f)) {
  GameObject* object = engine.CreateObject(name, parent ? &parent->transform() : nullptr);
  object->transform().SetLocalPosition(localPosition);
  return object;
}

inline RectTransform* UiChild(Engine& engine, const char* name, GameObject* parent, Vector2 anchor, Vector2 position,
                       Vector2 size) {
  GameObject* object = Child(engine, name, parent);
  auto* rect = object->AddComponent<RectTransform>();
  rect->anchorMin = rect->anchorMax = anchor;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return rect;
}

inline MeshRenderer* AddMesh(GameObject& object, const GameContent& content, std::string_view mesh, Color color) {
  auto* renderer = object.AddComponent<MeshRenderer>();
  renderer->meshName = std::string(mesh);
  renderer->mesh = content.FindMesh(mesh);
  assert(renderer->mesh && "a scene renderer names a mesh the generator does not make");
  renderer->material.color = color;
  return renderer;
}

inline Image* AddImage(GameObject& object, const GameContent& content, std::string_view sprite, Color color = {1, 1, 1, 1}) {
  auto* image = object.AddComponent<Image>();
  image->sprite = content.FindSprite(sprite);
  assert(image->sprite && "a scene image names a sprite the generator does not draw");
  image->color = color;
  return image;
}

inline Text* AddText(GameObject& object, std::string text, float fontSize, Color color = layout::kInk) {
  auto* label = object.AddComponent<Text>();
  label->text = std::move(text);
  label->fontSize = fontSize;
  label->color = color;
  return label;
}

// A decorative picture inside a widget: it lets presses through to the widget.
inline Image* Decal(Engine& engine, const GameContent& content, const char* name, GameObject* parent, Vector2 anchor,
             Vector2 position, Vector2 size, std::string_view sprite) {
  Image* image = AddImage(UiChild(engine, name, parent, anchor, position, size)->gameObject(), content, sprite);
  image->raycastTarget = false;
  image->preserveAspect = true;
  return image;
}

inline GameObject* MakeCanvas(Engine& engine, const char* name) {
  GameObject* canvas = Child(engine, name, nullptr);
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<RectTransform>()->Stretch();
  return canvas;
}

// A soft shadow under the object: on the object itself, or on a child of its own at the
// look's lift (templates whose children other code counts have no lift).
inline BlobShadow* AddShadow(GameObject& object, const layout::ShadowLook& look) {
  GameObject* caster = &object;
  if (look.lift != 0) {
    caster = object.engine().CreateObject("Shadow", &object.transform());
    caster->transform().SetLocalPosition({0, look.lift, 0});
  }
  auto* shadow = caster->AddComponent<BlobShadow>();
  shadow->radiusX = look.radiusX;
  shadow->radiusZ = look.radiusZ;
  shadow->opacity = look.opacity;
  shadow->reach = look.reach;
  shadow->softness = look.softness;
  shadow->hole = look.hole;
  shadow->ground = look.ground;
  return shadow;
}

// A button with the game's button sprite and a white label across it.
inline Button* LabelledButton(Engine& engine, const GameContent& content, const char* name, GameObject* parent,
                              Vector2 anchor, Vector2 position, Vector2 size, const char* label) {
  RectTransform* rect = UiChild(engine, name, parent, anchor, position, size);
  AddImage(rect->gameObject(), content, layout::kButtonSprite);
  AddText(UiChild(engine, "Label", &rect->gameObject(), {0.5f, 0.5f}, {0, 6}, size * 0.9f)->gameObject(), label,
          layout::kSmallButtonFontSize, {1, 1, 1, 1});
  return rect->gameObject().AddComponent<Button>();
}

// A press's listener that calls operation on target while target lives, and does nothing once
// it has gone with its scene.
template <class T>
std::function<void()> Call(T* target, void (T::*operation)()) {
  Ref<T> ref(*target);
  return [ref, operation] {
    if (T* t = ref.get()) (t->*operation)();
  };
}

}  // namespace lb::scene
