#include "platform/gallery_picker.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/engine.h"
#include "platform/image.h"
#include "platform/native_gallery.h"
#include "platform/scroll_view.h"
#include "platform/ui.h"

namespace lb {

namespace {

// The panel's look, kept close to the game's own panels without reaching into its scenes.
constexpr Color kBackdrop{0.08f, 0.05f, 0.07f, 0.72f};
constexpr Color kWindow{0.98f, 0.95f, 0.93f, 1.0f};
constexpr Color kInk{0x4A / 255.0f, 0x32 / 255.0f, 0x3C / 255.0f, 1.0f};
constexpr Color kAccent{0xFF / 255.0f, 0x6F / 255.0f, 0xA8 / 255.0f, 1.0f};
constexpr Color kPlaceholder{0.62f, 0.62f, 0.64f, 1.0f};
constexpr Color kWhite{1, 1, 1, 1};

// Canvas units. The window fills the screen but for a margin, whatever its shape; the grid
// fills the window between the title and the Cancel button, its columns sharing the width.
constexpr float kMargin = 20;
constexpr float kGap = 20;
constexpr float kGridSide = 20;      // between the grid and the window's sides
constexpr float kTitleTop = 70;      // the title's centre below the window's top
constexpr float kGridTop = 130;      // the grid's top edge below the window's top
constexpr float kGridBottom = 180;   // the grid's bottom edge above the window's bottom
const Vector2 kCancelSize{360, 110};
constexpr float kCancelBottom = 90;  // the button's centre above the window's bottom

// The middle square of a picture, so every tile is filled edge to edge.
std::shared_ptr<Texture> CentreSquare(const Texture& picture) {
  const int side = std::min(picture.width, picture.height);
  auto square = std::make_shared<Texture>(side, side);
  const int x0 = (picture.width - side) / 2, y0 = (picture.height - side) / 2;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) square->At(x, y) = picture.At(x0 + x, y0 + y);
  square->version = 1;
  return square;
}

RectTransform* UiObject(Engine& engine, const char* name, GameObject* parent, Vector2 anchor, Vector2 position,
                        Vector2 size) {
  GameObject* object = engine.CreateObject(name, parent ? &parent->transform() : nullptr);
  auto* rect = object->AddComponent<RectTransform>();
  rect->anchorMin = rect->anchorMax = anchor;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return rect;
}

Image* AddPlainImage(GameObject& object, Color color) {
  auto* image = object.AddComponent<Image>();
  image->color = color;
  return image;
}

Text* AddLabel(GameObject& object, std::string text, float fontSize, Color color) {
  auto* label = object.AddComponent<Text>();
  label->text = std::move(text);
  label->fontSize = fontSize;
  label->color = color;
  return label;
}

}  // namespace

void GalleryPicker::Choose(size_t index) { Finish(index < shown.size() ? shown[index].string() : std::string()); }

void GalleryPicker::Cancel() { Finish({}); }

void GalleryPicker::Dismiss() {
  if (finished) return;
  finished = true;
  onAnswer = nullptr;
  DropThumbnails();
  engine().Destroy(&gameObject());
}

void GalleryPicker::Finish(const std::string& path) {
  if (finished) return;
  finished = true;
  // Before the answer: the picked photo's own load must not queue behind the thumbnails.
  DropThumbnails();
  // Taken out first: whatever the answer sets off may touch the panel again.
  GalleryPickerAnswer answer = std::move(onAnswer);
  onAnswer = nullptr;
  engine().Destroy(&gameObject());
  if (answer) answer(path);
}

void GalleryPicker::Update() {
  if (finished) return;
  // In listing order, so the grid fills from the top. A waiting loader gives one a frame,
  // the same frames on every run.
  while (nextThumbnail < thumbnails.size()) {
    std::optional<DecodedImage> decoded = loader->Take(thumbnails[nextThumbnail]);
    if (!decoded) break;
    ShowThumbnail(nextThumbnail++, std::move(*decoded));
    if (loader->waitsForResults()) break;
  }
}

void GalleryPicker::ShowThumbnail(size_t index, DecodedImage decoded) {
  Image* tile = tiles[index].get();
  // A file that does not decode keeps its placeholder; picking it is the game's to report.
  if (!tile || !decoded.texture || decoded.texture->width <= 0 || decoded.texture->height <= 0) return;
  tile->sprite = std::make_shared<const Sprite>(Sprite{"GalleryThumbnail", CentreSquare(*decoded.texture)});
  tile->color = kWhite;
  tile->preserveAspect = false;
}

void GalleryPicker::DropThumbnails() {
  for (size_t i = nextThumbnail; i < thumbnails.size(); ++i) loader->Cancel(thumbnails[i]);
  thumbnails.resize(nextThumbnail);
}

void GalleryPicker::OnDestroy() {
  // The scene went away under the open panel: the pick ends as a cancel.
  if (finished) return;
  finished = true;
  DropThumbnails();
  GalleryPickerAnswer answer = std::move(onAnswer);
  onAnswer = nullptr;
  if (answer) answer({});
}

