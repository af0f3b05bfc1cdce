/*
 * Walks the UI tree under each enabled root canvas into a flat list of visible, unclipped texts
 * and buttons with their rectangles in canvas units, then runs plain rectangle tests over that
 * list. Each element is held against its canvas, its own panel, the panels it does not belong to,
 * and the other elements. Helpers that climb the parent chain decide which of those pairs are
 * meant to touch and so are skipped. Nothing is kept between calls, so the answer describes the
 * scene at that moment.
 */
#include "platform/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine.h"
#include "platform/font.h"
#include "platform/text_layout.h"

namespace lb {

namespace {

// Rounding of anchors and glyph metrics: a rectangle may poke this far (canvas units) out
// of its bounds or into its neighbour before it counts.
constexpr float kSlack = 1.0f;
// The share comes off each side, so a 1000 x 600 card with a share of 0.07 loses 70 left and right
// and 42 top and bottom, leaving 860 x 516. A share of a half or more gives a zero size, not a
// negative one.
Rect Inset(const Rect& r, float share) {
  const Vector2 by = r.size * share;
  return {r.min + by, glm::max(r.size - 2.0f * by, Vector2(0.0f))};
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.min.x >= outer.min.x - kSlack && inner.min.y >= outer.min.y - kSlack &&
         inner.max().x <= outer.max().x + kSlack && inner.max().y <= outer.max().y + kSlack;
}

// Touching edges share 0 and separate rectangles a negative amount, so neither counts. Spans 0 to
// 100 and 99.5 to 200 share 0.5, which is within the slack.
bool Overlap(const Rect& a, const Rect& b) {
  const Vector2 low = glm::max(a.min, b.min), high = glm::min(a.max(), b.max());
  return high.x - low.x > kSlack && high.y - low.y > kSlack;
}

// Strict: an object is not its own ancestor, so callers compare for identity separately.
bool IsAncestor(const GameObject& ancestor, const GameObject& object) {
  for (const Transform* t = object.transform().parent(); t; t = t->parent())
    if (&t->gameObject() == &ancestor) return true;
  return false;
}

// The innermost declared overlay the object belongs to (itself included), null for none.
const GameObject* OverlayOf(const GameObject& object) {
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (const LayoutOverlay* overlay = t->gameObject().GetComponent<LayoutOverlay>(); overlay && overlay->enabled())
      return &t->gameObject();
  return nullptr;
}

// The search starts at the parent, so a panel is never held against itself, and it stops at the
// innermost enabled panel even when that one has no rectangle to return.
const RectTransform* PanelOf(const GameObject& object) {
  for (const Transform* t = object.transform().parent(); t; t = t->parent())
    if (const LayoutPanel* panel = t->gameObject().GetComponent<LayoutPanel>(); panel && panel->enabled())
      return t->gameObject().GetComponent<RectTransform>();
  return nullptr;
}

// Whether a mask above the object clips any of the rectangle away.
bool Clipped(const GameObject& object, const Rect& rect) {
  for (const Transform* t = object.transform().parent(); t; t = t->parent()) {
    const RectMask* mask = t->gameObject().GetComponent<RectMask>();
    const RectTransform* maskRect = t->gameObject().GetComponent<RectTransform>();
    if (mask && mask->enabled() && maskRect && !Inside(rect, maskRect->CanvasRect())) return true;
  }
  return false;
}

std::string PathOf(const GameObject& object) {
  const Transform* parent = object.transform().parent();
  return parent ? parent->gameObject().name() + "/" + object.name() : object.name();
}

bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t'; });
}

// Depth first, parent before children, which gives the drawing order within a canvas. An inactive
// object ends its whole branch, while a faded or blank one is skipped alone and its children are
// still visited.
void Collect(const GameObject& object, const Font* font, std::vector<LayoutElement>& out) {
  if (!object.activeInHierarchy()) return;
  if (const RectTransform* rect = object.GetComponent<RectTransform>(); rect && GroupAlpha(object) > 0) {
    const Text* text = object.GetComponent<Text>();
    if (text && text->enabled() && text->color.a > 0 && !Blank(text->text)) {
      Rect box = rect->CanvasRect();
      if (font) {
        const TextLayout laid = LayoutText(*font, text->text, text->fontSize, text->alignment, box);
        if (!laid.glyphs.empty()) {
          // Starts inside out, so the first glyph sets both corners. A text that yields no glyphs
          // keeps its full box.
          Vector2 low(1e9f), high(-1e9f);
          for (const PlacedGlyph& glyph : laid.glyphs) {
            low = glm::min(low, glyph.quad.min);
            high = glm::max(high, glyph.quad.max());
          }
          box = {low, high - low};
        }
      }
      // Clipping is judged on the ink, so a label whose box pokes past a mask still counts while
      // its glyphs fit.
      if (!Clipped(object, box)) out.push_back({LayoutElement::Kind::text, &object, PathOf(object), box});
    }
    const Button* button = object.GetComponent<Button>();
    if (button && button->enabled()) {
      const Rect box = rect->CanvasRect();
      if (!Clipped(object, box)) out.push_back({LayoutElement::Kind::button, &object, PathOf(object), box});
    }
  }
  for (int i = 0; i < object.transform().childCount(); ++i) Collect(object.transform().GetChild(i)->gameObject(), font, out);
}

const char* KindName(LayoutElement::Kind kind) { return kind == LayoutElement::Kind::text ? "text" : "button"; }

}  // namespace

