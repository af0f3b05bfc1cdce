#include "scenes/daily_rewards_scene.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/level_data.h"
#include "effects/ui_animations.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/scene_helpers.h"
#include "screens/daily_rewards.h"
#include "screens/ui_manager.h"

namespace lb {

namespace {

using namespace scene;

// Seven rewards; the eighth value closes the ladder (its day is never claimed, the ladder
// wraps to day 1 when it is reached). Day 7 is the big present behind the special holder.
const std::vector<int> kDayValues = {50, 75, 100, 150, 200, 250, 500, 500};
const std::vector<int> kSpecialDays = {7};

constexpr Color kBackdrop = layout::kDialogBackdrop;
constexpr Color kGlow = {1.0f, 0.85f, 0.3f, 0.55f};
constexpr Color kCollectedTint = {0.55f, 0.85f, 0.55f, 1};
// Tall enough for three rows of tiles with the countdown and the claim button under them,
// so neither lies over the seventh day.
const Vector2 kWindowSize{960, 1400};
constexpr float kFirstRowY = 330;      // the top row's centre above the window's middle
constexpr float kTimerAboveBottom = 195;
constexpr float kClaimAboveBottom = 90;
const Vector2 kTileSize{250, 280};
constexpr float kTileSpacingX = 290;
constexpr float kTileSpacingY = 320;
const Vector2 kClaimButtonSize{420, 140};
const Vector2 kCloseButtonSize{110, 110};
constexpr float kTitleFontSize = 96;
constexpr float kDayFontSize = 44;
constexpr float kAmountFontSize = 56;
constexpr float kTimerFontSize = 64;

template <class T>
std::function<void()> Call(T& target, void (T::*operation)()) {
  Ref<T> ref(target);
  return [ref, operation] {
    if (T* t = ref.get()) (t->*operation)();
  };
}

// Where tile n (from 0) sits in the window: three rows of three, the last row centred.
Vector2 TilePosition(int index, int count) {
  const int row = index / 3;
  const int inRow = std::min(3, count - row * 3);
  const int column = index % 3;
  return {(column - (inRow - 1) / 2.0f) * kTileSpacingX, kFirstRowY - row * kTileSpacingY};
}

DailyReward_Day* BuildTile(Engine& engine, const GameContent& content, GameObject& window, int dayNumber, int count,
                           int value) {
  const std::string name = "DailyRewardDay" + std::to_string(dayNumber);
  RectTransform* rect = UiChild(engine, name.c_str(), &window, {0.5f, 0.5f}, TilePosition(dayNumber - 1, count), kTileSize);
  auto* tile = rect->gameObject().AddComponent<DailyReward_Day>();
  rect->gameObject().AddComponent<LayoutPanel>();

  RectTransform* shine = UiChild(engine, "Shine", &rect->gameObject(), {0.5f, 0.5f}, {0, 0}, kTileSize * 1.15f);
  Image* glow = AddImage(shine->gameObject(), content, layout::kPanelSprite, kGlow);
  glow->raycastTarget = false;
  shine->gameObject().SetActive(false);
  tile->shineImage = shine->gameObject();

  RectTransform* front = UiChild(engine, "UnCollected", &rect->gameObject(), {0.5f, 0.5f}, {0, 0}, kTileSize);
  Image* card = AddImage(front->gameObject(), content, layout::kPanelSprite, layout::kCardEdge);
  card->raycastTarget = false;
  tile->UnCollectedImage = card;
  AddText(UiChild(engine, "DayLabel", &front->gameObject(), {0.5f, 0.84f}, {0, 0}, {230, 60})->gameObject(),
          "Day " + std::to_string(dayNumber), kDayFontSize);
  Decal(engine, content, "Coin", &front->gameObject(), {0.5f, 0.5f}, {0, 0}, {100, 100}, "Icon.Coin");
  RectTransform* amount = UiChild(engine, "Amount", &front->gameObject(), {0.5f, 0.17f}, {0, 0}, {230, 70});
  tile->prizetext = AddText(amount->gameObject(), "", kAmountFontSize);
  tile->SetRewardCountValue(value);

  RectTransform* collected = UiChild(engine, "Collected", &rect->gameObject(), {0.5f, 0.5f}, {0, 0}, kTileSize);
  Image* done = AddImage(collected->gameObject(), content, layout::kPanelSprite, kCollectedTint);
  done->raycastTarget = false;
  Decal(engine, content, "Check", &collected->gameObject(), {0.5f, 0.55f}, {0, 0}, {130, 130}, "Icon.StarFull");
  AddText(UiChild(engine, "DayLabel", &collected->gameObject(), {0.5f, 0.15f}, {0, 0}, {230, 60})->gameObject(),
          "Day " + std::to_string(dayNumber), kDayFontSize);
  collected->gameObject().SetActive(false);
  tile->collectedState = collected->gameObject();
  return tile;
}

}  // namespace

void BuildDailyRewards(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
                       const std::shared_ptr<const GameData>& data) {
  // The manager waits inactive until every field is set: it asks the server when it wakes.
  GameObject* managerObject = Child(engine, "DailyRewards", &canvas);
  managerObject->SetActive(false);
  auto* rewards = managerObject->AddComponent<DailyRewardsManagerScript>();
  rewards->url = (data ? data->settings.timeEndpoint : std::string()) + std::string(DailyRewardsManagerScript::kTimePath);
  rewards->daysValues = kDayValues;
  rewards->daysSpecialReward = kSpecialDays;

  // The button on the start screen shakes and wears a badge while a reward waits.
  if (GameObject* open = engine.FindIncludingInactive("DailyRewardButton")) {
    rewards->dialyrewardButton = open->GetComponent<Button>();
    auto* shaker = open->AddComponent<UIShaker>();
    shaker->duration = 0.6f;
    shaker->delay = 1.2f;
    shaker->fromAngle = -12;
    shaker->toAngle = 12;
    rewards->presentAnim = shaker;
    RectTransform* badge = UiChild(engine, "DailyRewardNotify", open, {0.85f, 0.85f}, {0, 0}, {70, 70});
    Image* badgeImage = AddImage(badge->gameObject(), content, "Icon.New");
    badgeImage->raycastTarget = false;
    badge->gameObject().SetActive(false);
    rewards->notifyImage = badge->gameObject();
  }

  // The panel lies over the start screen that opens it, so it goes inside that screen.
  GameObject* parent = ui.startGameHolder ? ui.startGameHolder.get() : &canvas;
  GameObject* panel = Child(engine, "DailyRewardPanel", parent);
  panel->AddComponent<RectTransform>()->Stretch();
  panel->AddComponent<Image>()->color = kBackdrop;  // a plain shade that takes the taps meant for what lies below
  panel->AddComponent<LayoutOverlay>();
  rewards->rewardPanelHolder = panel;

  RectTransform* window = UiChild(engine, "DailyRewardWindow", panel, {0.5f, 0.5f}, {0, 0}, kWindowSize);
  AddImage(window->gameObject(), content, layout::kPanelSprite);
  window->gameObject().AddComponent<LayoutPanel>();
  rewards->windowsCG = window->gameObject().AddComponent<CanvasGroup>();
  // Closing leaves the window faded out; every opening fades it back in.
  auto* fadeIn = panel->AddComponent<CanvasGroubAlphaAnim>();
  fadeIn->canvasGroup = rewards->windowsCG;
  fadeIn->timeAll = 0.25f;
  AddText(UiChild(engine, "Title", &window->gameObject(), {0.45f, 0.89f}, {0, 0}, {700, 120})->gameObject(),
          "Daily rewards", kTitleFontSize, layout::kAccentDark);

  const int tileCount = static_cast<int>(kDayValues.size()) - 1;
  for (int n = 1; n <= tileCount; ++n)
    rewards->days.push_back(BuildTile(engine, content, window->gameObject(), n, tileCount, kDayValues[n - 1]));

  RectTransform* timer =
      UiChild(engine, "DailyRewardTimer", &window->gameObject(), {0.5f, 0}, {0, kTimerAboveBottom}, {600, 70});
  rewards->timerText = AddText(timer->gameObject(), "", kTimerFontSize);

  RectTransform* claim = UiChild(engine, "ClaimRewardButton", &window->gameObject(), {0.5f, 0},
                                 {0, kClaimAboveBottom}, kClaimButtonSize);
  AddImage(claim->gameObject(), content, layout::kButtonSprite);
  claim->gameObject().AddComponent<Button>()->AddListener(Call(*rewards, &DailyRewardsManagerScript::ClaimRewardButton));
  RectTransform* claimLabel = UiChild(engine, "Label", &claim->gameObject(), {0.5f, 0.5f}, {0, 6}, kClaimButtonSize * 0.9f);
  rewards->claimButtonText = AddText(claimLabel->gameObject(), "Collect", layout::kSmallButtonFontSize, {1, 1, 1, 1});
  claim->gameObject().SetActive(false);  // shown once the server says a reward is due
  rewards->claimButton = claim->gameObject();

  RectTransform* close = UiChild(engine, "DailyRewardCloseButton", &window->gameObject(), {0.86f, 0.89f}, {0, 0},
                                 kCloseButtonSize);
  AddImage(close->gameObject(), content, "Icon.Close");
  close->gameObject().AddComponent<Button>()->AddListener(
      Call(*rewards, &DailyRewardsManagerScript::OnCloseButtonPressed));

  // The big present of a special day: pressing it pays the day.
  RectTransform* special = UiChild(engine, "DailyRewardSpecialHolder", &window->gameObject(), {0.5f, 0.5f}, {0, 0},
                                   {520, 520});
  AddImage(special->gameObject(), content, "Icon.Gift");
  special->gameObject().AddComponent<Button>()->AddListener(
      Call(*rewards, &DailyRewardsManagerScript::OnSpecialHolderPressed));
  special->gameObject().SetActive(false);
  rewards->specialHolder = special->gameObject();

  GameObject* particles = Child(engine, "DailyRewardParticles", &window->gameObject());
  auto* burst = particles->AddComponent<ParticleSystem>();
  burst->burstCount = 24;
  burst->lifetime = 0.8f;
  burst->startColor = layout::kCoinGold;
  burst->playOnAwake = true;
  particles->SetActive(false);
  rewards->collectParticles = particles;

  panel->SetActive(false);  // hidden until the start screen's button opens it
  managerObject->SetActive(true);
}

}  // namespace lb
