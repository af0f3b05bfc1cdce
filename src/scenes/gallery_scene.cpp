/*
 * Builds the gallery and the camera rig that photographs finished pieces for it. The rig is given
 * to the level manager; it stands outside the canvas, so hiding the gallery does not switch it
 * off. The gallery panel holds a scrolling grid made of a fixed set of cells, with the large view
 * of a single piece as its child. Everything here is built empty and hidden: the panel and the
 * view get references to their texts and images to fill in later, and presses are passed to their
 * methods. The start screen's button is the way in.
 */
#include "scenes/gallery_scene.h"

#include <memory>
#include <string>

#include "core/game_manager.h"
#include "core/level_data.h"
#include "core/level_manager.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/scroll_view.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"
#include "screens/gallery_capture.h"
#include "screens/gallery_screen.h"
#include "screens/ui_manager.h"

namespace lb {

namespace {

using namespace scene;

// The piece's picture: square, as sharp as the large view shows it.
constexpr int kPictureSize = 512;
// Half the full picture's side, so a quarter of its pixels for each card.
constexpr int kThumbnailSide = 256;
const Vector3 kPictureLightEuler{-25, 20, 0};  // from the camera, a little above and beside it
constexpr float kPictureLightIntensity = 0.6f;

// The start screen's button, between the shop and the daily rewards.
const Vector2 kStartButtonAnchor{0.5f, 0.08f};
const Vector2 kStartButtonSize{330, 130};

// The grid: three columns of cards, each its picture over its rating.
constexpr int kColumns = 3;
// The card is 24 units wider than its picture, which leaves a margin of 12 on each side.
const Vector2 kCellSize{320, 380};
const Vector2 kCellGap{20, 20};
const Vector2 kCellPictureSize{296, 296};
// Measured from the card's middle, as is the label's height. The picture reaches from 178 down to
// -118, 12 below the card's top edge at 190; the label, 60 high around -150, fits beneath it from
// -120 to -180. Change one of these sizes and the others must follow.
constexpr float kCellPictureY = 30;
constexpr float kCellLabelY = -150;
constexpr float kCellFontSize = 46;
// Cells for the tallest phone's view and a row more.
constexpr int kCellRows = 8;
constexpr float kGridTop = 300;     // the title, the count and the back button above the grid
constexpr float kGridBottom = 40;
constexpr float kTitleFontSize = 96;
constexpr float kCountFontSize = 48;
const Vector2 kBackButtonSize{240, 110};

// The large view, top down: title, picture, rating and coins, the breakdown, the buttons.
const Vector2 kPictureBox{760, 760};
constexpr float kPictureAnchorY = 0.69f;
constexpr float kRatingFontSize = 110;
constexpr float kLineFontSize = 46;
constexpr int kBreakdownRows = 8;  // style, frame, up to four colours, decorations, glitter
constexpr float kFirstLineAnchorY = 0.355f;
// Each row sits this much below the one before, so the eighth is 7 * 56 = 392 units under the
// first.
constexpr float kLineStep = 56;
// Width of the words alone; the row is 200 wider to make room for the swatch and the share.
constexpr float kLineWidth = 620;
const Vector2 kSwatchSize{40, 40};
const Vector2 kViewButtonSize{330, 130};

// Builds the large view as a hidden child that covers the gallery panel, so closing the panel
// hides it too. Its texts start empty, and it has a fixed number of breakdown rows for the view to
// fill.
GalleryPieceView* BuildPieceView(Engine& engine, const GameContent& content, GameObject& panel,
                                 const BuildSettings& settings) {
  RectTransform* root = UiChild(engine, "GalleryPieceView", &panel, {0.5f, 0.5f}, {0, 0}, {0, 0});
  root->Stretch();
  root->gameObject().AddComponent<Image>()->color = layout::kBackground;  // and takes every press
  auto* view = root->gameObject().AddComponent<GalleryPieceView>();
  view->pictureSide = kPictureSize;
  view->shareLink = settings.shareLink;
  GameObject* rootObject = &root->gameObject();

  view->titleText = AddText(UiChild(engine, "Title", rootObject, {0.5f, 0.95f}, {0, 0}, {1000, 100})->gameObject(), "",
                            64, layout::kAccentDark);
  // Forty units larger than the picture, which gives a border of 20 all round.
  RectTransform* card = UiChild(engine, "PictureCard", rootObject, {0.5f, kPictureAnchorY}, {0, 0}, kPictureBox + 40.0f);
  AddImage(card->gameObject(), content, layout::kPanelSprite, layout::kCard);
  // The same sprite the picture starts with below, so the view can return to that blank look.
  view->loadingSprite = content.FindSprite(layout::kPanelSprite);
  view->picture = Decal(engine, content, "GalleryPieceImage", &card->gameObject(), {0.5f, 0.5f}, {0, 0}, kPictureBox,
                        layout::kPanelSprite);
  view->ratingText = AddText(UiChild(engine, "Rating", rootObject, {0.35f, 0.435f}, {0, 0}, {500, 130})->gameObject(),
                             "", kRatingFontSize, layout::kAccentDark);
  view->coinsText =
      AddText(UiChild(engine, "Coins", rootObject, {0.7f, 0.435f}, {0, 0}, {420, 90})->gameObject(), "", 56);
  view->photoText =
      AddText(UiChild(engine, "Photo", rootObject, {0.5f, 0.392f}, {0, 0}, {600, 60})->gameObject(), "", 40);
  // The three lists grow together, one entry per row, so index i means the same row in each of
  // them. A piece with more than eight lines would need more rows here.
  for (int i = 0; i < kBreakdownRows; ++i) {
    const float y = -kLineStep * static_cast<float>(i);
    RectTransform* row = UiChild(engine, ("BreakdownLine" + std::to_string(i)).c_str(), rootObject,
                                 {0.5f, kFirstLineAnchorY}, {0, y}, {kLineWidth + 200, kLineStep});
    // Within the 820 wide row the words start 70 units from the left edge, just clear of the
    // swatch, which covers 10 to 50.
    Text* words = AddText(UiChild(engine, "Words", &row->gameObject(), {0.5f, 0.5f}, {-30, 0}, {kLineWidth, kLineStep})
                              ->gameObject(),
                          "", kLineFontSize);
    words->alignment = Text::Alignment::left;
    // Right aligned against the row's right edge, so the shares line up in a column. Its box
    // overlaps the end of the words' box by 70 units, which matters for very long words.
    Text* share = AddText(UiChild(engine, "Share", &row->gameObject(), {1, 0.5f}, {-100, 0}, {200, kLineStep})
                              ->gameObject(),
                          "", kLineFontSize, layout::kAccentDark);
    share->alignment = Text::Alignment::right;
    Image* swatch = AddImage(UiChild(engine, "Swatch", &row->gameObject(), {0, 0.5f}, {30, 0}, kSwatchSize)->gameObject(),
                             content, layout::kPanelSprite);
    swatch->raycastTarget = false;
    // Hidden at first, as rows such as the style or the frame have no colour to show.
    swatch->gameObject().SetActive(false);
    view->lineTexts.push_back(words);
    view->shareTexts.push_back(share);
    view->swatches.push_back(swatch);
  }
  LabelledButton(engine, content, "GalleryShareButton", rootObject, {0.72f, 0.07f}, {0, 0}, kViewButtonSize, "Share")
      ->AddListener(Call(view, &GalleryPieceView::OnShareButtonPressed));
  LabelledButton(engine, content, "GalleryPieceBackButton", rootObject, {0.28f, 0.07f}, {0, 0}, kViewButtonSize, "Back")
      ->AddListener(Call(view, &GalleryPieceView::OnBackButtonPressed));
  root->gameObject().SetActive(false);
  return view;
}

}  // namespace

// Call this once the order picture is set on the game manager and the start screen exists: both
// are read here, and the first is handed to the capture as it is at this moment.
void BuildGallery(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
                  LevelManager& levelManager, GameManager& gameManager, const BuildSettings& settings) {
  // The finale's picture: a camera of its own, drawing the pendant alone on the card colour.
  GameObject* captureObject = Child(engine, "PieceCapture", nullptr);
  // A child of the capture object, while the light is in turn a child of the camera, so the
  // light's angles are relative to the camera and it turns along with it.
  GameObject* cameraObject = Child(engine, "PieceCamera", captureObject);
  auto* camera = cameraObject->AddComponent<Camera>();
  camera->orthographic = true;
  camera->backgroundColor = layout::kCard;
  // Draws the capture layer and nothing else, which is what keeps the bench and the rest of the
  // scene out of the picture.
  camera->cullingMask = Camera::LayerBit(kPieceCaptureLayer);
  // Drawing goes to this texture instead of the screen. It starts filled with the card colour, the
  // same as the camera's background, so an unused one looks like an empty card.
  camera->targetTexture = std::make_shared<Texture>(kPictureSize, kPictureSize, ToColor32(layout::kCard));
  // Its light comes from over the viewer's shoulder, as the order picture's does.
  GameObject* light = Child(engine, "PieceLight", cameraObject);
  light->transform().SetLocalEulerAngles(kPictureLightEuler);
  light->SetLayer(kPieceCaptureLayer);
  auto* key = light->AddComponent<Light>();
  key->kind = Light::Kind::directional;
  key->intensity = kPictureLightIntensity;
  // Built switched off; the capture receives the reference so that it can control the light.
  light->SetActive(false);
  auto* capture = captureObject->AddComponent<PieceCapture>();
  capture->pictureLight = light;
  capture->pictureCamera = camera;
  capture->layer = kPieceCaptureLayer;
  capture->looks = gameManager.orderPicture;
  // The level manager's link to the rig, through which a finished level can have its piece
  // photographed.
  levelManager.pieceCapture = capture;

  // The grid, over the whole screen.
  RectTransform* panelRect = UiChild(engine, "GalleryPanel", &canvas, {0.5f, 0.5f}, {0, 0}, {0, 0});
  panelRect->Stretch();
  panelRect->gameObject().AddComponent<Image>()->color = layout::kBackground;
  GameObject* panelObject = &panelRect->gameObject();
  auto* panel = panelObject->AddComponent<GalleryPanel>();
  panel->columns = kColumns;
  panel->cellSize = kCellSize;
  panel->cellGap = kCellGap;
  panel->thumbnailSide = kThumbnailSide;
  AddText(UiChild(engine, "Title", panelObject, {0.5f, 1}, {0, -110}, {800, 130})->gameObject(), "Gallery",
          kTitleFontSize, layout::kAccentDark);
  panel->countText =
      AddText(UiChild(engine, "Count", panelObject, {0.5f, 1}, {0, -215}, {800, 70})->gameObject(), "", kCountFontSize);
  LabelledButton(engine, content, "GalleryCloseButton", panelObject, {0, 1}, {150, -110}, kBackButtonSize, "Back")
      ->AddListener(Call(panel, &GalleryPanel::OnCloseButtonPressed));

  RectTransform* viewport = UiChild(engine, "GalleryViewport", panelObject, {0.5f, 0.5f}, {0, 0}, {0, 0});
  viewport->Stretch();
  // With stretched anchors the size is relative to the parent, so this must follow Stretch. The
  // viewport becomes 300 + 40 = 340 units shorter than the panel, then moves down by (300 - 40) /
  // 2 = 130. That leaves 170 + 130 = 300 free at the top and 170 - 130 = 40 at the bottom.
  viewport->sizeDelta = {0, -(kGridTop + kGridBottom)};
  viewport->anchoredPosition = {0, -(kGridTop - kGridBottom) * 0.5f};
  // Clips cards that scroll past the viewport, which would otherwise run over the title and the
  // back button.
  viewport->gameObject().AddComponent<RectMask>();
  // Clear, but a target: a press between the cards still scrolls.
  viewport->gameObject().AddComponent<Image>()->color = Color{0, 0, 0, 0};
  // Three cards and the two gaps between them: 3 * 320 + 2 * 20 = 1000.
  const float contentWidth = kColumns * kCellSize.x + (kColumns - 1) * kCellGap.x;
  RectTransform* contentRect =
      UiChild(engine, "GalleryContent", &viewport->gameObject(), {0.5f, 1}, {0, 0}, {contentWidth, 0});
  // With the pivot and the anchor both at the top, the content grows downwards when its height is
  // set, and the first row stays in place. The height is zero until then.
  contentRect->pivot = {0.5f, 1};
  auto* scroll = panelObject->AddComponent<ScrollView>();
  scroll->vertical = true;
  scroll->content = contentRect;
  scroll->viewport = viewport;
  panel->scroll = scroll;
  panel->content = contentRect;

  // Listeners hold this Ref instead of the raw pointer, so a press after the panel is gone is
  // ignored.
  Ref<GalleryPanel> pressed(*panel);
  // Makes 3 * 8 = 24 cells, however many pieces there are. All start at the same spot and hidden;
  // placing them is left to the panel, which has the column count, cell size and gap from above.
  for (int i = 0; i < kColumns * kCellRows; ++i) {
    RectTransform* cell = UiChild(engine, ("GalleryCell" + std::to_string(i)).c_str(), &contentRect->gameObject(),
                                  {0.5f, 1}, {0, 0}, kCellSize);
    AddImage(cell->gameObject(), content, layout::kPanelSprite, layout::kCard);
    Image* picture = Decal(engine, content, "Thumbnail", &cell->gameObject(), {0.5f, 0.5f}, {0, kCellPictureY},
                           kCellPictureSize, layout::kPanelSprite);
    Text* label = AddText(
        UiChild(engine, "Rating", &cell->gameObject(), {0.5f, 0.5f}, {0, kCellLabelY}, {kCellSize.x, 60})->gameObject(),
        "", kCellFontSize);
    // The cell's position in the panel's list, not the number of a piece. It holds because cells
    // are added in this same order, so keep the two in step.
    const size_t index = static_cast<size_t>(i);
    cell->gameObject().AddComponent<Button>()->AddListener([pressed, index] {
      if (pressed) pressed->OnCellPressed(index);
    });
    panel->cells.push_back({cell, picture, label, -1});
    cell->gameObject().SetActive(false);
  }
  RectTransform* empty = UiChild(engine, "GalleryEmpty", panelObject, {0.5f, 0.55f}, {0, 0}, {900, 200});
  AddText(empty->gameObject(), "Finished pieces are kept here", 56);
  // Handed to the panel so the note can be switched according to whether there are pieces.
  panel->emptyNote = empty->gameObject();
  // Built after the grid that it covers when opened.
  panel->pieceView = BuildPieceView(engine, content, *panelObject, settings);
  panelObject->SetActive(false);

  // Without a start screen the gallery is still built, but gets no button to open it.
  if (ui.startGameHolder) {
    LabelledButton(engine, content, "StartGalleryButton", ui.startGameHolder.get(), kStartButtonAnchor, {0, 0},
                   kStartButtonSize, "Gallery")
        ->AddListener(Call(panel, &GalleryPanel::OnGalleryButtonPressed));
  }
}

}  // namespace lb
