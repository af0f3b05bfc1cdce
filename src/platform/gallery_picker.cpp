#include "platform/gallery_picker.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/engine.h"
#include "platform/image.h"
#include "platform/native_gallery.h"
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

// Canvas units, inside the 1080 x 1920 reference screen every canvas holds whole.
const Vector2 kWindowSize{1040, 1880};
constexpr float kTile = 150;
constexpr float kGap = 10;
constexpr float kTitleTop = 70;   // the title's centre below the window's top
constexpr float kGridTop = 130;   // the first row's top edge below the window's top
const Vector2 kCancelSize{360, 110};
constexpr float kCancelBottom = 90;  // the button's centre above the window's bottom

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
  tile->sprite = std::make_shared<const Sprite>(Sprite{"GalleryThumbnail", std::move(decoded.texture)});
  tile->color = kWhite;
  tile->preserveAspect = true;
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

  RectTransform* window = UiObject(engine, "GalleryWindow", root, {0.5f, 0.5f}, {0, 0}, kWindowSize);
  AddPlainImage(window->gameObject(), kWindow);
  window->gameObject().AddComponent<LayoutPanel>();

  std::string title = "Choose a picture";
  if (total > pictures.size())
    title += " (the first " + std::to_string(pictures.size()) + " of " + std::to_string(total) + ")";
  AddLabel(UiObject(engine, "GalleryTitle", &window->gameObject(), {0.5f, 1}, {0, -kTitleTop},
                    {kWindowSize.x - 60, 80})->gameObject(),
           title, 56, kInk);

  const float step = kTile + kGap;
  const float gridWidth = kGalleryPickerColumns * kTile + (kGalleryPickerColumns - 1) * kGap;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const int column = static_cast<int>(i) % kGalleryPickerColumns;
    const int row = static_cast<int>(i) / kGalleryPickerColumns;
    const Vector2 centre(-gridWidth / 2 + kTile / 2 + column * step, -kGridTop - kTile / 2 - row * step);
    const std::string name = "GalleryItem" + std::to_string(i);
    RectTransform* tile = UiObject(engine, name.c_str(), &window->gameObject(), {0.5f, 1}, centre, {kTile, kTile});
    picker->tiles.emplace_back(AddPlainImage(tile->gameObject(), kPlaceholder));
    tile->gameObject().AddComponent<Button>()->AddListener([self, i] {
      if (GalleryPicker* p = self.get()) p->Choose(i);
    });
  }
  if (pictures.empty())
    AddLabel(UiObject(engine, "GalleryEmptyText", &window->gameObject(), {0.5f, 0.5f}, {0, 0},
                      {kWindowSize.x - 120, 400})->gameObject(),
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
