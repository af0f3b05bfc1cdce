#pragma once
// The UI model: canvases laid out at a reference resolution of 1080 x 1920 and scaled to
// the screen, rectangles with anchors and pivots, images, text labels, canvas groups,
// buttons, and the event system that turns a press and release over the same button into
// a click. Rectangles are in canvas units until ScreenRect converts them to pixels.

#include <functional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/texture.h"
#include "platform/tween.h"

namespace lb {

struct Rect {
  Vector2 min{0.0f};
  Vector2 size{0.0f};
  Vector2 max() const { return min + size; }
  Vector2 center() const { return min + size * 0.5f; }
  bool Contains(const Vector2& p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

class Canvas : public Component {
 public:
  static constexpr float kReferenceWidth = 1080;
  static constexpr float kReferenceHeight = 1920;
  int sortingOrder = 0;
  // Pixels per canvas unit: the reference resolution fitted inside the screen.
  float scaleFactor() const;
};

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f};
  Vector2 anchorMax{0.5f};
  Vector2 pivot{0.5f};
  Vector2 anchoredPosition{0.0f};
  Vector2 sizeDelta{100.0f};

  // Stretches over the whole parent.
  void Stretch();
  // The rectangle in its canvas's units (origin at the canvas's bottom left). Its own scale
  // applies about its pivot, and each parent's scale applies to everything inside that
  // parent, so a panel scaled down shrinks its children with it.
  Rect CanvasRect() const;
  // The rectangle before any scale, its own or its parents', in the units its children
  // are laid out in; LocalToCanvas maps a rectangle given in those units (a label's glyph
  // quads, say) to canvas units, so CanvasRect() is LocalToCanvas(UnscaledRect()).
  Rect UnscaledRect() const;
  Rect LocalToCanvas(const Rect& local) const;
  // The rectangle in screen pixels, origin bottom left.
  Rect ScreenRect() const;
  Canvas* canvas() const;
};

class Image : public Component {
 public:
  SpriteRef sprite;
  Color color{1, 1, 1, 1};
  float fillAmount = 1;  // 0..1 for filled images
  bool filled = false;
  bool preserveAspect = false;
  bool raycastTarget = true;
};

// A label. Under a canvas it is laid out in its RectTransform's rectangle (fontSize is the
// line's height in canvas units, see text_layout.h).
//
// Anywhere else it is a label in the world, laid out the same way in its object's local x-y
// plane (x right, y up), so it reads the right way round from a camera looking along the
// object's +z, at the object's position, rotation and scale. One canvas unit is
// kWorldUnitsPerFontUnit world units at scale 1: a fontSize of 48 is a line 0.48 units
// high, its capitals about 0.3. A RectTransform on a world label gives it a box to wrap in
// and align to: sizeDelta (in canvas units, unscaled) placed so the object's position is
// the box's pivot; its anchors and anchoredPosition play no part there. Without one the
// text does not wrap, and alignment puts the object's position at the left end, the middle
// or the right end of each line. The block of lines is centred vertically either way. It
// is drawn from both sides, unlit, in the text's colour, hidden by what stands before it.
class Text : public Component {
 public:
  static constexpr float kWorldUnitsPerFontUnit = 0.01f;
  enum class Alignment { left, center, right };
  std::string text;
  Color color{0, 0, 0, 1};
  float fontSize = 48;
  Alignment alignment = Alignment::center;
  bool raycastTarget = false;
};

// Clips the UI under its object to the object's screen rectangle (its RectTransform's;
// without one it clips nothing): images and text under it draw only inside it, and the
// event system ignores whatever lies under it at points outside it, so a scroll view's
// viewport hides and disarms the content scrolled past its edges. The object's own image
// and text are not clipped. Masks nest: under two masks only their overlap shows.
class RectMask : public Component {};

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

class Button : public Component {
 public:
  bool interactable = true;
  std::vector<std::function<void()>> onClick;

  void AddListener(std::function<void()> listener) { onClick.push_back(std::move(listener)); }
  void RemoveAllListeners() { onClick.clear(); }
  // Runs the listeners in order, as a click does.
  void Click();
  // Interactable itself and in every enclosing canvas group.
  bool IsInteractable() const;
};

// Marks a dialog that takes the finger from the scene under it while its object is active
// and enabled: the scene's touch readers (Input::SceneTouch) hear nothing of a touch that
// begins while it shows, and let go of one already held when it opens. The UI under it is
// kept from presses by the dialog's own raycast targets, as any UI is.
class ModalBlocker : public Component {
 private:
  void OnEnable() override;
  void OnDisable() override;
};

// Layout declarations a scene makes about its UI, read by the layout check (ui_layout.h).
// A LayoutPanel is a card: the texts and buttons inside it must lie inside its rectangle.
// A LayoutOverlay is drawn over the screen on purpose (a dialog, the hint hand, a badge on a
// button, a picture enlarged on request): what it covers is meant to be covered.
class LayoutPanel : public Component {
 public:
  float rim = 0.07f;  // the share of its width and height each side's rim takes; 0 for a plain card
};
class LayoutOverlay : public Component {};

// Effective opacity: the product of the canvas groups above the object.
float GroupAlpha(const GameObject& object);

// The one event system of a scene: routes the primary pointer to the topmost UI element.
// A click is a press and a release over the same interactable button; only the current
// event system routes the pointer, even when a scene holds a second one. A point outside
// an enclosing RectMask's rectangle reaches nothing under that mask.
class EventSystem : public Component {
 public:
  static inline Ref<EventSystem> current;

  // Whether the pointer (or the touch with this finger) is over a UI element that takes
  // rays, as the steps ask before acting on a touch.
  bool IsPointerOverGameObject() const;
  bool IsPointerOverGameObject(int fingerId) const;
  // The topmost raycast target at a screen point, in drawing order; null over no UI.
  GameObject* RaycastTop(const Vector2& screen) const;
  // Every raycast target at a screen point, topmost first.
  std::vector<GameObject*> RaycastAll(const Vector2& screen) const;
  // The same into a caller's vector, which keeps its capacity: no allocation per frame.
  void RaycastAll(const Vector2& screen, std::vector<GameObject*>& out) const;
  // Why a press at a screen point would not reach the object (a UI element, or a scene
  // object seen there): empty when it would, else a few words for a log line: "is masked
  // out by Viewport", "is under ExitPanel", "is not interactable", "takes no press".
  std::string PressRefusal(const GameObject& target, const Vector2& screen) const;

 private:
  void Awake() override;
  void Update() override;
  Ref<Button> pressed;
  bool overUi = false;
  // Kept between casts, which come every frame a finger is down.
  mutable std::vector<Canvas*> canvasScratch;
  mutable std::vector<GameObject*> hitScratch;
};

Tween DOFade(Engine& engine, CanvasGroup& group, float goal, float duration);
Tween DOFade(Engine& engine, Image& image, float goal, float duration);
Tween DOFade(Engine& engine, Text& text, float goal, float duration);
Tween DOFillAmount(Engine& engine, Image& image, float goal, float duration);
Tween DOAnchorPos(Engine& engine, RectTransform& rect, const Vector2& goal, float duration);
Tween DOSizeDelta(Engine& engine, RectTransform& rect, const Vector2& goal, float duration);

}  // namespace lb
