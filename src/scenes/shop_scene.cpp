#include "scenes/shop_scene.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/tween_animation.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/item_pictures.h"
#include "scenes/scene_helpers.h"
#include "screens/shop.h"
#include "screens/ui_manager.h"

namespace lb {

namespace {

using namespace scene;

// What an editor would set on the shop: store prefixes, prices and the tabs' captions.
struct TabLook {
  StoreItemType type;
  const char* saveId;
  const char* caption;
  Quaternion picturePose;  // how the tool turns to show itself whole in its items' pictures
  const char* pictureLeavesOut;  // a part of the tool that shows only in play, or null
};
// The lamp as it lies on the bench between two cures: the skin's parts are turned for the
// held pose (held (0, -80, 50) shows them at (38, 0, -12)), the resting scanner lies at
// (0, 90, 0) in that frame; its beam shines only while the lamp is held. The picture turns
// it a little more, so its side shows beside its top.
const Quaternion kScannerAtRest = Euler(0, 90, 0) * glm::inverse(Euler(38, 0, -12)) * Euler(0, -80, 50);
const std::array<TabLook, 3> kTabs = {{
    {StoreItemType::uvScanner, "uvScannerSkin", "UV lamp", Euler(-15, 40, 0) * kScannerAtRest, "Beam"},
    {StoreItemType::resintool, "resinToolSkin", "Resin", Euler(0, 20, 0), nullptr},
    {StoreItemType::tong, "tongSkin", "Tongs", Euler(0, 45, 0), nullptr},
}};
// Item i's price (item 0 is free); looks past the list cost a step more each.
constexpr std::array<int, 4> kItemPrices = {0, 150, 250, 400};
constexpr int kExtraItemPriceStep = 150;
constexpr int kRandomUnlockPrice = 120;
// The skins' names, in the shop's order (layout::kToolSkins).
constexpr std::array<const char*, 4> kSkinNames = {"Rose", "Sky", "Mint", "Honey"};

constexpr Color kBackdrop = layout::kDialogBackdrop;
constexpr Color kTabIdle = layout::kCardEdge;
const Vector2 kCardAnchor{0.5f, 0.47f};
const Vector2 kCardSize{980, 1500};
// Inside the card's rim: the tabs, the title row and the random unlock keep off its edges.
const Vector2 kTabSize{270, 100};
constexpr float kTabSpacing = 285;
constexpr float kTabsAnchorY = 0.827f;  // between the title row and the owned count
constexpr float kTitleRowY = 0.895f;
const Vector2 kCloseSize{100, 100};
constexpr float kUnlockAnchorY = 0.125f;
const Vector2 kItemSize{400, 400};
const Vector2 kItemSpacing{440, 440};
const Vector2 kSwatchSize{200, 200};
const Vector2 kPictureSize{210, 210};  // between the name and the price
const Vector2 kUnlockButtonSize{520, 150};
constexpr float kTitleFontSize = 100;
constexpr float kLabelFontSize = 48;
constexpr float kShakeSeconds = 0.4f;
constexpr float kShakeAmplitude = 18;  // canvas units
constexpr int kShakeSwings = 4;

template <class T>
std::function<void()> Call(T& target, void (T::*operation)()) {
  Ref<T> ref(target);
  return [ref, operation] {
    if (T* t = ref.get()) (t->*operation)();
  };
}

int ItemPrice(int index) {
  if (index < static_cast<int>(kItemPrices.size())) return kItemPrices[static_cast<size_t>(index)];
  return kItemPrices.back() + kExtraItemPriceStep * (index + 1 - static_cast<int>(kItemPrices.size()));
}

std::string SkinName(int index) {
  if (index < static_cast<int>(kSkinNames.size())) return kSkinNames[static_cast<size_t>(index)];
  return "Look " + std::to_string(index + 1);
}

Color SkinColor(int index) {
  if (index < static_cast<int>(layout::kToolSkins.size())) return layout::kToolSkins[static_cast<size_t>(index)];
  return layout::kCard;
}

const std::vector<PrefabRef>& SkinsOf(const GameContent& content, StoreItemType type) {
  switch (type) {
    case StoreItemType::uvScanner:
      return content.uvScannerSkins;
    case StoreItemType::resintool:
      return content.resinToolSkins;
    case StoreItemType::tong:
      break;
  }
  return content.tongSkins;
}

// The coin counter's shake: a swing left and right that dies away and ends where it began.
TweenAnimation::Entry CoinShake() {
  return {ShopManager::kCoinsShakeId, [](Engine& engine, GameObject& object) {
            Transform& target = object.transform();
            return engine.tweens().To(target, kShakeSeconds, [&target] {
              const Vector3 rest = target.localPosition();
              return std::function<void(float)>([&target, rest](float eased) {
                const float swing = std::sin(eased * kShakeSwings * 2 * 3.14159265f) * (1 - eased);
                target.SetLocalPosition(rest + Vector3(swing * kShakeAmplitude, 0, 0));
              });
            }).SetEase(Ease::linear);
          }};
}

// One item button: the tool in that look with its name, the equipped marker, the price.
ShopItemUI* BuildItem(Engine& engine, const GameContent& content, GameObject& parent, ItemsTabManager& tab,
                      int type, int index, Vector2 position, const SpriteRef& picture) {
  const std::string name = "ShopItem" + std::to_string(type) + "_" + std::to_string(index);
  RectTransform* rect = UiChild(engine, name.c_str(), &parent, {0.5f, 0.55f}, position, kItemSize);
  AddImage(rect->gameObject(), content, layout::kPanelSprite, layout::kCard);
  auto* button = rect->gameObject().AddComponent<Button>();
  auto* item = rect->gameObject().AddComponent<ShopItemUI>();
  item->tabManager = tab;
  item->mybutton = button;
  item->id = index;
  item->price = ItemPrice(index);
  RectTransform* swatch =
      UiChild(engine, "Look", &rect->gameObject(), {0.5f, 0.5f}, {0, 0}, picture ? kPictureSize : kSwatchSize);
  Image* look = AddImage(swatch->gameObject(), content, layout::kPanelSprite, SkinColor(index));
  if (picture) {
    look->sprite = picture;
    look->color = {1, 1, 1, 1};
    look->preserveAspect = true;
  }
  look->raycastTarget = false;
  item->stateImage = look;
  AddText(UiChild(engine, "Name", &rect->gameObject(), {0.5f, 0.86f}, {0, 0}, {260, 70})->gameObject(), SkinName(index),
          kLabelFontSize);
  Image* marker = Decal(engine, content, "Equipped", &rect->gameObject(), {0.88f, 0.88f}, {0, 0}, {90, 90},
                        "Icon.StarFull");
  item->selectStateImage = marker->gameObject();
  marker->gameObject().SetActive(false);
  RectTransform* priceHolder = UiChild(engine, "Price", &rect->gameObject(), {0.5f, 0.14f}, {0, 0}, {260, 90});
  AddImage(priceHolder->gameObject(), content, layout::kPanelSprite, {1, 1, 1, 0.85f})->raycastTarget = false;
  Decal(engine, content, "Coin", &priceHolder->gameObject(), {0.22f, 0.5f}, {0, 0}, {66, 66}, "Icon.Coin");
  item->priceText = AddText(UiChild(engine, "Amount", &priceHolder->gameObject(), {0.62f, 0.5f}, {0, 0}, {160, 80})
                                ->gameObject(),
                            std::to_string(item->price), kLabelFontSize);
  item->priceHolder = priceHolder->gameObject();
  if (index == 0) priceHolder->gameObject().SetActive(false);  // the free look has no price
  button->AddListener(Call(*item, &ShopItemUI::OnButtonPresses));
  return item;
}

}  // namespace

void BuildShop(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
               const std::shared_ptr<const GameData>& data) {
  (void)data;
  GameObject* root = Child(engine, "Shop", &canvas);
  root->AddComponent<RectTransform>()->Stretch();
  auto* shop = root->AddComponent<ShopManager>();
  shop->priceToUnclockItem = kRandomUnlockPrice;

  // The panel covers the screen, so presses never reach the HUD underneath.
  RectTransform* panel = UiChild(engine, "ShopPanel", root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  panel->Stretch();
  panel->gameObject().AddComponent<Image>()->color = kBackdrop;
  panel->gameObject().AddComponent<LayoutOverlay>();
  shop->shopPannelRect = panel;
  shop->shopPanneCanvasGroup = panel->gameObject().AddComponent<CanvasGroup>();
  GameObject* panelObject = &panel->gameObject();

  RectTransform* card = UiChild(engine, "ShopCard", panelObject, kCardAnchor, {0, 0}, kCardSize);
  AddImage(card->gameObject(), content, layout::kPanelSprite, layout::kCard);
  card->gameObject().AddComponent<LayoutPanel>();
  GameObject* cardObject = &card->gameObject();
  AddText(UiChild(engine, "Title", cardObject, {0.5f, kTitleRowY}, {0, 0}, {600, 130})->gameObject(), "Shop",
          kTitleFontSize, layout::kAccentDark);

  RectTransform* closeButton = UiChild(engine, "ShopCloseButton", cardObject, {0.86f, kTitleRowY}, {0, 0}, kCloseSize);
  // Back to the start screen the shop was opened from.
  AddImage(closeButton->gameObject(), content, "Icon.Back");
  closeButton->gameObject().AddComponent<Button>()->AddListener(Call(*shop, &ShopManager::OnCloseStoreButtonPressed));

  // The balance inside the panel, above the card (the HUD's counter lies under the backdrop).
  RectTransform* coins = UiChild(engine, "ShopCoins", panelObject, {0.85f, 0.95f}, {0, 0}, {260, 90});
  Text* coinsLabel = AddText(coins->gameObject(), "0", 64, {1, 1, 1, 1});
  coinsLabel->alignment = Text::Alignment::left;
  Decal(engine, content, "CoinIcon", &coins->gameObject(), {0, 0.5f}, {-40, 0}, {90, 90}, "Icon.Coin");
  ui.coinsText.push_back(coinsLabel);
  shop->shopPanelCoins = coins->gameObject();
  auto* shake = coins->gameObject().AddComponent<TweenAnimation>();
  shake->animations.push_back(CoinShake());
  shop->coinsShake = shake;

  // The random unlock, shared by the tabs: each one sets whether it can be pressed.
  RectTransform* unlock =
      UiChild(engine, "UnlockRandomButton", cardObject, {0.5f, kUnlockAnchorY}, {0, 0}, kUnlockButtonSize);
  AddImage(unlock->gameObject(), content, layout::kButtonSprite);
  AddText(UiChild(engine, "Label", &unlock->gameObject(), {0.38f, 0.5f}, {0, 4}, {300, 110})->gameObject(), "Random",
          layout::kSmallButtonFontSize, {1, 1, 1, 1});
  Decal(engine, content, "Coin", &unlock->gameObject(), {0.72f, 0.5f}, {0, 0}, {66, 66}, "Icon.Coin");
  shop->unlockRandomPriceText =
      AddText(UiChild(engine, "Price", &unlock->gameObject(), {0.87f, 0.5f}, {0, 4}, {120, 100})->gameObject(),
              std::to_string(kRandomUnlockPrice), kLabelFontSize, {1, 1, 1, 1});
  auto* unlockButton = unlock->gameObject().AddComponent<Button>();
  unlockButton->AddListener(Call(*shop, &ShopManager::OnUnlockRandomButtonPressed));

  // The tabs: a toggle per tool type and its content, only one shown at a time.
  ItemPictures& pictures = ItemPicturesOf(engine);
  auto tabs = std::make_shared<std::vector<Ref<TabButton>>>();
  auto tabImages = std::make_shared<std::vector<Ref<Image>>>();
  for (size_t t = 0; t < kTabs.size(); ++t) {
    const TabLook& look = kTabs[t];
    const int type = static_cast<int>(look.type);
    const float x = (static_cast<float>(t) - (kTabs.size() - 1) / 2.0f) * kTabSpacing;
    RectTransform* tabRect =
        UiChild(engine, ("ShopTab" + std::to_string(type)).c_str(), cardObject, {0.5f, kTabsAnchorY}, {x, 0}, kTabSize);
    Image* tabImage = AddImage(tabRect->gameObject(), content, layout::kButtonSprite, t == 0 ? layout::kAccent : kTabIdle);
    AddText(UiChild(engine, "Label", &tabRect->gameObject(), {0.5f, 0.5f}, {0, 4}, kTabSize * 0.9f)->gameObject(),
            look.caption, kLabelFontSize, {1, 1, 1, 1});
    auto* tabButton = tabRect->gameObject().AddComponent<TabButton>();
    tabButton->storeItemType = look.type;

    RectTransform* contentRect = UiChild(engine, ("ShopTabContent" + std::to_string(type)).c_str(), cardObject,
                                         {0.5f, 0.45f}, {0, 0}, {kCardSize.x, 1050});
    auto* tab = contentRect->gameObject().AddComponent<ItemsTabManager>();
    tab->itemSaveId = look.saveId;
    tab->itemType = look.type;
    tab->unlockRandomButton = unlockButton;
    tabButton->contentHolder = contentRect->gameObject();

    RectTransform* bar = UiChild(engine, "OwnedBar", &contentRect->gameObject(), {0.5f, 0.97f}, {-90, 0}, {600, 44});
    AddImage(bar->gameObject(), content, layout::kPanelSprite, layout::kCardEdge)->raycastTarget = false;
    RectTransform* fill = UiChild(engine, "OwnedFill", &bar->gameObject(), {0.5f, 0.5f}, {0, 0}, {600, 44});
    Image* fillImage = AddImage(fill->gameObject(), content, layout::kPanelSprite, layout::kAccent);
    fillImage->filled = true;
    fillImage->fillAmount = 0;
    fillImage->raycastTarget = false;
    tab->progressFillImage = fillImage;
    tab->unlockedCountText =
        AddText(UiChild(engine, "OwnedCount", &contentRect->gameObject(), {0.5f, 0.97f}, {300, 0}, {160, 70})
                    ->gameObject(),
                "1/1", kLabelFontSize);

    const std::vector<PrefabRef>& skins = SkinsOf(content, look.type);
    const int count = static_cast<int>(skins.size());
    for (int i = 0; i < count; ++i) {
      const int column = i % 2, row = i / 2;
      const Vector2 position{(static_cast<float>(column) - 0.5f) * kItemSpacing.x,
                             (0.5f - static_cast<float>(row)) * kItemSpacing.y};
      ItemPictureRequest request{"Skin." + std::string(look.saveId) + "." + std::to_string(i),
                                 {{skins[static_cast<size_t>(i)]}}, look.picturePose};
      if (look.pictureLeavesOut) request.leaveOut.emplace_back(look.pictureLeavesOut);
      tab->items.push_back(BuildItem(engine, content, contentRect->gameObject(), *tab, type, i, position,
                                     pictures.Picture(request)));
    }

    switch (look.type) {
      case StoreItemType::uvScanner:
        shop->uvTools = tab;
        shop->charcterTap = tabButton;
        break;
      case StoreItemType::resintool:
        shop->resignTools = tab;
        shop->weoponTap = tabButton;
        break;
      case StoreItemType::tong:
        shop->tongTools = tab;
        break;
    }
    // Tab number 0 (shopManager's first active tab) shows first.
    contentRect->gameObject().SetActive(type == 0);
    tabs->push_back(tabButton);
    tabImages->push_back(tabImage);
  }
  // A toggle group: pressing the shown tab changes nothing; another one switches the shown
  // one off first, then itself on.
  for (size_t t = 0; t < tabs->size(); ++t) {
    Ref<TabButton> pressed = (*tabs)[t];
    pressed->gameObject().AddComponent<Button>()->AddListener([tabs, tabImages, pressed] {
      if (!pressed || (pressed->contentHolder && pressed->contentHolder->activeSelf())) return;
      for (size_t other = 0; other < tabs->size(); ++other) {
        TabButton* tab = (*tabs)[other].get();
        if (!tab || tab == pressed.get()) continue;
        if (tab->contentHolder && tab->contentHolder->activeSelf()) tab->OnTapPressed(false);
        if (Image* image = (*tabImages)[other].get()) image->color = kTabIdle;
      }
      pressed->OnTapPressed(true);
      for (size_t i = 0; i < tabs->size(); ++i)
        if ((*tabs)[i] == pressed)
          if (Image* image = (*tabImages)[i].get()) image->color = layout::kAccent;
    });
  }
  panelObject->SetActive(false);

  // The start screen's shop button opens the panel.
  if (GameObject* shopButton = engine.FindIncludingInactive("ShopButton"))
    if (auto* button = shopButton->GetComponent<Button>())
      button->AddListener(Call(*shop, &ShopManager::OnOpenStoreButtonPressed));
}

}  // namespace lb