GalleryPicker* OpenGalleryPicker(Engine& engine, const std::filesystem::path& folder, GalleryPickerAnswer onAnswer,
                                 std::shared_ptr<ImageLoader> loader) {
  std::vector<std::filesystem::path> pictures = ListGalleryPictures(folder);
  const size_t total = pictures.size();
  if (pictures.size() > static_cast<size_t>(kGalleryPickerMaxTiles)) pictures.resize(kGalleryPickerMaxTiles);

  Engine::BuildScope build(engine);
  GameObject* root = engine.CreateObject("GalleryPicker");
  root->AddComponent<Canvas>()->sortingOrder = kGalleryPickerSortingOrder;
  root->AddComponent<RectTransform>()->Stretch();
  AddPlainImage(*root, kBackdrop)->raycastTarget = true;  // nothing under the panel takes a press
  root->AddComponent<LayoutOverlay>();
  auto* picker = root->AddComponent<GalleryPicker>();
  picker->onAnswer = std::move(onAnswer);
  picker->shown = pictures;
  picker->loader = loader ? std::move(loader) : std::make_shared<ImageLoader>();
  for (const std::filesystem::path& picture : pictures)
    picker->thumbnails.push_back(picker->loader->Load(picture, kGalleryThumbnailSide, kDecodeMaxPixels));
  Ref<GalleryPicker> self(*picker);

  RectTransform* window = UiObject(engine, "GalleryWindow", root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  window->anchorMin = Vector2(0.0f);
  window->anchorMax = Vector2(1.0f);
  window->sizeDelta = Vector2(-2 * kMargin);
  AddPlainImage(window->gameObject(), kWindow);
  window->gameObject().AddComponent<LayoutPanel>()->rim = 0;  // a plain card

  std::string title = "Choose a picture";
  if (total > pictures.size())
    title += " (the first " + std::to_string(pictures.size()) + " of " + std::to_string(total) + ")";
  const float windowWidth = Canvas::kReferenceWidth - 2 * kMargin;  // a canvas is always this wide
  AddLabel(UiObject(engine, "GalleryTitle", &window->gameObject(), {0.5f, 1}, {0, -kTitleTop},
                    {windowWidth - 60, 80})->gameObject(),
           title, 56, kInk);

  // The grid: a viewport between the title and Cancel that clips the rows scrolled past its
  // edges, and the content of rows it scrolls up and down.
  RectTransform* viewport = UiObject(engine, "GalleryGrid", &window->gameObject(), {0.5f, 0.5f},
                                     {0, (kGridBottom - kGridTop) / 2}, {-2 * kGridSide, -(kGridTop + kGridBottom)});
  viewport->anchorMin = Vector2(0.0f);
  viewport->anchorMax = Vector2(1.0f);
  AddPlainImage(viewport->gameObject(), kWindow)->raycastTarget = true;  // a press between tiles still scrolls
  viewport->gameObject().AddComponent<RectMask>();
  const float gridWidth = windowWidth - 2 * kGridSide;
  const float tileSide = (gridWidth - (kGalleryPickerColumns - 1) * kGap) / kGalleryPickerColumns;
  const float step = tileSide + kGap;
  const int rows = (static_cast<int>(pictures.size()) + kGalleryPickerColumns - 1) / kGalleryPickerColumns;
  RectTransform* content = UiObject(engine, "GalleryGridContent", &viewport->gameObject(), {0.5f, 1}, {0, 0},
                                    {gridWidth, std::max(0.0f, rows * step - kGap)});
  content->pivot = {0.5f, 1};
  auto* scroll = viewport->gameObject().AddComponent<ScrollView>();
  scroll->content = content;
  scroll->vertical = true;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const int column = static_cast<int>(i) % kGalleryPickerColumns;
    const int row = static_cast<int>(i) / kGalleryPickerColumns;
    const Vector2 centre(-gridWidth / 2 + tileSide / 2 + column * step, -tileSide / 2 - row * step);
    const std::string name = "GalleryItem" + std::to_string(i);
    RectTransform* tile =
        UiObject(engine, name.c_str(), &content->gameObject(), {0.5f, 1}, centre, {tileSide, tileSide});
    picker->tiles.emplace_back(AddPlainImage(tile->gameObject(), kPlaceholder));
    tile->gameObject().AddComponent<Button>()->AddListener([self, i] {
      if (GalleryPicker* p = self.get()) p->Choose(i);
    });
  }
  if (pictures.empty())
    AddLabel(UiObject(engine, "GalleryEmptyText", &window->gameObject(), {0.5f, 0.5f}, {0, 0},
                      {windowWidth - 120, 400})->gameObject(),
             "No pictures in " + folder.string(), 52, kInk);

  RectTransform* cancel = UiObject(engine, "GalleryCancelButton", &window->gameObject(), {0.5f, 0},
                                   {0, kCancelBottom}, kCancelSize);
  AddPlainImage(cancel->gameObject(), kAccent);
  AddLabel(UiObject(engine, "Label", &cancel->gameObject(), {0.5f, 0.5f}, {0, 4}, kCancelSize * 0.9f)->gameObject(),
           "Cancel", 56, kWhite);
  cancel->gameObject().AddComponent<Button>()->AddListener([self] {
    if (GalleryPicker* p = self.get()) p->Cancel();
  });
  return picker;
}

}  // namespace lb
