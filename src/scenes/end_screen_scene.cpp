/*
 * Builds the end screen once and carries it over from level to level. The first call makes a
 * separate canvas with the panel component on it, then two halves below: a framing half with the
 * photo button, and a final half with the preview, the coins and the save, share and next buttons.
 * Each builder stores what it makes in the panel's fields, and the buttons call back into the
 * panel's methods. The panel is left hidden and registered with the UI manager. When a panel has
 * survived a reload, that one is put back to its starting state instead of building another.
 */
#include "scenes/end_screen_scene.h"

#include <string>

#include "core/level_data.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/ui.h"
#include "scenes/coin_effects_scene.h"
#include "scenes/scene_helpers.h"
#include "screens/end_screen.h"
#include "screens/ui_manager.h"

namespace lb {

namespace {

using namespace scene;

constexpr Color kClear = {0, 0, 0, 0};
// A quarter opaque, so the scene being framed shows through.
constexpr Color kFrameTint = {1, 1, 1, 0.25f};
// Dims the game behind the preview; the framing UI has none, as it would tint the photo.
constexpr Color kFinalShade = {0, 0, 0, 0.55f};
const Vector2 kFrameAnchor{0.5f, 0.53f};  // about where the cameras look, so the necklace fills it
const Vector2 kFrameSize{900, 900};
const Vector2 kPreviewSize{760, 760};
// The picture's share of its card: 760 * 0.92 = 699.2 units, which leaves a border of about 30 on
// each side.
constexpr float kPreviewInset = 0.92f;
const Vector2 kButtonSize{360, 150};
// Measured from centre to centre: Save sits at -200 and Discard at +200, so two buttons 360 wide
// keep a gap of 40 and span 760 of their 800 wide holder.
constexpr float kButtonSpacing = 400;
const Vector2 kStarSize{120, 120};
// Also centre to centre; stars 120 wide stand 30 apart.
constexpr float kStarSpacing = 150;
const Vector2 kNeedleSize{24, 140};
constexpr float kLabelFontSize = 64;
constexpr float kPercentFontSize = 96;
const Vector2 kNoticeAnchor{0.5f, 0.355f};
const Vector2 kNoticeSize{900, 80};
constexpr float kNoticeFontSize = 52;
constexpr std::string_view kStarEmpty = "Icon.StarEmpty";
constexpr std::string_view kStarFull = "Icon.StarFull";
// The verdicts for a high, a middle and a low stars value.
constexpr std::string_view kVerdicts[] = {"Icon.Gift", "Icon.StarFull", "Icon.StarEmpty"};

// Wraps a method call as a button listener. The target is held through a Ref that is tested at
// each press, so a press after the target is gone does nothing. The arguments are copied into the
// closure. Their types are deduced from the method's signature and from the values passed, and
// both must agree exactly: a bool parameter needs true or false, not 1.
template <class T, class... Args>
std::function<void()> Call(T& target, void (T::*operation)(Args...), Args... args) {
  Ref<T> ref(target);
  return [ref, operation, args...] {
    if (T* t = ref.get()) (t->*operation)(args...);
  };
}

// The label is a child at 90% of the button's size (324 by 135), raised 6 units above the middle.
// The returned rect lets a caller hang more on the button or use it as a position, as the next
// level button does.
RectTransform* MakeButton(Engine& engine, const GameContent& content, const char* name, GameObject* parent,
                      Vector2 anchor, Vector2 position, const char* label, std::function<void()> onClick) {
  RectTransform* rect = UiChild(engine, name, parent, anchor, position, kButtonSize);
  AddImage(rect->gameObject(), content, layout::kButtonSprite);
  rect->gameObject().AddComponent<lb::Button>()->AddListener(std::move(onClick));
  AddText(UiChild(engine, "Label", &rect->gameObject(), {0.5f, 0.5f}, {0, 6}, kButtonSize * 0.9f)->gameObject(),
          label, layout::kSmallButtonFontSize, {1, 1, 1, 1});
  return rect;
}

// Makes three empty stars around the anchor, ordered left to right, so index 0 is the leftmost.
// Both halves call this, so the names EndStar0 to EndStar2 occur twice under the panel; reach the
// stars through the returned lists, not by name.
std::vector<Ref<Image>> Stars(Engine& engine, const GameContent& content, GameObject* parent, Vector2 anchor) {
  std::vector<Ref<Image>> stars;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "EndStar" + std::to_string(i);
    // The middle star has i = 1 and offset 0; the others land at -150 and +150.
    stars.push_back(Decal(engine, content, name.c_str(), parent, anchor, {(i - 1) * kStarSpacing, 0}, kStarSize,
                          kStarEmpty));
  }
  return stars;
}

// The framing part: the frame, the photo button and the decoration with its needle.
void BuildPreviewUI(Engine& engine, const GameContent& content, GameObject& root, ScreenShareEndPanel& panel,
                    const std::shared_ptr<const GameData>& data) {
  // Created with no size and then stretched over the root, so the anchors of the children below
  // are fractions of the whole panel.
  RectTransform* preview = UiChild(engine, "EndPreviewUI", &root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  preview->Stretch();
  panel.previrwUIHolder = preview->gameObject();

  RectTransform* frame = UiChild(engine, "PhotoFrame", &preview->gameObject(), kFrameAnchor, {0, 0}, kFrameSize);
  // Purely visual, so it is taken out of press handling and cannot swallow a press meant for
  // something else.
  AddImage(frame->gameObject(), content, layout::kPanelSprite, kFrameTint)->raycastTarget = false;
  panel.screenRect = frame;
  MakeButton(engine, content, "PhotoButton", &preview->gameObject(), {0.5f, 0.12f}, {0, 0}, "Photo",
         Call(panel, &ScreenShareEndPanel::OnScreenShootButtonPressed));

  RectTransform* decor = UiChild(engine, "EndScreenDecor", &preview->gameObject(), {0.5f, 0.9f}, {0, 0}, {900, 300});
  decor->gameObject().AddComponent<CanvasGroup>();
  auto* shoot = decor->gameObject().AddComponent<EndScreenShoot_UI>();
  // Points at the words inside the game data but shares ownership of the whole object, so nothing
  // is copied and the data lives as long as this component holds it. The data must not be null, as
  // its member's address is taken here.
  shoot->words_Data = std::shared_ptr<const Words_Data>(data, &data->words_Data);
  shoot->completeStarSprite = content.FindSprite(kStarFull);
  shoot->starsImages = Stars(engine, content, &decor->gameObject(), {0.5f, 0.85f});
  RectTransform* word = UiChild(engine, "PercentText", &decor->gameObject(), {0.25f, 0.35f}, {0, 0}, {420, 120});
  shoot->wordText = AddText(word->gameObject(), "00%", kPercentFontSize, layout::kAccentDark);
  RectTransform* praise = UiChild(engine, "PraiseHolder", &decor->gameObject(), {0.25f, 0.05f}, {0, 0}, {420, 60});
  AddText(praise->gameObject(), "Great!", kLabelFontSize * 0.7f, layout::kInk);
  // Starts hidden; the component receives the holder so that it can show the praise.
  praise->gameObject().SetActive(false);
  shoot->Holder = praise->gameObject();
  RectTransform* dial = UiChild(engine, "BonusDial", &decor->gameObject(), {0.75f, 0.3f}, {0, 0}, {260, 160});
  RectTransform* needle = UiChild(engine, "BonusNeedle", &dial->gameObject(), {0.5f, 0.0f}, {0, 0}, kNeedleSize);
  // The pivot moves to the needle's foot, which the anchor puts at the middle of the dial's lower
  // edge. Turning the needle then swings its tip around that point; with a centred pivot it would
  // spin about its own middle.
  needle->pivot = {0.5f, 0.0f};
  AddImage(needle->gameObject(), content, layout::kPanelSprite, layout::kAccent)->raycastTarget = false;
  shoot->rotaterHolder = needle;
  // An anchor above 1 lies outside the parent: 1.1 * 160 = 176, so the text is centred 16 units
  // above the dial's top edge.
  RectTransform* multi = UiChild(engine, "MultiplierText", &dial->gameObject(), {0.5f, 1.1f}, {0, 0}, {200, 80});
  shoot->bubbleMultiText = AddText(multi->gameObject(), "x1", kLabelFontSize, layout::kInk);
  panel.endScreenShoot_UI = shoot;
}

// After the photo: the preview, the coins, save / discard, share with its bonus, next level.
void BuildFinalUI(Engine& engine, const GameContent& content, GameObject& root, ScreenShareEndPanel& panel,
                  UIManager& ui) {
  RectTransform* finalRect = UiChild(engine, "EndFinalUI", &root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  finalRect->Stretch();
  GameObject* finalObject = &finalRect->gameObject();
  panel.finalUIHolder = *finalObject;
  finalObject->AddComponent<Image>()->color = kFinalShade;

  // Shares its anchor with the photo frame, so the finished picture appears where the player
  // framed it, only smaller: 760 units against 900.
  RectTransform* holder = UiChild(engine, "PreviewHolder", finalObject, kFrameAnchor, {0, 0}, kPreviewSize);
  AddImage(holder->gameObject(), content, layout::kPanelSprite, layout::kCard)->raycastTarget = false;
  panel.preiviewHolder = holder;
  RectTransform* picture =
      UiChild(engine, "PreviewImage", &holder->gameObject(), {0.5f, 0.5f}, {0, 0}, kPreviewSize * kPreviewInset);
  Image* previewImage = picture->gameObject().AddComponent<Image>();
  // Keeps a picture that is not square from being stretched to the square box.
  previewImage->preserveAspect = true;
  previewImage->raycastTarget = false;
  panel.previewImage = previewImage;

  // These stars belong to the panel itself; the ones in the framing half belong to its decoration
  // component.
  panel.starsImages = Stars(engine, content, finalObject, {0.5f, 0.95f});
  // The first verdict is just a starting picture; the panel holds the full list of sprites to
  // choose from.
  panel.textStateImage = Decal(engine, content, "VerdictImage", finalObject, {0.85f, 0.95f}, {0, 0}, kStarSize,
                               kVerdicts[0]);
  RectTransform* likes = UiChild(engine, "LikesText", finalObject, {0.5f, 0.89f}, {0, 0}, {600, 90});
  panel.likesText = AddText(likes->gameObject(), "0 Likes!", kLabelFontSize, {1, 1, 1, 1});

  RectTransform* coins = UiChild(engine, "EndCoinsHolder", finalObject, {0.2f, 0.95f}, {0, 0}, {260, 90});
  Text* coinsLabel = AddText(coins->gameObject(), "0", kLabelFontSize, {1, 1, 1, 1});
  // Hangs on the label's left edge, 40 units outwards, and serves further down as the point the
  // coin bursts are given as their target.
  Image* coinIcon = Decal(engine, content, "EndCoinIcon", &coins->gameObject(), {0, 0.5f}, {-40, 0}, {90, 90},
                          "Icon.Coin");
  panel.coinsHolder = coins->gameObject();
  // Joins the UI manager's list of coin labels, so this total is kept with the others. A reload
  // brings in another UI manager, which is why Reuse adds the label again.
  ui.coinsText.push_back(coinsLabel);

  RectTransform* buttons = UiChild(engine, "EndButtons", finalObject, {0.5f, 0.2f}, {0, 0}, {800, 160});
  // Both buttons share one holder, so the panel can switch the pair together.
  panel.buttonsHolder = buttons->gameObject();
  MakeButton(engine, content, "SaveButton", &buttons->gameObject(), {0.5f, 0.5f}, {-kButtonSpacing / 2, 0}, "Save",
         Call(panel, &ScreenShareEndPanel::OnSaveDiscardPressed, true));
  MakeButton(engine, content, "DiscardButton", &buttons->gameObject(), {0.5f, 0.5f}, {kButtonSpacing / 2, 0},
         "Discard", Call(panel, &ScreenShareEndPanel::OnSaveDiscardPressed, false));

  // How the save went, between the preview and the buttons; hidden until a save.
  RectTransform* notice = UiChild(engine, "SaveNotice", finalObject, kNoticeAnchor, {0, 0}, kNoticeSize);
  panel.saveNoticeText = AddText(notice->gameObject(), "", kNoticeFontSize, {1, 1, 1, 1});
  notice->gameObject().SetActive(false);

  RectTransform* share = UiChild(engine, "EndShareHolder", finalObject, {0.5f, 0.29f}, {0, 0}, kButtonSize);
  // The holder carries the button and the bonus icon, so hiding it hides both, whatever the icon's
  // own state.
  panel.shareButtonHolder = share->gameObject();
  MakeButton(engine, content, "EndShareButton", &share->gameObject(), {0.5f, 0.5f}, {0, 0}, "Share",
         Call(panel, &ScreenShareEndPanel::OnShareScreenButton));
  Image* bonus = Decal(engine, content, "ShareMoneyIcon", &share->gameObject(), {1, 1}, {0, 0}, {80, 80},
                       "Icon.Coin");
  bonus->gameObject().SetActive(false);  // shown at start while the bonus is unpaid
  panel.shareMoneyIcon = bonus->gameObject();

  RectTransform* next = UiChild(engine, "NextLevelButtons", finalObject, {0.5f, 0.08f}, {0, 0}, {800, 160});
  panel.nextLevelButtonsHolder = next->gameObject();
  RectTransform* nextButton = MakeButton(engine, content, "EndNextButton", &next->gameObject(), {0.5f, 0.5f}, {0, 0},
                                     "Next", Call(panel, &ScreenShareEndPanel::OnNextLevelButtonPressed_withAD));
  // Anchored to the button but beside it: 1.3 * 360 = 468, so the text is centred 108 units past
  // the right edge, and its 200 wide box starts 8 units clear of the button. As a child it
  // disappears along with the button.
  RectTransform* earned = UiChild(engine, "EndEarnedText", &nextButton->gameObject(), {1.3f, 0.5f}, {0, 0}, {200, 90});
  panel.earnedValueText.push_back(AddText(earned->gameObject(), "0", kLabelFontSize, {1, 1, 1, 1}));

  // The bursts come last because they need rects made above: one is given the next button and the
  // other the share bonus icon, and both get the coin icon by the total.
  RectTransform* coinTarget = coinIcon->gameObject().GetComponent<RectTransform>();
  panel.collectCoins = BuildCoinBurst(engine, content, root, *nextButton, *coinTarget);
  panel.shareBonusCoins =
      BuildCoinBurst(engine, content, root, *bonus->gameObject().GetComponent<RectTransform>(), *coinTarget);
  // Just this half is switched off, so the framing half is what shows when the root is activated.
  finalRect->gameObject().SetActive(false);
}

// The game's canvas goes see-through while the end screen shows a finished piece.
CanvasGroup* GameUiGroup(GameObject& canvas) {
  // Looks for a group first, so calling this again for the same canvas does not add a second one.
  if (CanvasGroup* group = canvas.GetComponent<CanvasGroup>()) return group;
  return canvas.AddComponent<CanvasGroup>();
}

// A reload keeps the surviving panel: it starts the new level hidden, back at the framing UI.
void Reuse(ScreenShareEndPanel& panel, UIManager& ui, GameObject& canvas) {
  // The canvas passed in may be a new one, so the panel must be pointed at its group; the old
  // reference would fade the wrong UI.
  panel.gameUiGroup = GameUiGroup(canvas);
  if (panel.saveNoticeText) panel.saveNoticeText->gameObject().SetActive(false);
  panel.gameObject().SetActive(false);
  if (panel.previrwUIHolder) panel.previrwUIHolder->SetActive(true);
  // Needs its own switch: activating the holder above does not change a child that was turned off
  // by itself.
  if (panel.screenRect) panel.screenRect->gameObject().SetActive(true);
  if (panel.finalUIHolder) panel.finalUIHolder->SetActive(false);
  if (panel.nextLevelButtonsHolder) panel.nextLevelButtonsHolder->SetActive(true);
  // The search must include inactive objects, because the panel has just been switched off. The
  // label sits on the coins holder itself.
  if (panel.coinsHolder)
    if (Text* label = panel.coinsHolder->GetComponentInChildren<Text>(true)) ui.coinsText.push_back(label);
  ui.screenShareEndPanel = panel.gameObject();
}

}  // namespace

// Must run again for each newly built canvas and UI manager, also when the panel already exists,
// since both have to be connected to it.
void BuildEndScreen(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
                    const std::shared_ptr<const GameData>& data) {
  // The panel draws on a canvas of its own, over the game's.
  if (ScreenShareEndPanel* surviving = ScreenShareEndPanel::ins.get()) {
    // The content and data arguments are not used on this path: the surviving panel keeps the
    // sprites and words from its first build, and its shared ownership keeps that data alive.
    Reuse(*surviving, ui, canvas);
    return;
  }
  GameObject* root = MakeCanvas(engine, "EndScreenPanel");
  Canvas* ownCanvas = root->GetComponent<Canvas>();
  // The panel has a canvas of its own, drawn over the game's: the photo is taken with the
  // game's UI switched off, and the panel must stay up (and keep running) meanwhile.
  ownCanvas->sortingOrder = layout::kEndScreenSortingOrder;
  // Clear, but it keeps presses away from the game under the panel.
  root->AddComponent<Image>()->color = kClear;
  auto* panel = root->AddComponent<ScreenShareEndPanel>();
  panel->canvas = ownCanvas;
  panel->gameUiGroup = GameUiGroup(canvas);
  panel->starEmpty = content.FindSprite(kStarEmpty);
  panel->starFull = content.FindSprite(kStarFull);
  // Added in the order of kVerdicts, so index 0 is the verdict for a high stars value and index 2
  // the one for a low value.
  for (std::string_view verdict : kVerdicts) panel->textSatateSprites.push_back(content.FindSprite(verdict));

  BuildPreviewUI(engine, content, *root, *panel, data);
  BuildFinalUI(engine, content, *root, *panel, ui);
  // Hides both halves at once while leaving their own states as built, so the next activation
  // shows the framing half.
  root->SetActive(false);
  ui.screenShareEndPanel = *root;
}

}  // namespace lb
