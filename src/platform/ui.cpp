#include "platform/ui.h"

#include <algorithm>

#include "platform/engine.h"

namespace lb {

float Canvas::scaleFactor() const {
  const AppServices& app = engine().app();
  return std::min(static_cast<float>(app.screenWidth()) / kReferenceWidth,
                  static_cast<float>(app.screenHeight()) / kReferenceHeight);
}

void RectTransform::Stretch() {
  anchorMin = Vector2(0.0f);
  anchorMax = Vector2(1.0f);
  anchoredPosition = Vector2(0.0f);
  sizeDelta = Vector2(0.0f);
}

Canvas* RectTransform::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

namespace {

// Where a rectangle's own units land on its canvas: canvas = offset + scale * local. A
// rectangle's children are laid out in its unscaled units, and its scale (about its pivot)
// and every ancestor's scale then apply to them all, as a panel scaled to pop in shrinks
// its contents with it.
struct CanvasMapping {
  Vector2 offset{0.0f};
  Vector2 scale{1.0f};
  Vector2 Map(const Vector2& p) const { return offset + scale * p; }
};

// The rectangle in its own unscaled units, and the mapping of those units to the canvas.
Rect LocalRect(const RectTransform& rect, CanvasMapping& mapping) {
  const Transform* parentTransform = rect.transform().parent();
  const RectTransform* parentRect =
      parentTransform ? parentTransform->gameObject().GetComponent<RectTransform>() : nullptr;
  const bool isCanvasRoot = rect.gameObject().GetComponent<Canvas>() != nullptr;
  Rect parent;
  mapping = {};
  if (parentRect && !isCanvasRoot) {
    parent = LocalRect(*parentRect, mapping);
  } else {
    // A canvas covers the screen; its units are screen pixels divided by its scale.
    const Canvas* c = rect.canvas();
    const float scale = c ? c->scaleFactor() : 1.0f;
    const AppServices& app = rect.engine().app();
    parent.size = Vector2(static_cast<float>(app.screenWidth()), static_cast<float>(app.screenHeight())) / scale;
    if (isCanvasRoot) return parent;
  }
  const Vector2 anchorLow = parent.min + parent.size * rect.anchorMin;
  const Vector2 anchorHigh = parent.min + parent.size * rect.anchorMax;
  const Vector2 size = (anchorHigh - anchorLow) + rect.sizeDelta;
  const Vector2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * rect.pivot + rect.anchoredPosition;
  // Own scale about the pivot, inside the parent's mapping.
  const Vector2 ownScale(rect.transform().localScale());
  mapping.offset = mapping.Map(pivotPoint - ownScale * pivotPoint);
  mapping.scale *= ownScale;
  return {pivotPoint - size * rect.pivot, size};
}

}  // namespace

Rect RectTransform::CanvasRect() const { return LocalToCanvas(UnscaledRect()); }

Rect RectTransform::UnscaledRect() const {
  CanvasMapping mapping;
  return LocalRect(*this, mapping);
}

Rect RectTransform::LocalToCanvas(const Rect& local) const {
  CanvasMapping mapping;
  LocalRect(*this, mapping);
  const Vector2 a = mapping.Map(local.min), b = mapping.Map(local.max());
  return {glm::min(a, b), glm::abs(b - a)};  // a negative scale mirrors, the rect stays upright
}

Rect RectTransform::ScreenRect() const {
  const Canvas* c = canvas();
  const float scale = c ? c->scaleFactor() : 1.0f;
  const Rect r = CanvasRect();
  return {r.min * scale, r.size * scale};
}

void Button::Click() {
  // A listener may replace the list (a button that rebinds itself); run a copy.
  const auto listeners = onClick;
  for (const auto& listener : listeners)
    if (listener) listener();
}

bool Button::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  for (const Transform* t = &transform(); t; t = t->parent())
    if (const CanvasGroup* group = t->gameObject().GetComponent<CanvasGroup>(); group && !group->interactable)
      return false;
  return true;
}

void ModalBlocker::OnEnable() { engine().input().HoldSceneInput(); }

void ModalBlocker::OnDisable() { engine().input().ReleaseSceneInput(); }

