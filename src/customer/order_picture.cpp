/*
 * Draws an order into one texture twice, first as flat shapes on the CPU and then through a camera
 * that looks at a rig of real parts. Show drives it: SetUpRig activates the rig, paints the resin
 * texture and places the decorations, and DrawFlat then reads the positions and active flakes it
 * left behind. Both drawings take their resin colours from ResinAt, so they agree on areas and
 * marks. Awake needs the camera with its target texture already assigned; without a picture, Show
 * returns null.
 */
#include "customer/order_picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "customer/picture_fill.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace lb {

using namespace picture_fill;

namespace {

constexpr float kDetailShare = 0.45f;  // a decoration mark's centre, of its size

// Covers the object and all its descendants, since the picture camera draws one layer and a child
// left on another would be missing.
void SetLayerInChildren(GameObject& object, int layer) {
  object.SetLayer(layer);
  const Transform& transform = object.transform();
  for (int i = 0; i < transform.childCount(); ++i) SetLayerInChildren(transform.GetChild(i)->gameObject(), layer);
}

}  // namespace

int OrderPicture::ColorAreaAt(Vector2 uv, int colourCount) {
  if (colourCount <= 1) return 0;
  // The swapped arguments put zero at the top. With three colours, the point (0, 0.5) gives -90
  // degrees, which becomes 270, and 0.75 * 3 = 2.25 selects area 2.
  float angle = std::atan2(uv.x - 0.5f, uv.y - 0.5f);  // from the top, clockwise
  if (angle < 0) angle += 2 * std::numbers::pi_v<float>;
  const int area = static_cast<int>(angle / (2 * std::numbers::pi_v<float>) * static_cast<float>(colourCount));
  // A tiny negative angle plus a full turn can round to exactly one turn, which would give an
  // index one past the last colour.
  return std::clamp(area, 0, colourCount - 1);
}

void OrderPicture::Awake() {
  if (pictureCamera && pictureCamera->targetTexture) {
    picture = pictureCamera->targetTexture;
    // The sprite wraps the camera's own target, so each later drawing shows up through the same
    // sprite.
    sprite = std::make_shared<Sprite>(Sprite{"OrderPicture", picture});
  }
  resinTexture = std::make_shared<Texture>(resinTextureSize, resinTextureSize, ToColor32(clearResinColor));
  // All frames share this one texture, which is enough because only the ordered frame is shown.
  for (FrameLook& look : frames)
    if (look.resin) look.resin->material.mainTexture = resinTexture;
  if (rig) {
    SetLayerInChildren(*rig, layer);
    rig->SetActive(false);
  }
}

Color32 OrderPicture::ResinAt(Vector2 uv, const VariationItem& order) const {
  const int n = static_cast<int>(order.rihgtColors.size());
  if (n == 0) return ToColor32(clearResinColor);
  const Color32 wanted = order.rihgtColors[static_cast<size_t>(ColorAreaAt(uv, n))];
  const Color32 colour = ToColor32(Opaque(wanted));
  // Looked up by the order's colour as given, not by the opaque copy that is painted.
  const ColourName* named = colourNamesShown && colourNames ? colourNames->Find(wanted) : nullptr;
  if (!named || !PatternInk(named->mark, uv.x * markTiles, uv.y * markTiles)) return colour;
  // The mark in a deep shade of its own colour, so it reads on white and on gold alike.
  const auto shade = [](std::uint8_t c) { return static_cast<std::uint8_t>(c * 45 / 100); };
  // A channel of 200 becomes 200 * 45 / 100 = 90. The product is worked out in int, so it does not
  // overflow eight bits.
  return {shade(colour.r), shade(colour.g), shade(colour.b), 255};
}

void OrderPicture::ShowColourNames(bool on) {
  colourNamesShown = on;
  if (shownOrder) {
    // Show assigns to shownOrder, so it gets a copy rather than a reference into the very object
    // it overwrites.
    const VariationItem order = *shownOrder;
    Show(order);
  } else {
    for (const LegendRow& row : legend)
      if (row.row) row.row->SetActive(false);
  }
}