std::string Describe(const Rect& rect) {
  char line[96];
  std::snprintf(line, sizeof line, "(%.0f, %.0f to %.0f, %.0f)", rect.min.x, rect.min.y, rect.max().x, rect.max().y);
  return line;
}

std::vector<LayoutElement> VisibleLayoutElements(const Engine& engine, const Font* font) {
  std::vector<Canvas*> canvases;
  for (GameObject* root : engine.RootObjects())
    if (Canvas* canvas = root->GetComponent<Canvas>(); canvas && canvas->enabled()) canvases.push_back(canvas);
  // Stable, so canvases with equal sorting orders stay in the engine's root order.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<LayoutElement> out;
  for (const Canvas* canvas : canvases) Collect(canvas->gameObject(), font, out);
  return out;
}

std::vector<std::string> CheckLayout(const Engine& engine, const Font* font) {
  const std::vector<LayoutElement> elements = VisibleLayoutElements(engine, font);
  std::vector<std::string> faults;
  const auto name = [](const LayoutElement& e) { return std::string(KindName(e.kind)) + " " + e.path + " " + Describe(e.rect); };
  for (const LayoutElement& e : elements) {
    const Canvas* canvas = e.object->GetComponentInParent<Canvas>();
    const RectTransform* view = canvas ? canvas->gameObject().GetComponent<RectTransform>() : nullptr;
    if (view && !Inside(e.rect, view->CanvasRect()))
      faults.push_back(name(e) + " is outside the view " + Describe(view->CanvasRect()));
    // What lies on a card's rim reads as straddling its edge.
    const RectTransform* panel = PanelOf(*e.object);
    // PanelOf takes its rectangle from an object that carries a LayoutPanel, so this lookup finds
    // one whenever panel is set.
    const float rim = panel ? panel->gameObject().GetComponent<LayoutPanel>()->rim : 0;
    if (panel && !Inside(e.rect, Inset(panel->CanvasRect(), rim)))
      faults.push_back(name(e) + " leaves its panel " + panel->gameObject().name() + " " +
                       Describe(panel->CanvasRect()));
  }
  // A text or a button over a card it does not belong to covers what the card shows.
  std::vector<const RectTransform*> panels;
  for (GameObject* root : engine.RootObjects())
    for (const LayoutPanel* panel : root->GetComponentsInChildren<LayoutPanel>())
      if (const RectTransform* rect = panel->gameObject().GetComponent<RectTransform>();
          rect && panel->enabled() && GroupAlpha(panel->gameObject()) > 0)
        panels.push_back(rect);
  for (const LayoutElement& e : elements)
    for (const RectTransform* panel : panels) {
      const GameObject& p = panel->gameObject();
      if (&p == e.object || IsAncestor(p, *e.object) || IsAncestor(*e.object, p)) continue;
      // Two nulls compare equal, so elements outside any overlay are tested against each other, as
      // are those within one overlay. Different overlays, or an overlay and the screen under it,
      // are not.
      if (OverlayOf(p) != OverlayOf(*e.object)) continue;
      const Rect rect = panel->CanvasRect();
      if (!Clipped(p, rect) && Overlap(e.rect, rect))
        faults.push_back(name(e) + " lies over the panel " + PathOf(p) + " " + Describe(rect));
    }
  // Starting j after i visits each pair once: three elements give 0-1, 0-2 and 1-2.
  for (size_t i = 0; i < elements.size(); ++i)
    for (size_t j = i + 1; j < elements.size(); ++j) {
      const LayoutElement& a = elements[i];
      const LayoutElement& b = elements[j];
      // A button's own label lies over it by design, and one object carrying both a text and a
      // button is listed twice.
      if (IsAncestor(*a.object, *b.object) || IsAncestor(*b.object, *a.object) || a.object == b.object) continue;
      if (OverlayOf(*a.object) != OverlayOf(*b.object)) continue;
      if (Overlap(a.rect, b.rect)) faults.push_back(name(a) + " overlaps " + name(b));
    }
  return faults;
}

}  // namespace lb