float GroupAlpha(const GameObject& object) {
  float alpha = 1;
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (const CanvasGroup* group = t->gameObject().GetComponent<CanvasGroup>()) alpha *= group->alpha;
  return alpha;
}

namespace {

bool BlocksRays(const GameObject& object) {
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (const CanvasGroup* group = t->gameObject().GetComponent<CanvasGroup>(); group && !group->blocksRaycasts)
      return false;
  return true;
}

bool TakesRays(const GameObject& object) {
  if (const Image* image = object.GetComponent<Image>(); image && image->isActiveAndEnabled() && image->raycastTarget)
    return true;
  if (const Text* text = object.GetComponent<Text>(); text && text->isActiveAndEnabled() && text->raycastTarget)
    return true;
  return false;
}

// Whether an enabled mask on the object hides what lies under it at the point.
bool MaskedOut(const GameObject& object, const Vector2& screen) {
  const RectMask* mask = object.GetComponent<RectMask>();
  if (!mask || !mask->enabled()) return false;
  const RectTransform* rect = object.GetComponent<RectTransform>();
  return rect && !rect->ScreenRect().Contains(screen);
}

// Depth first in drawing order: later entries are drawn over earlier ones. A subtree whose
// mask leaves the point out is not entered, so nested masks intersect.
void CollectTargets(GameObject& object, const Vector2& screen, std::vector<GameObject*>& out) {
  if (!object.activeInHierarchy()) return;
  if (TakesRays(object) && BlocksRays(object))
    if (const RectTransform* rect = object.GetComponent<RectTransform>(); rect && rect->ScreenRect().Contains(screen))
      out.push_back(&object);
  if (MaskedOut(object, screen)) return;
  for (int i = 0; i < object.transform().childCount(); ++i)
    CollectTargets(object.transform().GetChild(i)->gameObject(), screen, out);
}

// The enabled canvases not nested in another canvas, depth first from the object;
// underCanvas says an ancestor carries one.
void CollectRootCanvases(GameObject& object, bool underCanvas, std::vector<Canvas*>& out) {
  if (!object.activeInHierarchy()) return;
  bool hasCanvas = false;
  for (const auto& c : object.Components()) {
    auto* canvas = dynamic_cast<Canvas*>(c.get());
    if (!canvas || !canvas->IsAlive()) continue;
    hasCanvas = true;
    if (canvas->enabled() && !underCanvas) out.push_back(canvas);
  }
  for (int i = 0; i < object.transform().childCount(); ++i)
    CollectRootCanvases(object.transform().GetChild(i)->gameObject(), underCanvas || hasCanvas, out);
}

}  // namespace

void EventSystem::RaycastAll(const Vector2& screen, std::vector<GameObject*>& out) const {
  out.clear();
  canvasScratch.clear();
  engine().FirstRoot([this](GameObject& root) {
    CollectRootCanvases(root, false, canvasScratch);
    return false;
  });
  // Stable, in place: a scene has a handful of canvases, and std::stable_sort would take a
  // buffer from the heap at every cast.
  for (size_t i = 1; i < canvasScratch.size(); ++i)
    for (size_t j = i; j > 0 && canvasScratch[j]->sortingOrder < canvasScratch[j - 1]->sortingOrder; --j)
      std::swap(canvasScratch[j], canvasScratch[j - 1]);
  for (Canvas* c : canvasScratch) CollectTargets(c->gameObject(), screen, out);
  std::reverse(out.begin(), out.end());
}

std::vector<GameObject*> EventSystem::RaycastAll(const Vector2& screen) const {
  std::vector<GameObject*> hits;
  RaycastAll(screen, hits);
  return hits;
}

GameObject* EventSystem::RaycastTop(const Vector2& screen) const {
  RaycastAll(screen, hitScratch);
  return hitScratch.empty() ? nullptr : hitScratch.front();
}

