#pragma once
// The layout check: what a player can read or press on the screen as it stands, and the
// faults in how it is laid out. Every visible text (its ink, as the renderer lays it out)
// and every shown button must lie inside the view and inside the card it sits on
// (LayoutPanel), and no two may overlap unless one of them belongs to a declared overlay
// (LayoutOverlay) the other does not. Content a scroll view's mask clips is left out: it is
// scrolled, not laid out.

#include <string>
#include <vector>

#include "platform/ui.h"

namespace lb {

class Engine;
class Font;

struct LayoutElement {
  enum class Kind { text, button };
  Kind kind = Kind::text;
  const GameObject* object = nullptr;
  std::string path;  // "Parent/Name", enough to find it in the scene
  Rect rect;         // canvas units of the root canvas, origin bottom left
};

// The visible texts and buttons of every enabled root canvas, in drawing order. With a
// font, a text's rectangle is its ink; without one, its box.
std::vector<LayoutElement> VisibleLayoutElements(const Engine& engine, const Font* font);

// One line per fault, naming the elements and their rectangles; empty when the screen is
// laid out well.
std::vector<std::string> CheckLayout(const Engine& engine, const Font* font);

std::string Describe(const Rect& rect);

}  // namespace lb
