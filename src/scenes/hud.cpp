#include "scenes/hud.h"

#include <algorithm>

#include "customer/swipe_hint.h"
#include "effects/ui_animations.h"
#include "scenes/anti_alias_row.h"
#include "scenes/scene_helpers.h"
#include "screens/end_screen.h"
#include "screens/settings.h"
#include "screens/ui_manager.h"

namespace lb {

namespace {

using namespace scene;

// Both settings gears stand in the top left corner.
const Vector2 kGearAnchor{0.08f, 0.83f};
const Vector2 kGearSize{130, 130};

// The hint caption, the step's instruction, between the match line and the pendant.
const Vector2 kCaptionAnchor{0.5f, 0.68f};
const Vector2 kCaptionSize{900, 100};
constexpr float kCaptionFontSize = 60;

// The lock and "new" badges inside an item's button (140 units square).
constexpr float kBadgeInset = 4;
const Vector2 kLockIconSize{48, 48};
const Vector2 kLockCaptionSize{132, 34};
constexpr float kLockCaptionFontSize = 28;
const Vector2 kNewTagSize{64, 32};

// The "off" look of a switch icon: greyed, with a slash across it.
SpriteRef OffVariant(const SpriteRef& on) {
  if (!on || !on->texture) return on;
  auto texture = std::make_shared<Texture>(*on->texture);
  const int w = texture->width, h = texture->height;
  for (Color32& p : texture->pixels) {
    const auto grey = static_cast<std::uint8_t>((p.r * 3 + p.g * 6 + p.b) / 10);
    p = {grey, grey, grey, static_cast<std::uint8_t>(p.a * 0.8f)};
  }
  const int thickness = std::max(2, w / 14);
  for (int x = 0; x < w; ++x) {
    const int y = h - 1 - x * h / w;
    for (int d = -thickness; d <= thickness; ++d)
      if (y + d >= 0 && y + d < h) texture->At(x, y + d) = Color32{226, 72, 96, 255};
  }
  ++texture->version;
  return std::make_shared<const Sprite>(Sprite{on->name + ".Off", texture});
}

Button* ButtonWithIcon(Engine& engine, const GameContent& content, const char* name, GameObject* parent,
                       Vector2 anchor, Vector2 position, Vector2 size, std::string_view icon) {
  RectTransform* rect = UiChild(engine, name, parent, anchor, position, size);
  AddImage(rect->gameObject(), content, icon);
  return rect->gameObject().AddComponent<Button>();
}

// The "Colour names" row at the foot of the settings panel: the panel grows downwards by
// one row and everything already on it keeps its place from the panel's top.
constexpr float kColourNamesRowHeight = 150;
constexpr float kColourNamesRowMiddle = 120;  // from the panel's foot, clear of its rim
const Vector2 kColourNamesButtonSize{560, 110};

void AddColourNamesRow(Engine& engine, const GameContent& content, RectTransform& panel, SettingsHolder& holder) {
  const float oldHeight = panel.sizeDelta.y;
  const float newHeight = oldHeight + kColourNamesRowHeight;
  for (int i = 0; i < panel.transform().childCount(); ++i) {
    auto* child = panel.transform().GetChild(i)->gameObject().GetComponent<RectTransform>();
    if (!child) continue;
    for (float* anchor : {&child->anchorMin.y, &child->anchorMax.y})
      *anchor = 1 - (1 - *anchor) * oldHeight / newHeight;
  }
  panel.sizeDelta.y = newHeight;
  panel.anchoredPosition.y -= kColourNamesRowHeight / 2;
  // The card's rim is a share of its height, so it grows with every row added below.
  const LayoutPanel* card = panel.gameObject().GetComponent<LayoutPanel>();
  const float rim = card ? card->rim * newHeight : 0;
  const float rowY = std::max(kColourNamesRowMiddle, rim + kColourNamesButtonSize.y / 2 + 12) / newHeight;
  RectTransform* row = UiChild(engine, "ColourNamesSwitch", &panel.gameObject(), {0.5f, rowY}, {0, 0},
                               kColourNamesButtonSize);
  AddImage(row->gameObject(), content, layout::kButtonSprite);
  row->gameObject().AddComponent<Button>()->AddListener(Call(&holder, &SettingsHolder::OnColourNamesButtonPressed));
  AddText(UiChild(engine, "Label", &row->gameObject(), {0.4f, 0.5f}, {0, 6}, {380, 90})->gameObject(), "Colour names",
          layout::kSmallButtonFontSize * 0.85f, {1, 1, 1, 1});
  holder.colourNamesStateText =
      AddText(UiChild(engine, "State", &row->gameObject(), {0.86f, 0.5f}, {0, 6}, {120, 90})->gameObject(), "Off",
              layout::kSmallButtonFontSize * 0.85f, {1, 1, 1, 1});
}

}  // namespace

void BuildHudPanels(Engine& engine, const GameContent& content, const BuildSettings& settings,
                    const StepInstructions& instructions, GameObject& canvas, UIManager& ui) {
  ui.privacyPolicyUrl = settings.privacyPolicyUrl;

  // Progress tracker: a count and a fill bar, shown by the pouring and curing steps, between
  // the step markers and the "Match the picture!" line.
  RectTransform* tracker = UiChild(engine, "ProgressTracker", &canvas, {0.5f, 0.81f}, {0, 0}, layout::kTrackerSize);
  AddImage(tracker->gameObject(), content, layout::kPanelSprite);
  tracker->gameObject().AddComponent<LayoutPanel>();
  RectTransform* fill = UiChild(engine, "TrackerFill", &tracker->gameObject(), {0.5f, 0.3f}, {0, 0},
                                {layout::kTrackerSize.x - 60, 36});
  Image* fillImage = AddImage(fill->gameObject(), content, layout::kPanelSprite, layout::kAccent);
  fillImage->filled = true;
  fillImage->fillAmount = 0;
  fillImage->raycastTarget = false;
  ui.counterFillImage = fillImage;
  RectTransform* remain = UiChild(engine, "TrackerCount", &tracker->gameObject(), {0.5f, 0.68f}, {0, 0}, {300, 70});
  ui.remainProgressText = AddText(remain->gameObject(), "0%", 52);
  tracker->gameObject().SetActive(false);

  // Settings: the panel with the three switches, opened by a gear on the start screen and
  // another in the level (see below). The scene puts the panel over the start screen.
  GameObject* settingsObject = Child(engine, "Settings", &canvas);
  settingsObject->AddComponent<RectTransform>()->Stretch();
  auto* holder = settingsObject->AddComponent<SettingsHolder>();
  ui.settingsHolder = holder;
  // The opened settings: a dim backdrop over the whole screen (a tap on it closes them, as
  // the gear under it would) and the panel on it. They fade in and out together.
  RectTransform* screen = UiChild(engine, "SettingsScreen", settingsObject, {0.5f, 0.5f}, {0, 0}, {0, 0});
  screen->Stretch();
  screen->gameObject().AddComponent<LayoutOverlay>();
  auto* group = screen->gameObject().AddComponent<CanvasGroup>();
  // Opening fades the screen in again after a close left it transparent.
  auto* fadeIn = screen->gameObject().AddComponent<CanvasGroubAlphaAnim>();
  fadeIn->canvasGroup = group;
  fadeIn->timeAll = 0.2f;
  RectTransform* backdrop = UiChild(engine, "SettingsBackdrop", &screen->gameObject(), {0.5f, 0.5f}, {0, 0}, {0, 0});
  backdrop->Stretch();
  backdrop->gameObject().AddComponent<Image>()->color = layout::kDialogBackdrop;
  backdrop->gameObject().AddComponent<Button>()->AddListener(Call(holder, &SettingsHolder::CloseSettings));
  RectTransform* panel =
      UiChild(engine, "SettingsPanel", &screen->gameObject(), {0.5f, 0.55f}, {0, 0}, layout::kSettingsPanelSize);
  AddImage(panel->gameObject(), content, layout::kPanelSprite);
  panel->gameObject().AddComponent<LayoutPanel>();
  panel->gameObject().AddComponent<LayoutOverlay>();  // over its own backdrop
  AddText(UiChild(engine, "Title", &panel->gameObject(), {0.5f, 0.86f}, {0, 0}, {700, 110})->gameObject(), "Settings",
          layout::kSmallButtonFontSize);
  holder->buttonsHolder = screen->gameObject();
  holder->cv = group;
  struct Switch {
    const char* name;
    const char* icon;
    void (SettingsHolder::*press)();
    Ref<Image> SettingsHolder::*image;
    SpriteRef SettingsHolder::*on;
    SpriteRef SettingsHolder::*off;
  };
  const Switch switches[] = {
      {"SoundSwitch", "Icon.Sound", &SettingsHolder::OnSFXSoundButtonPressed, &SettingsHolder::volumeStateImage,
       &SettingsHolder::volumeOnS, &SettingsHolder::volumeOffS},
      {"MusicSwitch", "Icon.Music", &SettingsHolder::OnMusicButtonPressed, &SettingsHolder::musicStateImage,
       &SettingsHolder::musicOnS, &SettingsHolder::musicOffS},
      {"VibrationSwitch", "Icon.Vibration", &SettingsHolder::OnVibrateButtonPressed,
       &SettingsHolder::vibrateStateImage, &SettingsHolder::vibrationOnS, &SettingsHolder::vibrationOffS},
  };
  float x = -layout::kSwitchSpacing;
  for (const Switch& s : switches) {
    Button* button = ButtonWithIcon(engine, content, s.name, &panel->gameObject(), {0.5f, 0.6f}, {x, 0},
                                    layout::kSwitchSize, s.icon);
    button->AddListener(Call(holder, s.press));
    holder->*s.image = button->gameObject().GetComponent<Image>();
    holder->*s.on = content.FindSprite(s.icon);
    holder->*s.off = OffVariant(holder->*s.on);
    x += layout::kSwitchSpacing;
  }
  LabelledButton(engine, content, "ReloadButton", &panel->gameObject(), {0.3f, 0.32f}, {0, 0}, {300, 120}, "Reload")
      ->AddListener(Call(holder, &SettingsHolder::OnReloadButtonPressed));
  Button* rate = LabelledButton(engine, content, "RateButton", &panel->gameObject(), {0.7f, 0.32f}, {0, 0},
                                 {300, 120}, "Rate us");
  auto* rateUs = rate->gameObject().AddComponent<Rateus_Button>();
  rateUs->androidUrl = settings.androidStoreUrl;
  rateUs->iosUrl = settings.iosStoreUrl;
  rate->AddListener(Call(rateUs, &Rateus_Button::OnButtonPressed));
  ButtonWithIcon(engine, content, "SettingsCloseButton", &panel->gameObject(), {0.85f, 0.85f}, {0, 0}, {100, 100},
                 "Icon.Close")
      ->AddListener(Call(holder, &SettingsHolder::CloseSettings));
  LabelledButton(engine, content, "PrivacyButton", &panel->gameObject(), {0.5f, 0.14f}, {0, 0}, {420, 90}, "Privacy")
      ->AddListener(Call(&ui, &UIManager::PrivacyPolicy));
  BuildAntiAliasRow(engine, content, *panel, *holder);
  AddColourNamesRow(engine, content, *panel, *holder);
  screen->gameObject().SetActive(false);

  // The back key's exit question: a canvas of its own over every other, whatever screen
  // or panel is up, and a shade over the whole screen that takes every press meant for
  // what lies under it while the question shows. The crafting steps read the finger
  // themselves and pour or paint even under the HUD, so the shade also holds the scene's
  // input: nothing in the workshop reacts to a finger while the question is up.
  GameObject* exitObject = MakeCanvas(engine, "ExitQuestion");
  exitObject->GetComponent<Canvas>()->sortingOrder = layout::kExitQuestionSortingOrder;
  auto* exit = exitObject->AddComponent<WaitExitPanel>();
  RectTransform* exitShade = UiChild(engine, "ExitPanel", exitObject, {0.5f, 0.5f}, {0, 0}, {0, 0});
  exitShade->Stretch();
  exitShade->gameObject().AddComponent<Image>()->color = layout::kExitQuestionShade;
  exitShade->gameObject().AddComponent<ModalBlocker>();
  exitShade->gameObject().AddComponent<LayoutOverlay>();
  RectTransform* exitPanel =
      UiChild(engine, "ExitDialog", &exitShade->gameObject(), {0.5f, 0.5f}, {0, 0}, layout::kExitPanelSize);
  AddImage(exitPanel->gameObject(), content, layout::kPanelSprite);
  exitPanel->gameObject().AddComponent<LayoutPanel>();
  AddText(UiChild(engine, "Question", &exitPanel->gameObject(), {0.5f, 0.7f}, {0, 0}, {760, 120})->gameObject(),
          "Leave the workshop?", layout::kSmallButtonFontSize);
  LabelledButton(engine, content, "ExitStayButton", &exitPanel->gameObject(), {0.28f, 0.28f}, {0, 0}, {300, 120}, "Stay")
      ->AddListener(Call(exit, &WaitExitPanel::OnStayButtonPressed));
  LabelledButton(engine, content, "ExitQuitButton", &exitPanel->gameObject(), {0.72f, 0.28f}, {0, 0}, {300, 120}, "Quit")
      ->AddListener(Call(exit, &WaitExitPanel::OnExitButtonPressed));
  exit->exitPanel = exitShade->gameObject();
  exitShade->gameObject().SetActive(false);

  // The start screen's buttons: the settings gear (drawn over the screen's shade, so it
  // takes presses there), the shop and the daily rewards, which bind theirs when they
  // build their panels.
  ButtonWithIcon(engine, content, "SettingsButton", ui.startGameHolder.get(), kGearAnchor, {0, 0}, kGearSize,
                 "Icon.Gear")
      ->AddListener(Call(holder, &SettingsHolder::OnSettingsButtonPressed));
  ButtonWithIcon(engine, content, "ShopButton", ui.startGameHolder.get(), {0.2f, 0.08f}, {0, 0}, {150, 150}, "Icon.Shop");
  ButtonWithIcon(engine, content, "DailyRewardButton", ui.startGameHolder.get(), {0.8f, 0.08f}, {0, 0}, {150, 150},
                 "Icon.Gift");

  // The reactions rise over the customer's head.
  UiChild(engine, "ReactionsArea", &canvas, {0.5f, 0.62f}, {0, 0}, {600, 300});

  // The hint hand: the hand itself is a child, so hiding it never stops the hand's sequence.
  RectTransform* hand = UiChild(engine, "HintHand", &canvas, {0.5f, 0.5f}, {0, 0}, layout::kHandSize);
  hand->gameObject().AddComponent<CanvasGroup>();
  hand->gameObject().AddComponent<LayoutOverlay>();
  auto* hint = hand->gameObject().AddComponent<SwipeHintImage>();
  RectTransform* handImage = UiChild(engine, "HandImage", &hand->gameObject(), {0.5f, 0.5f}, {0, 0}, layout::kHandSize);
  Image* handPicture = AddImage(handImage->gameObject(), content, layout::kHandSprite);
  handPicture->raycastTarget = false;
  hint->targetImgRect = handPicture;
  handImage->gameObject().SetActive(false);

  // The remaining HUD pieces: the in-level groups, the notice and bars, the fade, the
  // panels of later screens, and the badges the selection bars clone.
  RectTransform* inLevel = UiChild(engine, "InGameHUD", &canvas, {0.5f, 0.5f}, {0, 0}, {0, 0});
  inLevel->Stretch();
  inLevel->gameObject().SetActive(false);  // shown when play begins
  ui.inGameholder = inLevel->gameObject();
  // Inside the in-level group, hidden again when the win panel takes the screen: the step
  // markers and the match line have nothing to say once the level is done.
  RectTransform* levelGroup = UiChild(engine, "LevelHUD", &inLevel->gameObject(), {0.5f, 0.5f}, {0, 0}, {0, 0});
  levelGroup->Stretch();
  ui.inGameHolder = levelGroup->gameObject();
  // The step's instruction on the first levels, under the match line: the hand's caption.
  RectTransform* caption =
      UiChild(engine, "HintCaption", &levelGroup->gameObject(), kCaptionAnchor, {0, 0}, kCaptionSize);
  hint->hintText = AddText(caption->gameObject(), "", kCaptionFontSize, layout::kInk);
  hint->hintHolder = caption->gameObject();
  caption->gameObject().SetActive(false);
  auto* steps = levelGroup->gameObject().AddComponent<StepInstructionCaption>();
  static_assert(StepInstructionCaption::kSteps == StepInstructions::kSteps);
  for (size_t i = 0; i < steps->instructions.size(); ++i) steps->instructions[i] = instructions.byStep[i];
  // The level's own gear, where the start screen's stood, and the restart under it: both
  // belong to the level being played, so they show when play begins and go with the step
  // markers when the win panel comes.
  ButtonWithIcon(engine, content, "SettingsButton", &levelGroup->gameObject(), kGearAnchor, {0, 0}, kGearSize,
                 "Icon.Gear")
      ->AddListener(Call(holder, &SettingsHolder::OnSettingsButtonPressed));
  ButtonWithIcon(engine, content, "RestartButton", &levelGroup->gameObject(), {0.08f, 0.75f}, {0, 0}, {110, 110},
                 layout::kRestartSprite)
      ->AddListener(Call(&ui, &UIManager::OnRestartButtonPressed));
  if (GameObject* markers = engine.FindIncludingInactive("StepMarkers"))
    markers->transform().SetParent(&levelGroup->transform(), false);
  // The photo icon belongs to the level too: on the start screen it sat under the shop's bag.
  // It shows once the piece is finished, and opens the end screen over it.
  if (GameObject* photo = engine.FindIncludingInactive("TakePhotoButton")) {
    photo->transform().SetParent(&levelGroup->transform(), false);
    auto* cameraIcon = canvas.AddComponent<EndScreenCameraIcon>();  // on what is always active
    cameraIcon->iconObject = *photo;
    photo->AddComponent<Button>()->AddListener(Call(cameraIcon, &EndScreenCameraIcon::OnPressed));
    photo->SetActive(false);
  }
  RectTransform* match = UiChild(engine, "MatchText", &levelGroup->gameObject(), {0.5f, 0.74f}, {0, 0}, {900, 90});
  AddText(match->gameObject(), "Match the picture!", layout::kSmallButtonFontSize, layout::kAccentDark);
  ui.matchText = match->gameObject();
  RectTransform* slider = UiChild(engine, "LevelSlider", &levelGroup->gameObject(), {0.5f, 0.04f}, {0, 0}, {700, 30});
  Image* sliderImage = AddImage(slider->gameObject(), content, layout::kPanelSprite, layout::kAccent);
  sliderImage->filled = true;
  sliderImage->fillAmount = 0;
  sliderImage->raycastTarget = false;
  ui.sliderImage = sliderImage;
  RectTransform* noAd = UiChild(engine, "NoAdText", &canvas, {0.5f, 0.5f}, {0, 0}, {800, 120});
  AddText(noAd->gameObject(), "No video available right now", layout::kSmallButtonFontSize);
  noAd->gameObject().SetActive(false);
  ui.noAdText = noAd->transform();
  RectTransform* levels = UiChild(engine, "LevelSelection", &canvas, {0.5f, 0.5f}, {0, 0}, layout::kSettingsPanelSize);
  AddImage(levels->gameObject(), content, layout::kPanelSprite);
  levels->gameObject().SetActive(false);
  ui.levelSelectionHolder = levels->gameObject();
  RectTransform* fade = UiChild(engine, "FadeImage", &canvas, {0.5f, 0.5f}, {0, 0}, {0, 0});
  fade->Stretch();
  Image* fadeImage = fade->gameObject().AddComponent<Image>();
  fadeImage->color = {0, 0, 0, 0};
  fadeImage->raycastTarget = false;
  ui.fadeImage = fadeImage;
  // The badges sit inside a corner of the item's button, so its name stays readable: the
  // lock covers the whole button (the button places it on its pivot) with the padlock in
  // the top right and the day it opens along the bottom; "NEW" is a tag in the top left.
  ui.lockDayPrefab = MakePrefab("LockDayBadge", [picture = content.FindSprite("Icon.Lock")](GameObject& root) {
    root.AddComponent<RectTransform>()->Stretch();
    GameObject* icon = root.engine().CreateObject("Padlock", &root.transform());
    auto* iconRect = icon->AddComponent<RectTransform>();
    iconRect->anchorMin = iconRect->anchorMax = iconRect->pivot = {1, 1};
    iconRect->anchoredPosition = kBadgeInset * Vector2(-1, -1);
    iconRect->sizeDelta = kLockIconSize;
    Image* image = icon->AddComponent<Image>();
    image->sprite = picture;
    image->raycastTarget = false;
    image->preserveAspect = true;
    GameObject* caption = root.engine().CreateObject("Caption", &root.transform());
    auto* captionRect = caption->AddComponent<RectTransform>();
    captionRect->anchorMin = captionRect->anchorMax = captionRect->pivot = {0.5f, 0};
    captionRect->anchoredPosition = {0, kBadgeInset};
    captionRect->sizeDelta = kLockCaptionSize;
    Text* text = caption->AddComponent<Text>();
    text->fontSize = kLockCaptionFontSize;
    text->color = layout::kInk;
  });
  ui.newLabelPrefab = MakePrefab("NewLabel", [picture = content.FindSprite("Icon.New")](GameObject& root) {
    auto* rect = root.AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = rect->pivot = {0, 1};
    rect->anchoredPosition = kBadgeInset * Vector2(1, -1);
    rect->sizeDelta = kNewTagSize;
    Image* image = root.AddComponent<Image>();
    image->sprite = picture;
    image->raycastTarget = false;
    image->preserveAspect = true;
  });

  RectTransform* secondHand = UiChild(engine, "SecondHand", &canvas, {0.5f, 0.4f}, {0, 0}, layout::kHandSize);
  auto* second = secondHand->gameObject().AddComponent<SecondHintImage>();
  Image* secondPicture = AddImage(secondHand->gameObject(), content, layout::kHandSprite);
  secondPicture->raycastTarget = false;
  second->targetImgRect = secondPicture;
  secondHand->gameObject().SetActive(false);
  ui.secondHandHolder = secondHand->gameObject();
}

}  // namespace lb
