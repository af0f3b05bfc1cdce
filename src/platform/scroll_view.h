#pragma once
// A scroll view, horizontal or (with `vertical`) vertical: a press that lands on the view and
// then travels further than dragThreshold pixels along its axis drags the content rectangle
// with the finger, kept inside the viewport's bounds. A shorter press is a tap and reaches the buttons in the content as
// if the view were not there.
//
// How a drag keeps a tap from turning into a click: the event system clicks a button when
// the press and the release land on it and it is interactable at the release. Once a drag
// starts, the view switches off `interactable` of a canvas group on the content object
// (adding one the first time), so the release clicks nothing; it switches it back in
// LateUpdate of the release frame, after the event system has seen the release, and when
// the view is disabled mid-drag. A group the scene authored keeps its own value.
//
// What the scene provides: the content as a direct child of the viewport, laid out with no
// scale of its own (the viewport and its parents may scale); the viewport (this object's
// rectangle unless set) with a raycast target where presses between the buttons should
// still scroll.
// There is no inertia: the content stops where the finger leaves it.

#include <functional>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"

namespace lb {

class CanvasGroup;
class RectTransform;

class ScrollView : public Component {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // empty: the rectangle on this object
  float dragThreshold = 10;     // screen pixels of travel along the axis before a press drags
  bool vertical = false;        // scrolls up and down; content shorter than the view sits at its top

  // Run when a press lands on the view (the view is the topmost UI there), before any drag.
  std::vector<std::function<void()>> onTouch;
  void AddTouchListener(std::function<void()> listener) { onTouch.push_back(std::move(listener)); }

  bool IsDragging() const { return dragging; }
  // The anchored x that keeps the content covering the viewport, nearest to x. Content
  // narrower than the viewport sits at the viewport's left edge.
  float ClampedContentX(float x) const;
  // The anchored y that keeps the content covering the viewport, nearest to y. Content
  // shorter than the viewport sits at the viewport's top edge.
  float ClampedContentY(float y) const;

 private:
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;

  RectTransform* Viewport() const;
  bool PressLandsOnView(const Vector2& screen) const;
  void BeginDrag();
  void EndDrag();

  bool tracking = false;  // a press that began on the view is held
  bool dragging = false;
  Vector2 pressPoint{0.0f};
  float contentStart = 0;  // the content's anchored position along the axis at the press
  Ref<CanvasGroup> pressBlocker;
  bool blockerWasInteractable = true;
};

}  // namespace lb
