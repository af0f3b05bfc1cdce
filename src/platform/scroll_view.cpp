#include "platform/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/ui.h"

namespace lb {

RectTransform* ScrollView::Viewport() const {
  return viewport ? viewport.get() : gameObject().GetComponent<RectTransform>();
}

float ScrollView::ClampedContentX(float x) const {
  const RectTransform* view = Viewport();
  if (!content || !view) return x;
  // Both rectangles in the same unscaled layout units; moving the anchored x by d moves
  // the content's edges by d.
  const Rect c = content->UnscaledRect();
  const Rect v = view->UnscaledRect();
  const float current = content->anchoredPosition.x;
  const float highest = v.min.x - c.min.x;             // left edges meet
  const float lowest = std::min(v.max().x - c.max().x, highest);  // right edges meet
  return current + std::clamp(x - current, lowest, highest);
}

float ScrollView::ClampedContentY(float y) const {
  const RectTransform* view = Viewport();
  if (!content || !view) return y;
  const Rect c = content->UnscaledRect();
  const Rect v = view->UnscaledRect();
  const float current = content->anchoredPosition.y;
  const float lowest = v.max().y - c.max().y;                    // top edges meet
  const float highest = std::max(v.min.y - c.min.y, lowest);     // bottom edges meet
  return current + std::clamp(y - current, lowest, highest);
}

bool ScrollView::PressLandsOnView(const Vector2& screen) const {
  const RectTransform* view = Viewport();
  if (!view || !view->ScreenRect().Contains(screen)) return false;
  // A panel drawn over the view takes the press for itself.
  const EventSystem* events = EventSystem::current.get();
  if (!events) return true;
  const GameObject* top = events->RaycastTop(screen);
  return top && top->transform().IsChildOf(transform());
}

void ScrollView::Update() {
  const Input& input = engine().input();
  if (input.GetMouseButtonDown(0) && PressLandsOnView(input.mousePosition())) {
    tracking = true;
    pressPoint = input.mousePosition();
    const auto listeners = onTouch;
    for (const auto& listener : listeners)
      if (listener) listener();
    // After the listeners, which may stop an animation of the content where it stands.
    if (content) contentStart = vertical ? content->anchoredPosition.y : content->anchoredPosition.x;
  }
  // Only held frames move the content: the release frame is the event system's to decide,
  // and a drag that began only then could no longer hold back its click.
  if (!tracking || !input.GetMouseButton(0) || !content) return;
  const int axis = vertical ? 1 : 0;
  const float travel = input.mousePosition()[axis] - pressPoint[axis];
  if (!dragging && std::abs(travel) > dragThreshold) BeginDrag();
  if (!dragging) return;
  const RectTransform* view = Viewport();
  const float unscaledLength = view->UnscaledRect().size[axis];
  const float screenLength = view->ScreenRect().size[axis];
  if (unscaledLength <= 0 || screenLength <= 0) return;
  const float pixelsPerUnit = screenLength / unscaledLength;
  if (vertical)
    content->anchoredPosition.y = ClampedContentY(contentStart + travel / pixelsPerUnit);
  else
    content->anchoredPosition.x = ClampedContentX(contentStart + travel / pixelsPerUnit);
}

void ScrollView::LateUpdate() {
  if (!tracking || engine().input().GetMouseButton(0)) return;
  tracking = false;
  EndDrag();
}

void ScrollView::OnDisable() {
  tracking = false;
  EndDrag();
}

void ScrollView::BeginDrag() {
  dragging = true;
  CanvasGroup* group = content->gameObject().GetComponent<CanvasGroup>();
  if (!group) group = content->gameObject().AddComponent<CanvasGroup>();
  pressBlocker = group;
  blockerWasInteractable = group->interactable;
  group->interactable = false;
}

void ScrollView::EndDrag() {
  if (!dragging) return;
  dragging = false;
  if (CanvasGroup* group = pressBlocker.get()) group->interactable = blockerWasInteractable;
  pressBlocker.reset();
}

}  // namespace lb
