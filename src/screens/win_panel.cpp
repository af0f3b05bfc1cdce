#include "screens/win_panel.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/game_manager.h"
#include "core/level_data.h"
#include "core/level_manager.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/math.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"
#include "screens/end_screen.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/necklace_holder.h"

namespace lb {

namespace {

constexpr int kSecondStarAt = 26;
constexpr int kThirdStarAt = 66;

std::string Percent(float value) { return std::to_string(static_cast<int>(value)) + "%"; }

SelectingNeacklesHolder* NecklaceHolder() {
  LevelManager* level = LevelManager::instance.get();
  return level ? level->selectingNeacklesHolder.get() : nullptr;
}

}  // namespace

void WinPanel::Awake() {
  if (!instance) instance = this;
}

void WinPanel::PlaySound(const char* name) {
  if (AudioManagerMain* audio = AudioManagerMain::instance.get()) audio->Play(name);
}

void WinPanel::SetProgreesVale(float value) {
  earnedValue = static_cast<int>(value);  // toward zero: 25.9 pays 25
  if (earnedCoinsText) earnedCoinsText->text = std::to_string(earnedValue);
  if (doubleEarnText) doubleEarnText->text = std::to_string(2 * earnedValue);
  // The stars light as the counting percentage passes them (see AnimProgressValue), so a
  // player never sees three stars over "12%".
  StartRoutine(AnimProgressValue(value));
  if (LevelManager* level = LevelManager::instance.get()) ShowBreakdown(level->lastBreakdown, value);
  else ShowBreakdown({}, value);
}

std::string WinPanel::BreakdownLineText(const RatingLine& line, const ColourNames* names) {
  switch (line.kind) {
    case RatingLine::Kind::style: return "Style";
    case RatingLine::Kind::frame: return line.met ? "Frame right" : "Frame wrong";
    case RatingLine::Kind::colour: {
      const ColourName* named = names ? names->Find(line.colour) : nullptr;
      const std::string name = named ? named->name : HueName(line.colour);
      return name + (line.met ? " found" : " missing");
    }
    case RatingLine::Kind::noColours: return "No colour wanted";
    case RatingLine::Kind::decorations:
      return "Decorations " + std::to_string(line.found) + " of " + std::to_string(line.wanted);
    case RatingLine::Kind::glitter: return line.met ? "Glitter right" : "Glitter wrong";
  }
  return "";
}

void WinPanel::ShowBreakdown(const RatingBreakdown& breakdown, float value) {
  struct Shown {
    std::string text;
    int percent = 0;
    std::optional<Color32> swatch;
  };
  std::vector<Shown> shown;
  // The lines must be of the rating on show: their shares add up to its percentage.
  if (!breakdown.lines.empty() && std::fabs(breakdown.rating * 100 - value) < 0.5f) {
    const std::vector<int> percents = WholePercents(breakdown, earnedValue);
    const size_t colourLines = static_cast<size_t>(std::count_if(
        breakdown.lines.begin(), breakdown.lines.end(),
        [](const RatingLine& line) { return line.kind == RatingLine::Kind::colour; }));
    const bool fold = breakdown.lines.size() > breakdownRows.size() && colourLines > 1;
    int foldedFound = 0, foldedPercent = 0;
    std::optional<size_t> foldedAt;
    for (size_t i = 0; i < breakdown.lines.size(); ++i) {
      const RatingLine& line = breakdown.lines[i];
      if (fold && line.kind == RatingLine::Kind::colour) {
        if (!foldedAt) {
          foldedAt = shown.size();
          shown.push_back({});
        }
        foldedFound += line.met ? 1 : 0;
        foldedPercent += percents[i];
        continue;
      }
      Shown entry{BreakdownLineText(line, colourNames.get()), percents[i]};
      if (line.kind == RatingLine::Kind::colour) entry.swatch = line.colour;
      shown.push_back(std::move(entry));
    }
    if (foldedAt)
      shown[*foldedAt] = {"Colours " + std::to_string(foldedFound) + " of " + std::to_string(colourLines),
                          foldedPercent};
  }
  for (size_t i = 0; i < breakdownRows.size(); ++i) {
    const BreakdownRow& row = breakdownRows[i];
    if (!row.row) continue;
    row.row->SetActive(i < shown.size());
    if (i >= shown.size()) continue;
    if (row.label) row.label->text = shown[i].text;
    if (row.share) row.share->text = "+" + std::to_string(shown[i].percent) + "%";
    if (row.swatch) {
      row.swatch->gameObject().SetActive(shown[i].swatch.has_value());
      if (shown[i].swatch) {
        Color colour = ToColor(*shown[i].swatch);
        colour.a = 1;
        row.swatch->color = colour;
      }
    }
  }
}

void WinPanel::LightStarsUpTo(int shownPercent) {
  // Unearned stars keep the sprite the scene gave them.
  const int reached = std::min(shownPercent, earnedValue);
  starsImages[0]->sprite = completeStarSprite;
  if (reached >= kSecondStarAt) starsImages[1]->sprite = completeStarSprite;
  if (reached >= kThirdStarAt) starsImages[2]->sprite = completeStarSprite;
}

Routine WinPanel::AnimProgressValue(float value) {
  co_await NextFrame();
  float elapsed = 0;
  while (elapsed < kProgressSeconds) {
    elapsed += engine().time().deltaTime;
    const float k = std::clamp(elapsed / kProgressSeconds, 0.0f, 1.0f);
    if (progressText) progressText->text = Percent(k * value);
    if (progresssSlider) progresssSlider->fillAmount = k * value / 100;
    LightStarsUpTo(static_cast<int>(k * value));
    co_await NextFrame();
  }
  if (progressText) progressText->text = Percent(value);
  if (progresssSlider) progresssSlider->fillAmount = value / 100;
  LightStarsUpTo(earnedValue);
}

bool WinPanel::TakeReward() {
  if (rewardTaken) return false;
  rewardTaken = true;
  SwitchOffButtons(buttonsHolders.get());
  if (photoButtonHolder) photoButtonHolder->SetActive(true);
  return true;
}

void WinPanel::SwitchOffButtons(GameObject* holder) {
  if (!holder) return;
  // Visited in place (the search never finds): the move on switches them off mid-panel.
  holder->FindComponentInChildren<Button>(
      [](Button& button) {
        button.interactable = false;
        return false;
      },
      true);
}

void WinPanel::OnNextLevelButtonPressed() {
  if (!TakeReward()) return;
  rewardButtonsPutAway = true;
  if (buttonsHolders) buttonsHolders->SetActive(false);
  if (collectCoins) collectCoins->SetActive(true);
  PlaySound("coin");
  StartRoutine(LoadNextLevelWait());
}

Routine WinPanel::LoadNextLevelWait() {
  if (GameManager* game = GameManager::instance.get(); game) {
    if (UIManager::instance) {
      const int current = game->currentCoinAmount;
      UIManager::instance->AnimateCoinBar(current, SaturatingAdd(current, earnedValue), kCoinCountSeconds);
    }
    // Read at the press, in the frame that starts the payout: the game manager holds the
    // day of the level just finished until the reload, and the paying frame then builds
    // nothing.
    if (lockedItemsData) lockedItemsData->GetSpriteForLevel(game->currentDay, unlockedSprites);
  }
  co_await Seconds(kPayoutDelay);
  GameManager* game = GameManager::instance.get();
  if (game) game->CollectLevelReward(earnedValue);
  if (game && game->isLastClientOfDay && !unlockedSprites.empty()) {
    ShowUnlockItem();
    if (prizePanel) prizePanel->SetActive(true);
    PlaySound("shine");
  } else {
    ShowAdAndLoad();
  }
}

void WinPanel::OnUnlockItemButton() {
  // Only the prize panel on show moves through the prizes, and only until the fade begins.
  if (movingOn || !prizePanel || !prizePanel->activeInHierarchy() || unlockedSprites.empty()) return;
  ++currentUnlockCount;
  if (currentUnlockCount >= static_cast<int>(unlockedSprites.size())) {
    ShowAdAndLoad();
    return;
  }
  ShowUnlockItem();
  PlaySound("shine");
}

void WinPanel::ShowUnlockItem() {
  if (unlockItem) engine().Destroy(unlockItem.get());
  GameObject* item = engine().Instantiate(prizePrefab, prizesContent.get());
  unlockItem = item;
  const SpriteRef& prize = unlockedSprites[static_cast<size_t>(currentUnlockCount)];
  item->transform().GetChild(0)->gameObject().GetComponent<Image>()->sprite = prize;
  item->SetActive(true);
  // What the player was shown, for a bot's report.
  engine().log().Debug("Prize shown: " + (prize ? prize->name : std::string("(none)")));
}

void WinPanel::OnDoubleCoinsButtonPressed() {
  if (!TakeReward()) return;
  PlaySound("coin");
  if (ScreenShareEndPanel* endScreen = ScreenShareEndPanel::ins.get()) endScreen->OnNextLevelButtonPressed();
  StartRoutine(LoadNextLevelWait1());
}

Routine WinPanel::LoadNextLevelWait1() {
  co_await Seconds(kPayoutDelay);
  if (GameManager* game = GameManager::instance.get()) game->CollectLevelReward(2 * earnedValue);
  ShowAdAndLoad();
}

void WinPanel::ShowAdAndLoad() {
  if (movingOn) return;
  if (EndScreenOpen()) {
    loadAfterEndScreen = true;
    return;
  }
  movingOn = true;
  SwitchOffButtons(prizePanel.get());
  if (UIManager* ui = UIManager::instance.get()) ui->LoadNextLevel();
}

bool WinPanel::EndScreenOpen() {
  const ScreenShareEndPanel* endScreen = ScreenShareEndPanel::OfScene();
  return endScreen && endScreen->IsOpen();
}

void WinPanel::OnPhotoButtonPressed() {
  if (!rewardTaken || movingOn) return;
  if (ScreenShareEndPanel* endScreen = ScreenShareEndPanel::OfScene()) endScreen->OpenForFinishedPiece();
}

void WinPanel::OnEndScreenClosed() {
  if (!loadAfterEndScreen) return;
  loadAfterEndScreen = false;
  ShowAdAndLoad();
}

void WinPanel::OnShareScreen() {
  // One share at a time: a second press before the first is handed over would hide and
  // restore the panel under it.
  if (engine().routines().IsRunning(sharing)) return;
  sharing = StartRoutine(TakeScreenshotAndShare());
}

Routine WinPanel::TakeScreenshotAndShare() {
  for (const Ref<GameObject>& item : shareHideItems)
    if (item) item->SetActive(false);
  if (shareItemHolder) shareItemHolder->SetLocalScale(Vector3(kShareScale));
  if (SelectingNeacklesHolder* holder = NecklaceHolder()) holder->DisableRotation();

  // The frame after next is the first drawn without the hidden items; read it once drawn.
  co_await NextFrame();
  co_await EndOfFrame();

  Engine& host = engine();
  if (std::optional<CaptureRequest> request = SharedCaptureRequest(host, kShareFileName)) {
    // The frame comes back, and is encoded and written, off the main thread; the panel
    // stays as the picture shows it until then.
    PendingCapture capture = ScreenCapture::Request(host, *request);
    co_await WaitForCapture(capture, host.time());
    if (ShareSheet* open = SharedCaptureWritten(host, capture) ? ShareSheet::Of(host) : nullptr) {
      Ref<WinPanel> self(*this);
      open->Share({request->file, kShareSubject, kShareText + shareLink},
                  [self](ShareResult result, const std::string& target) {
                    if (self)
                      self->engine().log().Debug(std::string("Share result: ") + ShareResultName(result) +
                                                 ", selected app: " + target);
                  });
    }
  }

  // Back to the panel as it was, without waiting for the sheet; the reward buttons that the
  // normal reward put away stay away.
  for (const Ref<GameObject>& item : shareHideItems)
    if (item && !(rewardButtonsPutAway && item == buttonsHolders) && !(!rewardTaken && item == photoButtonHolder))
      item->SetActive(true);
  if (shareItemHolder) shareItemHolder->SetLocalScale(Vector3(1.0f));
  if (SelectingNeacklesHolder* holder = NecklaceHolder()) holder->EnableRotation();
}

}  // namespace lb
