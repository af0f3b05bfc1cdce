#include "scenes/win_panel_scene.h"

#include "core/level_data.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/ui.h"
#include "scenes/coin_effects_scene.h"
#include "scenes/scene_helpers.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"

namespace lb {

namespace {

using namespace scene;

// The panel leaves the top of the screen to the necklace the secondary camera shows; the
// card with the rating and the rewards sits below it.
constexpr Color kBackdrop = {0, 0, 0, 0.3f};
constexpr Color kPrizeBackdrop = {0, 0, 0, 0.6f};
constexpr Color kBarBack = layout::kCardEdge;
const Vector2 kCardAnchor{0.5f, 0.3f};
const Vector2 kCardSize{940, 1020};
const Vector2 kStarSize{170, 170};
constexpr float kStarSpacing = 230;
constexpr float kMiddleStarLift = 30;
constexpr float kMiddleStarScale = 1.25f;
constexpr float kPercentFontSize = 130;
const Vector2 kBarSize{760, 56};
const Vector2 kRewardButtonSize{380, 200};  // two side by side inside the card's rim
constexpr float kRewardNumberFontSize = 72;
const Vector2 kShareButtonSize{360, 120};
constexpr float kPhotoButtonSpacing = 400;  // Share and Photo side by side
const Vector2 kPrizeCardSize{820, 980};
const Vector2 kPrizeItemSize{460, 460};
constexpr float kPrizeTitleFontSize = 84;

template <class T>
std::function<void()> Call(T& target, void (T::*operation)()) {
  Ref<T> ref(target);
  return [ref, operation] {
    if (T* t = ref.get()) (t->*operation)();
  };
}

// A reward button: its caption above, the coins it pays (a coin and the number) below.
Text* RewardButton(Engine& engine, const GameContent& content, const char* name, GameObject* parent, float x,
                   const char* caption, const std::function<void()>& onClick) {
  RectTransform* rect = UiChild(engine, name, parent, {0.5f, 0.5f}, {x, 0}, kRewardButtonSize);
  AddImage(rect->gameObject(), content, layout::kButtonSprite);
  rect->gameObject().AddComponent<Button>()->AddListener(onClick);
  AddText(UiChild(engine, "Caption", &rect->gameObject(), {0.5f, 0.72f}, {0, 0}, {380, 70})->gameObject(), caption,
          layout::kSmallButtonFontSize * 0.8f, {1, 1, 1, 1});
  Decal(engine, content, "Coin", &rect->gameObject(), {0.3f, 0.34f}, {0, 0}, {70, 70}, "Icon.Coin");
  RectTransform* number = UiChild(engine, "Coins", &rect->gameObject(), {0.58f, 0.34f}, {0, 0}, {200, 90});
  return AddText(number->gameObject(), "0", kRewardNumberFontSize, {1, 1, 1, 1});
}

// One prize card: a frame whose first child shows the unlocked item's sprite.
PrefabRef PrizeItemPrefab(const GameContent& content) {
  return MakePrefab("PrizeItem", [frame = content.FindSprite(layout::kPanelSprite)](GameObject& root) {
    Engine& engine = root.engine();
    auto* rect = root.AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
    rect->sizeDelta = kPrizeItemSize;
    Image* back = root.AddComponent<Image>();
    back->sprite = frame;
    back->color = layout::kCardEdge;
    back->raycastTarget = false;
    RectTransform* picture = UiChild(engine, "Picture", &root, {0.5f, 0.5f}, {0, 0}, kPrizeItemSize * 0.85f);
    Image* image = picture->gameObject().AddComponent<Image>();
    image->preserveAspect = true;
    image->raycastTarget = false;
  });
}

// The breakdown under the percentage: two columns of rows, read left to right and down,
// between the bar and the reward buttons. The card grows upwards by kBreakdownGrowth to
// make room (little enough that a pendant hung with its photo still shows whole above it):
// what stands above kBreakdownSplit keeps its place from the card's top, the rest from its
// bottom, and the rows fill the strip between. Six rows hold every line of an order with
// up to two colours; more colours share one row.
constexpr int kBreakdownColumns = 2;
constexpr int kBreakdownRowCount = 3;
constexpr float kBreakdownSplit = 0.46f;
constexpr float kBreakdownGrowth = 60;
constexpr float kBreakdownStripBottom = 416;  // the reward buttons' top, from the card's old bottom
constexpr float kBreakdownStripTop = 512;     // the bar's foot
const Vector2 kBreakdownCellSize{395, 42};
constexpr float kBreakdownColumnSpacing = 410;
constexpr float kBreakdownFontSize = 31;
const Vector2 kBreakdownSwatchSize{26, 26};
constexpr float kBreakdownIndent = 34;  // the swatch's room, kept on every row so the texts line up
const Vector2 kBreakdownShareSize{90, 42};

void AddBreakdownRows(Engine& engine, const GameContent& content, RectTransform& card, WinPanel& panel) {
  const float oldHeight = card.sizeDelta.y;
  const float newHeight = oldHeight + kBreakdownGrowth;
  for (int i = 0; i < card.transform().childCount(); ++i) {
    auto* child = card.transform().GetChild(i)->gameObject().GetComponent<RectTransform>();
    if (!child) continue;
    const bool fromTop = child->anchorMin.y >= kBreakdownSplit;
    for (float* anchor : {&child->anchorMin.y, &child->anchorMax.y})
      *anchor = fromTop ? 1 - (1 - *anchor) * oldHeight / newHeight : *anchor * oldHeight / newHeight;
  }
  card.sizeDelta.y = newHeight;
  card.anchoredPosition.y += kBreakdownGrowth / 2;

  const float middle = (kBreakdownStripBottom + kBreakdownStripTop + kBreakdownGrowth) / 2 / newHeight;
  RectTransform* lines = UiChild(engine, "RatingBreakdown", &card.gameObject(), {0.5f, middle}, {0, 0},
                                 {kBreakdownColumnSpacing * kBreakdownColumns, kBreakdownCellSize.y * kBreakdownRowCount});
  for (int r = 0; r < kBreakdownRowCount; ++r)
    for (int c = 0; c < kBreakdownColumns; ++c) {
      const std::string name = "BreakdownLine" + std::to_string(r * kBreakdownColumns + c);
      const Vector2 at{(static_cast<float>(c) - (kBreakdownColumns - 1) / 2.0f) * kBreakdownColumnSpacing,
                       ((kBreakdownRowCount - 1) / 2.0f - static_cast<float>(r)) * kBreakdownCellSize.y};
      RectTransform* cell = UiChild(engine, name.c_str(), &lines->gameObject(), {0.5f, 0.5f}, at, kBreakdownCellSize);
      WinPanel::BreakdownRow row;
      row.row = cell->gameObject();
      RectTransform* swatch = UiChild(engine, "Swatch", &cell->gameObject(), {0, 0.5f},
                                      {kBreakdownSwatchSize.x / 2 + 2, 0}, kBreakdownSwatchSize);
      row.swatch = AddImage(swatch->gameObject(), content, layout::kPanelSprite);
      row.swatch->raycastTarget = false;
      const float labelWidth = kBreakdownCellSize.x - kBreakdownIndent - kBreakdownShareSize.x;
      RectTransform* label = UiChild(engine, "Label", &cell->gameObject(), {0, 0.5f},
                                     {kBreakdownIndent + labelWidth / 2, 0}, {labelWidth, kBreakdownCellSize.y});
      row.label = AddText(label->gameObject(), "", kBreakdownFontSize, layout::kInk);
      row.label->alignment = Text::Alignment::left;
      RectTransform* share = UiChild(engine, "Share", &cell->gameObject(), {1, 0.5f},
                                     {-kBreakdownShareSize.x / 2, 0}, kBreakdownShareSize);
      row.share = AddText(share->gameObject(), "", kBreakdownFontSize, layout::kAccentDark);
      row.share->alignment = Text::Alignment::right;
      cell->gameObject().SetActive(false);
      panel.breakdownRows.push_back(row);
    }
}

}  // namespace

WinPanel* BuildWinPanel(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
                        const std::shared_ptr<const GameData>& data) {
  RectTransform* root = UiChild(engine, "WinPanel", &canvas, {0.5f, 0.5f}, {0, 0}, {0, 0});
  root->Stretch();
  // The backdrop also keeps presses away from the HUD underneath.
  root->gameObject().AddComponent<Image>()->color = kBackdrop;
  root->gameObject().AddComponent<LayoutOverlay>();
  GameObject* rootObject = &root->gameObject();
  auto* panel = rootObject->AddComponent<WinPanel>();
  panel->lockedItemsData = std::shared_ptr<const LockedItemsData>(data, &data->lockedItemsData);
  panel->shareLink = data->settings.shareLink;
  panel->completeStarSprite = content.FindSprite("Icon.StarFull");

  // The balance, counting up as the reward is paid (the HUD's counter lies under the panel).
  RectTransform* balance = UiChild(engine, "WinCoinsText", rootObject, {0.85f, 0.95f}, {0, 0}, {260, 90});
  Text* balanceLabel = AddText(balance->gameObject(), "0", 64, {1, 1, 1, 1});
  balanceLabel->alignment = Text::Alignment::left;
  Image* balanceIcon =
      Decal(engine, content, "CoinIcon", &balance->gameObject(), {0, 0.5f}, {-40, 0}, {90, 90}, "Icon.Coin");
  ui.coinsText.push_back(balanceLabel);

  RectTransform* card = UiChild(engine, "WinCard", rootObject, kCardAnchor, {0, 0}, kCardSize);
  AddImage(card->gameObject(), content, layout::kPanelSprite, layout::kCard);
  card->gameObject().AddComponent<LayoutPanel>();
  panel->shareItemHolder = card->transform();
  GameObject* cardObject = &card->gameObject();

  for (int i = 0; i < 3; ++i) {
    const std::string name = "Star" + std::to_string(i);
    const bool middle = i == 1;
    Image* star = Decal(engine, content, name.c_str(), cardObject, {0.5f, 0.86f},
                        {(i - 1) * kStarSpacing, middle ? kMiddleStarLift : 0},
                        middle ? kStarSize * kMiddleStarScale : kStarSize, "Icon.StarEmpty");
    panel->starsImages.push_back(star);
  }

  RectTransform* percent = UiChild(engine, "ProgressText", cardObject, {0.5f, 0.66f}, {0, 0}, {700, 160});
  panel->progressText = AddText(percent->gameObject(), "0%", kPercentFontSize, layout::kAccentDark);
  RectTransform* bar = UiChild(engine, "ProgressBar", cardObject, {0.5f, 0.53f}, {0, 0}, kBarSize);
  AddImage(bar->gameObject(), content, layout::kPanelSprite, kBarBack)->raycastTarget = false;
  RectTransform* fill = UiChild(engine, "ProgressFill", &bar->gameObject(), {0.5f, 0.5f}, {0, 0}, kBarSize);
  Image* fillImage = AddImage(fill->gameObject(), content, layout::kPanelSprite, layout::kAccent);
  fillImage->filled = true;
  fillImage->fillAmount = 0;
  fillImage->raycastTarget = false;
  panel->progresssSlider = fillImage;

  RectTransform* rewards = UiChild(engine, "RewardButtons", cardObject, {0.5f, 0.3f}, {0, 0}, {900, 220});
  panel->buttonsHolders = rewards->gameObject();
  panel->earnedCoinsText = RewardButton(engine, content, "CollectButton", &rewards->gameObject(), -210, "Collect",
                                        Call(*panel, &WinPanel::OnNextLevelButtonPressed));
  panel->doubleEarnText = RewardButton(engine, content, "DoubleCoinsButton", &rewards->gameObject(), 210, "Double",
                                       Call(*panel, &WinPanel::OnDoubleCoinsButtonPressed));

  Button* share = LabelledButton(engine, content, "ShareButton", cardObject, {0.5f, 0.14f},
                                 {-kPhotoButtonSpacing / 2, 0}, kShareButtonSize, "Share");
  share->AddListener(Call(*panel, &WinPanel::OnShareScreen));
  // Beside Share, once a reward is taken: the end screen photographs the finished piece.
  Button* photo = LabelledButton(engine, content, "WinPhotoButton", cardObject, {0.5f, 0.14f},
                                 {kPhotoButtonSpacing / 2, 0}, kShareButtonSize, "Photo");
  photo->AddListener(Call(*panel, &WinPanel::OnPhotoButtonPressed));
  photo->gameObject().SetActive(false);
  panel->photoButtonHolder = photo->gameObject();
  // The picture shows the necklace and the rating, not the buttons or the balance.
  panel->shareHideItems = {rewards->gameObject(), share->gameObject(), balance->gameObject(), photo->gameObject()};

  // The coins fly from the earned number to the balance as the reward is taken.
  RectTransform* collectButton = panel->earnedCoinsText->transform().parent()->gameObject().GetComponent<RectTransform>();
  panel->collectCoins = BuildCoinBurst(engine, content, *rootObject, *collectButton,
                                       *balanceIcon->gameObject().GetComponent<RectTransform>());

  panel->colourNames = std::shared_ptr<const ColourNames>(data, &data->colourNames);
  AddBreakdownRows(engine, content, *card, *panel);

  // The prize panel, over the card: one unlocked item at a time, the button shows the next.
  RectTransform* prizes = UiChild(engine, "PrizePanel", rootObject, {0.5f, 0.5f}, {0, 0}, {0, 0});
  prizes->Stretch();
  prizes->gameObject().AddComponent<Image>()->color = kPrizeBackdrop;
  prizes->gameObject().AddComponent<LayoutOverlay>();
  RectTransform* prizeCard = UiChild(engine, "PrizeCard", &prizes->gameObject(), {0.5f, 0.5f}, {0, 0}, kPrizeCardSize);
  AddImage(prizeCard->gameObject(), content, layout::kPanelSprite, layout::kCard);
  prizeCard->gameObject().AddComponent<LayoutPanel>();
  AddText(UiChild(engine, "PrizeTitle", &prizeCard->gameObject(), {0.5f, 0.88f}, {0, 0}, {760, 120})->gameObject(),
          "New item!", kPrizeTitleFontSize, layout::kAccentDark);
  RectTransform* prizeContent =
      UiChild(engine, "PrizesContent", &prizeCard->gameObject(), {0.5f, 0.5f}, {0, 20}, kPrizeItemSize);
  panel->prizesContent = prizeContent->transform();
  panel->prizePrefab = PrizeItemPrefab(content);
  Button* unlock = LabelledButton(engine, content, "UnlockItemButton", &prizeCard->gameObject(),
                                  {0.5f, 0.16f}, {0, 0}, kShareButtonSize, "Next");
  unlock->AddListener(Call(*panel, &WinPanel::OnUnlockItemButton));
  prizes->gameObject().SetActive(false);
  panel->prizePanel = prizes->gameObject();

  // Under the fade to black, which must cover the panel on the way to the next customer.
  if (ui.fadeImage) root->transform().SetSiblingIndex(ui.fadeImage->transform().GetSiblingIndex());
  rootObject->SetActive(false);
  ui.winPanel = panel;
  return panel;
}

}  // namespace lb