// Fills rows from the top without gaps; used counts them, and the rows from there on are hidden.
// With the names off it stays 0 and the whole legend disappears.
void OrderPicture::FillLegend(const VariationItem& order) {
  size_t used = 0;
  if (colourNamesShown && colourNames)
    for (const Color32& wanted : order.rihgtColors) {
      const ColourName* named = colourNames->Find(wanted);
      // A colour wanted twice is named once; one the cups lack has no name to give.
      if (!named || used >= legend.size()) continue;
      bool listed = false;
      for (size_t i = 0; i < used; ++i) listed = listed || (legend[i].name && legend[i].name->text == named->name);
      if (listed) continue;
      const LegendRow& row = legend[used++];
      if (row.name) row.name->text = named->name;
      const auto mark = static_cast<size_t>(named->mark);
      // A mark beyond the sprite list clears the image instead of reading past the end.
      if (row.mark) row.mark->sprite = mark < markSprites.size() ? markSprites[mark] : nullptr;
    }
  for (size_t i = 0; i < legend.size(); ++i)
    if (legend[i].row) legend[i].row->SetActive(i < used);
}

// The order of steps matters: DrawFlat needs the rig SetUpRig has prepared, and the camera renders
// last because DrawFlat clears the whole canvas.
SpriteRef OrderPicture::Show(const VariationItem& order) {
  if (!picture || !pictureCamera || !rig) return nullptr;
  shownOrder = order;
  FillLegend(order);
  SetUpRig(order);
  DrawFlat(order);
  pictureCamera->Render();
  StartRoutine(PutRigAway());
  return sprite;
}

void OrderPicture::SetUpRig(const VariationItem& order) {
  rig->SetActive(true);
  const bool knownFrame = order.shapeId >= 0 && static_cast<size_t>(order.shapeId) < frames.size();
  if (!knownFrame) engine().log().Debug("Order picture has no frame " + std::to_string(order.shapeId));
  // Every frame is switched, which also hides the one from the previous order; an unknown id
  // matches none and leaves them all hidden.
  for (size_t id = 0; id < frames.size(); ++id)
    if (frames[id].frame) frames[id].frame->SetActive(static_cast<std::int32_t>(id) == order.shapeId);

  Texture& resin = *resinTexture;
  for (int y = 0; y < resin.height; ++y)
    for (int x = 0; x < resin.width; ++x) {
      // Half a texel is added to sample at texel centres: at width 64, column 0 reads u = 0.5 /
      // 64, about 0.008.
      const Vector2 uv((static_cast<float>(x) + 0.5f) / static_cast<float>(resin.width),
                       (static_cast<float>(y) + 0.5f) / static_cast<float>(resin.height));
      resin.At(x, y) = ResinAt(uv, order);
    }
  ++resin.version;

  decorationSpots.clear();
  if (decorationsParent) {
    Transform& parent = *decorationsParent;
    // Runs from the last child down, so the indices still to come stay valid if a destroyed child
    // leaves the list at once. Everything under this parent is removed, so nothing permanent may
    // be kept there.
    for (int i = parent.childCount() - 1; i >= 0; --i) engine().Destroy(&parent.GetChild(i)->gameObject());
    // Counts unknown ids too, so one that is skipped leaves a gap in the ring.
    const size_t count = order.rightShapesID.size();
    for (size_t i = 0; i < count; ++i) {
      const std::int32_t id = order.rightShapesID[i];
      if (id < 0 || static_cast<size_t>(id) >= decorations.size() || !decorations[static_cast<size_t>(id)].decoration) {
        engine().log().Debug("Order picture has no decoration " + std::to_string(id));
        continue;
      }
      // One lies in the middle; several share a ring, the first at the top.
      const float angle = std::numbers::pi_v<float> / 2 - 2 * std::numbers::pi_v<float> * static_cast<float>(i) /
                                                               static_cast<float>(count);
      // With four decorations and a ring of 0.1, the second has angle 0 and lies at (0.1, 0, 0), a
      // quarter turn clockwise from the top.
      const Vector3 spot = count == 1 ? Vector3(0.0f)
                                      : Vector3(std::cos(angle) * decorationRing, 0, std::sin(angle) * decorationRing);
      GameObject* clone = engine().Instantiate(decorations[static_cast<size_t>(id)].decoration, &parent);
      if (!clone) continue;
      clone->SetName("Picture" + clone->name());
      clone->transform().SetLocalPosition(spot);
      // Awake set the layer before this clone existed, so it has to be set again here.
      SetLayerInChildren(*clone, layer);
      decorationSpots.push_back(clone->transform().position());
    }
  }
  for (const Ref<GameObject>& flake : glitterFlakes) {
    if (!flake) continue;
    const Vector3 at = flake->transform().localPosition();
    // The flake's local x and z are compared directly with the outline, so flakes must be placed
    // in the frame's own units and origin. Testing knownFrame first keeps a bad id from indexing
    // frames.
    flake->SetActive(order.containsGlitter && knownFrame &&
                     Inside(frames[static_cast<size_t>(order.shapeId)].inner, Vector2(at.x, at.z)));
  }
}