std::string EventSystem::PressRefusal(const GameObject& target, const Vector2& screen) const {
  GameObject* top = RaycastTop(screen);
  if (!target.GetComponent<RectTransform>())  // a scene object: only the UI stands in its way
    return top ? "is under " + top->name() : std::string();
  for (const Transform* t = target.transform().parent(); t; t = t->parent())
    if (MaskedOut(t->gameObject(), screen)) return "is masked out by " + t->gameObject().name();
  const Button* button = target.GetComponentInParent<Button>();
  const auto isTargets = [&](const GameObject& hit) {
    if (button) return hit.GetComponentInParent<Button>() == button;
    for (const Transform* t = &hit.transform(); t; t = t->parent())
      if (&t->gameObject() == &target) return true;
    return false;
  };
  if (top && !isTargets(*top)) return "is under " + top->name();
  if (!top) return "takes no press";
  if (button && !button->IsInteractable()) return "is not interactable";
  return {};
}

bool EventSystem::IsPointerOverGameObject() const { return RaycastTop(engine().input().mousePosition()) != nullptr; }

bool EventSystem::IsPointerOverGameObject(int fingerId) const {
  const Input& input = engine().input();
  for (int i = 0; i < input.touchCount(); ++i)
    if (input.GetTouch(i).fingerId == fingerId) return RaycastTop(input.GetTouch(i).position) != nullptr;
  return false;
}

void EventSystem::Awake() {
  if (current && current.get() != this) return;
  current = this;
}

void EventSystem::Update() {
  // A scene may hold a second event system (one carried over from an earlier scene): only
  // the current one routes the pointer, so a tap never clicks twice.
  if (current.get() != this) {
    if (current) return;
    current = this;
  }
  const Input& input = engine().input();
  if (input.GetMouseButtonDown(0)) {
    pressed.reset();
    if (GameObject* top = RaycastTop(input.mousePosition()))
      if (Button* button = top->GetComponentInParent<Button>()) pressed = button;
  }
  if (input.GetMouseButtonUp(0)) {
    Button* button = pressed.get();
    pressed.reset();
    if (!button || !button->IsInteractable()) return;
    GameObject* top = RaycastTop(input.mousePosition());
    if (top && top->GetComponentInParent<Button>() == button) button->Click();
  }
}

namespace {
template <class Get, class Set>
Tween FloatTween(Engine& engine, const Object& target, float goal, float duration, Get get, Set set) {
  return engine.tweens().To(target, duration, [get, set, goal] {
    const float from = get();
    return [set, from, goal](float e) { set(from + (goal - from) * e); };
  });
}
}  // namespace

Tween DOFade(Engine& engine, CanvasGroup& group, float goal, float duration) {
  Ref<CanvasGroup> ref(group);
  return FloatTween(engine, group, goal, duration, [ref] { return ref->alpha; }, [ref](float v) { ref->alpha = v; });
}

Tween DOFade(Engine& engine, Image& image, float goal, float duration) {
  Ref<Image> ref(image);
  return FloatTween(engine, image, goal, duration, [ref] { return ref->color.a; }, [ref](float v) { ref->color.a = v; });
}

Tween DOFade(Engine& engine, Text& text, float goal, float duration) {
  Ref<Text> ref(text);
  return FloatTween(engine, text, goal, duration, [ref] { return ref->color.a; }, [ref](float v) { ref->color.a = v; });
}

Tween DOFillAmount(Engine& engine, Image& image, float goal, float duration) {
  Ref<Image> ref(image);
  return FloatTween(engine, image, std::clamp(goal, 0.0f, 1.0f), duration, [ref] { return ref->fillAmount; },
                    [ref](float v) { ref->fillAmount = v; });
}

Tween DOAnchorPos(Engine& engine, RectTransform& rect, const Vector2& goal, float duration) {
  Ref<RectTransform> ref(rect);
  return engine.tweens().To(rect, duration, [ref, goal] {
    const Vector2 from = ref->anchoredPosition;
    return [ref, from, goal](float e) { ref->anchoredPosition = from + (goal - from) * e; };
  });
}

Tween DOSizeDelta(Engine& engine, RectTransform& rect, const Vector2& goal, float duration) {
  Ref<RectTransform> ref(rect);
  return engine.tweens().To(rect, duration, [ref, goal] {
    const Vector2 from = ref->sizeDelta;
    return [ref, from, goal](float e) { ref->sizeDelta = from + (goal - from) * e; };
  });
}

}  // namespace lb
