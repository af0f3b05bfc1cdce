/*
 * Gets a picture of the finished pendant onto disk and ties the piece's entry to the level's
 * commit. Keep() chooses between two paths: a run that waits for its workers draws flat, blocks on
 * the writer and joins the commit, while the other starts TakeAndStore(), which spans several
 * frames and releases the commit at its end. There the camera renders the pendant, with DrawFlat()
 * as the fallback. On both paths Report() decides whether the piece is added, so an entry follows
 * only a picture the writer reports as written. The id is settled before the write because it
 * names the file.
 */
#include "screens/gallery_capture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/game_manager.h"
#include "customer/order_picture.h"
#include "customer/picture_fill.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/render.h"
#include "platform/store.h"

namespace lb {

using namespace picture_fill;

namespace {

constexpr float kFlatFill = 0.8f;          // the flat pendant's share of the picture's side
constexpr float kDetailShare = 0.45f;      // a decoration mark's centre, of its size
constexpr int kGlitterDots = 40;           // a sunflower of specks over the resin
constexpr float kGlitterSpread = 0.42f;    // of the resin's size
constexpr float kGlitterDotPixels = 2.5f;  // radius

// Records the object and all its descendants with their present layers, so that TakeAndStore() can
// put each back as it was. References are kept rather than pointers because an object may be gone
// by the time its layer is restored.
void CollectLayers(GameObject& object, std::vector<std::pair<Ref<GameObject>, int>>& layers) {
  layers.emplace_back(Ref<GameObject>(object), object.layer());
  const Transform& transform = object.transform();
  for (int i = 0; i < transform.childCount(); ++i) CollectLayers(transform.GetChild(i)->gameObject(), layers);
}

}  // namespace

bool PieceCapture::Keep(GalleryPiece piece, GameObject* pendant) {
  PieceGallery* gallery = PieceGallery::Of(engine());
  // Without a target texture there is nothing to draw into, so no id is taken and the commit isn't
  // held up.
  if (!gallery || !pictureCamera || !pictureCamera->targetTexture) return false;
  // The index is read (and put in order with the folder) before this piece's picture lands.
  piece.id = gallery->NextId();
  piece.date = gallery->today ? gallery->today() : std::string();
  if (gallery->waitsForWork()) {
    const TextureRef picture = pictureCamera->targetTexture;
    DrawFlat(piece, *picture);
    const PictureWriter::Ticket ticket = gallery->writer().Write(*picture, gallery->PathOf(piece));
    // Take() is told to wait, so the file's fate is known before the commit is joined. The lambda
    // holds its own copy of the piece, since it may run after Keep() has returned.
    if (Report(piece, gallery->writer().Take(ticket, true)))
      if (GameManager* game = GameManager::instance.get())
        game->JoinLevelCommit([gallery, piece](PersistentStore&) { gallery->AddToStore(piece); });
    return false;
  }
  // A null pendant becomes an empty reference, which sends TakeAndStore() to the flat drawing.
  StartRoutine(TakeAndStore(std::move(piece), pendant ? Ref<GameObject>(*pendant) : Ref<GameObject>()));
  return true;
}

bool PieceCapture::Report(const GalleryPiece& piece, const std::optional<PictureWriter::Result>& written) {
  // No result means the wait ran out with the writer still busy; a result with written false means
  // the write itself failed. Either way the level goes on without the piece.
  if (!written) {
    engine().log().Error("Gallery picture still being written: the level is saved without its piece");
    return false;
  }
  if (!written->written) {
    engine().log().Error("Gallery picture not saved: " + written->error);
    return false;
  }
  engine().log().Debug("Gallery piece kept: " + piece.FileName());
  return true;
}

// Frames the pendant by measuring its direct children in the root's own space, where x and z span
// the face and y points out of it. Measured there, the box doesn't grow when the pendant is tilted
// in the world.
void PieceCapture::AimAt(const GameObject& pendant) {
  // The pendant's parts span it; its face is its own up.
  Vector3 low(1e9f), high(-1e9f);
  const Transform& root = pendant.transform();
  bool any = false;
  for (int i = 0; i < root.childCount(); ++i) {
    const Transform* part = root.GetChild(i);
    const MeshRenderer* renderer = part->gameObject().GetComponent<MeshRenderer>();
    if (!renderer || !renderer->mesh || !part->gameObject().activeInHierarchy()) continue;
    Vector3 a, b;
    renderer->mesh->Bounds(a, b);
    for (int corner = 0; corner < 8; ++corner) {
      // The three bits of corner choose low or high on each axis: corner 5 is binary 101 and gives
      // b.x, a.y, b.z. All eight are needed because a part may be turned relative to the root.
      const Vector3 local(corner & 1 ? b.x : a.x, corner & 2 ? b.y : a.y, corner & 4 ? b.z : a.z);
      const Vector3 at = root.InverseTransformPoint(part->TransformPoint(local));
      low = glm::min(low, at);
      high = glm::max(high, at);
      any = true;
    }
  }
  // With no visible mesh the box shrinks to the root's origin, and the minimum of 0.01 below keeps
  // the view from having no size.
  if (!any) low = high = Vector3(0.0f);
  const Vector3 centre = root.TransformPoint((low + high) * 0.5f);
  const Vector3 scale = root.lossyScale();
  // The extents are local, so the root's world scale is applied here; its absolute value is used
  // because a mirrored scale is negative.
  const float across = std::max((high.x - low.x) * std::abs(scale.x), (high.z - low.z) * std::abs(scale.z));
  Camera& camera = *pictureCamera;
  camera.orthographic = true;
  // This is half the view's extent: a pendant 2 units across with a margin of 1.2 gives 1.2.
  camera.orthographicSize = std::max(across, 0.01f) * 0.5f * viewMargin;
  camera.nearClipPlane = 0.01f;
  // The pendant's middle lies cameraHeight away, so the range reaches about as far behind it as in
  // front.
  camera.farClipPlane = cameraHeight * 2;
  camera.cullingMask = Camera::LayerBit(layer);
  camera.transform().SetPosition(centre + root.up() * cameraHeight);
  // Straight down on its face, turned so that the bail is at the top, as the necklace hangs.
  camera.transform().SetRotation(root.rotation() * Euler(Vector3(0, 180, 0)) * Euler(Vector3(90, 0, 0)));
}

Routine PieceCapture::TakeAndStore(GalleryPiece piece, Ref<GameObject> pendant) {
  // The texture is held by its own reference across the waits, since the camera may be gone when
  // the routine resumes.
  const TextureRef picture = pictureCamera->targetTexture;
  // The renderer's picture replaces every pixel of the flat one: the flat drawing (a few
  // milliseconds, in the finale's first frame) is made only where no renderer draws it.
  const bool drawn = pendant && engine().onRender;
  if (!drawn) DrawFlat(piece, *picture);
  std::vector<std::pair<Ref<GameObject>, int>> layers;
  // The count is read before the render is asked for; if it is unchanged after the frame's end, no
  // picture was drawn.
  const int renderedBefore = pictureCamera->renderedCount();
  if (pendant) {
    AimAt(*pendant);
    // Layers are recorded before any is changed, or the picture's layer would be restored in place
    // of the original.
    CollectLayers(*pendant, layers);
    for (auto& [object, before] : layers) object->SetLayer(layer);
    if (pictureLight) pictureLight->SetActive(true);
    pictureCamera->Render();
  }
  // The pendant's layers and the light must stay switched until the frame has been drawn, so they
  // are put back only after this wait.
  co_await EndOfFrame();
  if (pictureLight) pictureLight->SetActive(false);
  for (auto& [object, before] : layers)
    if (object) object->SetLayer(before);
  // The flat drawing was skipped above in the hope of a render, so it is made now if none came or
  // the camera has gone.
  if (drawn && (!pictureCamera || pictureCamera->renderedCount() == renderedBefore)) DrawFlat(piece, *picture);

  // Looked up afresh after the wait, as the gallery may have been detached meanwhile.
  PieceGallery* gallery = PieceGallery::Of(engine());
  if (!gallery) co_return;
  const PictureWriter::Ticket ticket = gallery->writer().Write(*picture, gallery->PathOf(piece));
  std::optional<PictureWriter::Result> written;
  float waited = 0;
  // Take() is asked before the time is checked, so there is one last try once the limit is
  // reached: with a limit of 1 second and frames of 0.25, five tries over four frames. When the
  // gallery waits for work, the first call blocks instead.
  while (!(written = gallery->writer().Take(ticket, gallery->waitsForWork())) && waited < writeWaitSeconds) {
    co_await NextFrame();
    // Game time, as the level's own waits count it.
    waited += engine().time().deltaTime;
  }
  const bool keep = Report(piece, written);
  if (GameManager* game = GameManager::instance.get()) {
    // The commit is released whether or not the picture was kept, since the level's progress must
    // be saved either way. The lambda refers to this routine's locals, so it must run before the
    // routine ends.
    game->ReleaseLevelCommit([&](PersistentStore&) {
      if (keep) gallery->AddToStore(piece);
    });
  } else if (keep) {
    // With no game manager there is no level commit to carry the entry, so it is saved here.
    gallery->AddToStore(piece);
    engine().store().Save();
  }
}

// Paints from back to front: background, metal, resin, glitter, decorations, each covering what
// lies under it.
void PieceCapture::DrawFlat(const GalleryPiece& piece, Texture& picture) const {
  const OrderPicture* look = looks.get();
  const Color32 background = ToColor32(look ? look->background : Color{1, 1, 1, 1});
  std::fill(picture.pixels.begin(), picture.pixels.end(), background);
  // Raised before the early returns, because the pixels have changed even when only the background
  // is drawn.
  ++picture.version;
  const int frameId = piece.made.frameId;
  // An unknown frame, such as the default -1 of an order without one, leaves a plain background.
  if (!look || frameId < 0 || static_cast<size_t>(frameId) >= look->frames.size()) return;
  const OrderPicture::FrameLook& frame = look->frames[static_cast<size_t>(frameId)];
  if (frame.outer.size() < 3) return;

  // The outline's box, centred, filling kFlatFill of the picture.
  Vector2 low(1e9f), high(-1e9f);
  for (const Vector2& p : frame.outer) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  const float side = static_cast<float>(std::min(picture.width, picture.height));
  // The longer side of the outline sets the scale. In a 500 pixel picture an outline 2 by 4 units
  // gets 500 * 0.8 / 4 = 100 pixels per unit. The floor of 1e-4 avoids dividing by zero when all
  // points coincide.
  const float scale = side * kFlatFill / std::max(std::max(high.x - low.x, high.y - low.y), 1e-4f);
  const Vector2 middle = (low + high) * 0.5f;
  const Vector2 centre(static_cast<float>(picture.width) * 0.5f, static_cast<float>(picture.height) * 0.5f);
  // Turned as the camera sees it: the bail at the top.
  const auto toPixels = [&](Vector2 p) { return centre - (p - middle) * scale; };
  // toPixels subtracts the offset on both axes, which is a half turn and not a mirror image.
  std::vector<Vector2> outer, inner;
  for (const Vector2& p : frame.outer) outer.push_back(toPixels(p));
  for (const Vector2& p : frame.inner) inner.push_back(toPixels(p));

  const Color32 metal = ToColor32(look->metalColor);
  // The whole outline is filled with metal; the resin painted over its inside leaves the rim.
  FillPolygon(picture, outer, [metal](int, int) { return metal; });
  Vector2 innerLow(1e9f), innerHigh(-1e9f);
  for (const Vector2& p : inner) {
    innerLow = glm::min(innerLow, p);
    innerHigh = glm::max(innerHigh, p);
  }
  // At least one pixel each way, so the division below is never by zero, even when the inner
  // outline has no points and its box is inside out.
  const Vector2 innerSize = glm::max(innerHigh - innerLow, Vector2(1.0f));
  const int n = static_cast<int>(piece.made.colours.size());
  const Color32 clear = ToColor32(look->clearResinColor);
  FillPolygon(picture, inner, [&](int x, int y) {
    if (n == 0) return clear;
    // The half pixel samples at the pixel's centre. In a box starting at x 100 and 200 wide, pixel
    // 149 gives 49.5 / 200, about 0.25.
    const Vector2 uv = (Vector2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - innerLow) / innerSize;
    return ToColor32(Opaque(piece.made.colours[static_cast<size_t>(OrderPicture::ColorAreaAt(uv, n))]));
  });

  const Vector2 innerCentre = (innerLow + innerHigh) * 0.5f;
  if (piece.made.glitterUsed) {
    const float spread = std::min(innerSize.x, innerSize.y) * kGlitterSpread;
    // The golden angle, about 137.5 degrees between one speck and the next, keeps them from lining
    // up in spokes. The square root in the radius spreads them evenly by area, from about 0.11 of
    // the spread for the first to 0.99 for the last.
    const float golden = std::numbers::pi_v<float> * (3 - std::sqrt(5.0f));
    for (int i = 0; i < kGlitterDots; ++i) {
      const float r = spread * std::sqrt((static_cast<float>(i) + 0.5f) / kGlitterDots);
      const Vector2 at = innerCentre + Vector2(std::cos(golden * i), std::sin(golden * i)) * r;
      if (Inside(inner, at)) FillDisc(picture, at, kGlitterDotPixels, ToColor32(look->glitterColor));
    }
  }
  const size_t count = piece.made.decorationIds.size();
  const float radius = look->decorationSize * 0.5f * scale;
  for (size_t i = 0; i < count; ++i) {
    const std::int32_t id = piece.made.decorationIds[i];
    // A skipped id still counts towards the spacing, so its place on the ring stays empty and the
    // others don't move.
    if (id < 0 || static_cast<size_t>(id) >= look->decorations.size()) continue;
    // Starts at the top and goes clockwise: four decorations land at 90, 0, -90 and -180 degrees,
    // which is top, right, bottom and left. A single one sits in the centre.
    const float angle = std::numbers::pi_v<float> / 2 - 2 * std::numbers::pi_v<float> * static_cast<float>(i) /
                                                             static_cast<float>(count);
    const Vector2 at = count == 1 ? innerCentre
                                  : innerCentre + Vector2(std::cos(angle), std::sin(angle)) * look->decorationRing * scale;
    const OrderPicture::DecorationLook& mark = look->decorations[static_cast<size_t>(id)];
    FillDisc(picture, at, radius, ToColor32(mark.color));
    // A detail colour with zero alpha means the mark has no inner dot.
    if (mark.detail.a > 0) FillDisc(picture, at, radius * kDetailShare, ToColor32(mark.detail));
  }
}

}  // namespace lb