Vector2 OrderPicture::ToPixels(const Vector3& world) const {
  const Vector3 v = pictureCamera->WorldToViewportPoint(world);
  return {v.x * static_cast<float>(picture->width), v.y * static_cast<float>(picture->height)};
}

void OrderPicture::DrawFlat(const VariationItem& order) {
  Texture& canvas = *picture;
  // Wipes the previous order's picture, including what the camera drew over it.
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), ToColor32(background));
  const bool knownFrame = order.shapeId >= 0 && static_cast<size_t>(order.shapeId) < frames.size() &&
                          frames[static_cast<size_t>(order.shapeId)].frame;
  // Lengths in the frame's units to pixels, as the picture camera sees them.
  const float pixelsPerUnit = glm::length(ToPixels(rig->transform().position() + Vector3(1, 0, 0)) -
                                          ToPixels(rig->transform().position()));
  if (knownFrame) {
    const FrameLook& look = frames[static_cast<size_t>(order.shapeId)];
    const Transform& frame = look.frame->transform();
    // Goes through the frame's transform and the camera, so the flat shapes land where the
    // camera's drawing puts the real ones.
    const auto project = [&](const Outline& outline) {
      std::vector<Vector2> pixels;
      for (const Vector2& p : outline) pixels.push_back(ToPixels(frame.TransformPoint(Vector3(p.x, 0, p.y))));
      return pixels;
    };
    const Color32 metal = ToColor32(metalColor);
    // Fills the whole outer outline; the resin painted over it next leaves only the rim in metal.
    FillPolygon(canvas, project(look.outer), [metal](int, int) { return metal; });
    const std::vector<Vector2> inner = project(look.inner);
    Vector2 low(1e9f), high(-1e9f);
    for (const Vector2& p : inner) {
      low = glm::min(low, p);
      high = glm::max(high, p);
    }
    // At least one pixel on each axis, so a collapsed outline cannot cause a division by zero
    // below.
    const Vector2 size = glm::max(high - low, Vector2(1.0f));
    FillPolygon(canvas, inner, [&](int x, int y) {
      // With the box starting at 10 and 64 wide, pixel 41 gives (41.5 - 10) / 64, about 0.49.
      const Vector2 uv = (Vector2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - low) / size;
      return ResinAt(uv, order);
    });
  }
  for (const Ref<GameObject>& flake : glitterFlakes)
    if (flake && flake->activeSelf())
      FillDisc(canvas, ToPixels(flake->transform().position()), glitterDotSize * 0.5f * pixelsPerUnit,
               ToColor32(glitterColor));
  // Advances only for ids that pass the checks. Those that fail got no spot in SetUpRig either, so
  // they must not use one up.
  size_t placed = 0;
  for (const std::int32_t id : order.rightShapesID) {
    if (id < 0 || static_cast<size_t>(id) >= decorations.size() || !decorations[static_cast<size_t>(id)].decoration ||
        placed >= decorationSpots.size())
      continue;
    const DecorationLook& look = decorations[static_cast<size_t>(id)];
    const Vector2 at = ToPixels(decorationSpots[placed++]);
    const float radius = decorationSize * 0.5f * pixelsPerUnit;
    FillDisc(canvas, at, radius, ToColor32(look.color));
    // Painted after the body so that it lies on top; a detail alpha of 0 means no centre.
    if (look.detail.a > 0) FillDisc(canvas, at, radius * kDetailShare, ToColor32(look.detail));
  }
  ++canvas.version;
}

Routine OrderPicture::PutRigAway() {
  co_await EndOfFrame();
  // Tested again because the rig may have gone while the routine was waiting.
  if (rig) rig->SetActive(false);
}

}  // namespace lb
