#include "screens/daily_rewards.h"

#include <date/date.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <sstream>

#include "core/game_manager.h"
#include "effects/ui_animations.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/http_client.h"
#include "platform/math.h"
#include "platform/transform.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"

namespace lb {

namespace {

constexpr int kOpenCloseVibrationMs = 40;
constexpr int kSpecialVibrationMs = 50;
constexpr int kClaimVibrationMs = 125;
constexpr float kFadeSeconds = 0.25f;
constexpr float kCoinBarSeconds = 2.0f;
constexpr float kCollectableScale = 1.1f;
constexpr long long kSecondsPerDay = 24 * 60 * 60;
constexpr size_t kLoggedReplyLength = 200;  // a server's reply is logged no longer than this

// A server's reply as one line of the log: its first characters only (never a character cut
// in half), line breaks and other control characters as spaces.
std::string ReplyForLog(std::string_view reply) {
  size_t length = std::min(reply.size(), kLoggedReplyLength);
  while (length > 0 && length < reply.size() && (static_cast<unsigned char>(reply[length]) & 0xC0) == 0x80) --length;
  std::string line(reply.substr(0, length));
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return line;
}

// Tried in order; the first that reads the whole text wins.
constexpr std::array kTimeFormats = {
    "%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%dT%H:%M", "%Y-%m-%d",
    "%m/%d/%Y %H:%M:%S", "%m/%d/%Y %H:%M",    "%m/%d/%Y",
};
// The twelve-hour forms, read without their AM/PM mark (the date library's own %p reading
// depends on the standard library's locale support, so the mark is read here).
// Their hour is read as 0 to 23 and must lie in 1 to 12.
constexpr std::array kTwelveHourFormats = {"%m/%d/%Y %H:%M:%S", "%m/%d/%Y %H:%M"};

using Parsed = date::sys_time<std::chrono::milliseconds>;

// The date library reads "%Y" from one digit up, so "24-05-01" would be the year 24 (and
// every claim 2,000 years ago). A server writes its year in full; a shortened one is no
// time it sent, so the year must be exactly four digits where the form puts it.
bool YearInFull(std::string_view text, std::string_view format) {
  size_t at = 0;
  if (format.starts_with("%m/%d/")) {
    for (int slash = 0; slash < 2; ++slash) {
      at = text.find('/', at);
      if (at == std::string_view::npos) return false;
      ++at;
    }
  }
  size_t digits = 0;
  while (at + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[at + digits]))) ++digits;
  return digits == 4;
}

template <size_t N>
std::optional<Parsed> ParseWhole(const std::string& text, const std::array<const char*, N>& formats) {
  for (const char* format : formats) {
    if (!YearInFull(text, format)) continue;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    Parsed parsed;
    in >> date::parse(format, parsed);
    if (in.fail()) continue;
    if (in.peek() != std::char_traits<char>::eof()) continue;  // a remainder: not this form
    return parsed;
  }
  return std::nullopt;
}

std::string_view Trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<ServerTime> ParseServerTime(std::string_view text) {
  text = Trim(text);
  // A 'Z' after a time of day says UTC, which is how every time is read anyway.
  if (text.size() > 1 && (text.back() == 'Z' || text.back() == 'z') && text.find(':') != std::string_view::npos)
    text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::optional<Parsed> parsed;
  const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  const bool marked = text.size() > 3 && text[text.size() - 3] == ' ' && upper(text.back()) == 'M' &&
                      (upper(text[text.size() - 2]) == 'A' || upper(text[text.size() - 2]) == 'P');
  if (marked) {
    const bool afternoon = upper(text[text.size() - 2]) == 'P';
    parsed = ParseWhole(std::string(Trim(text.substr(0, text.size() - 3))), kTwelveHourFormats);
    if (parsed) {
      const auto midnight = std::chrono::floor<date::days>(*parsed);
      auto timeOfDay = *parsed - midnight;
      if (timeOfDay < std::chrono::hours(1) || timeOfDay >= std::chrono::hours(13)) return std::nullopt;
      if (timeOfDay >= std::chrono::hours(12)) timeOfDay -= std::chrono::hours(12);  // 12 AM is midnight
      if (afternoon) timeOfDay += std::chrono::hours(12);
      parsed = midnight + timeOfDay;
    }
  } else {
    parsed = ParseWhole(std::string(text), kTimeFormats);
  }
  if (!parsed) return std::nullopt;
  return std::chrono::floor<std::chrono::seconds>(*parsed);
}

ServerTime EarliestServerTime() { return date::sys_days{date::year{1} / 1 / 1}; }

TimeSpanParts SplitSpan(std::chrono::seconds span) {
  TimeSpanParts parts;
  parts.totalSeconds = span.count();
  parts.days = parts.totalSeconds / kSecondsPerDay;  // truncates toward zero, as do the rest
  const long long rest = parts.totalSeconds % kSecondsPerDay;
  parts.hours = static_cast<int>(rest / 3600);
  parts.minutes = static_cast<int>((rest % 3600) / 60);
  parts.seconds = static_cast<int>(rest % 60);
  return parts;
}

void DailyReward_Day::SetRewardCountValue(int value) {
  if (prizetext) prizetext->text = std::to_string(value);
}

void DailyRewardsManagerScript::Awake() {
  if (!instance) {
    instance = Ref<DailyRewardsManagerScript>(*this);
  } else {
    engine().log().Error("Rewarded Error");
  }
  StartRoutine(GetBackendTime());
}

void DailyRewardsManagerScript::Start() {
  if (dialyrewardButton) {
    Ref<DailyRewardsManagerScript> self(*this);
    dialyrewardButton->AddListener([self] {
      if (self) self->OnOpenButtonPressed();
    });
  }
}

void DailyRewardsManagerScript::OnDestroy() {
  if (instance.get() == this) instance = {};
}

void DailyRewardsManagerScript::Update() {
  if (isOpen && engine().input().BackPressed()) OnCloseButtonPressed();
}

void DailyRewardsManagerScript::Vibrate(int milliseconds) { engine().app().haptics().Vibrate(milliseconds); }

Routine DailyRewardsManagerScript::Request(std::optional<std::string>& reply) {
  ++requests;
  reply.reset();
  HttpClient* client = HttpClient::Of(engine());
  if (!client) {
    co_await NextFrame();  // no network at all: the same as a failed request
    co_return;
  }
  auto answer = std::make_shared<std::optional<HttpReply>>();
  client->Get(url, [answer](const HttpReply& received) { *answer = received; });
  while (!answer->has_value()) co_await NextFrame();
  // A failure is not logged: without network one comes every minute for as long as the game runs.
  if ((*answer)->ok) reply = (*answer)->body;
}

Routine DailyRewardsManagerScript::WaitToAskAgain() {
  if (timerText) {
    if (!waitingToAskAgain) timerTextBeforeFailure = timerText->text;
    timerText->text = std::string(kNoConnectionText);
  }
  waitingToAskAgain = true;
  const float wait = retrySeconds;
  retrySeconds = std::min(2 * retrySeconds, kLongestRetrySeconds);
  // Real time: a slowed or paused game does not make the server wait longer.
  co_await RealSeconds(wait);
}

void DailyRewardsManagerScript::LogUnreadableReply(std::string_view reply) {
  // The same junk comes back at every request: it is told once until the server answers.
  std::string line = ReplyForLog(reply);
  if (loggedUnreadableReply && *loggedUnreadableReply == line) return;
  engine().log().Debug("Time reply not readable: " + line);
  loggedUnreadableReply = std::move(line);
}

void DailyRewardsManagerScript::Answered() {
  loggedUnreadableReply.reset();
  retrySeconds = kFirstRetrySeconds;
  if (waitingToAskAgain && timerText) timerText->text = timerTextBeforeFailure;
  waitingToAskAgain = false;
}

Routine DailyRewardsManagerScript::GetBackendTime() {
  std::optional<std::string> reply;
  std::optional<ServerTime> now;
  // An unreadable reply or a failed request counts as no answer: ask again.
  while (true) {
    co_await Request(reply);
    if (reply && (now = ParseServerTime(*reply))) break;
    if (reply) LogUnreadableReply(*reply);
    co_await WaitToAskAgain();
  }
  Answered();
  newTime = *reply;
  PersistentStore& store = engine().store();
  if (store.HasKey(firstTimeKey)) {
    departureTime = ParseServerTime(store.GetString(lastTimeKey)).value_or(EarliestServerTime());
    arrivalTime = *now;
    travelTime = arrivalTime - departureTime;
    const TimeSpanParts span = SplitSpan(travelTime);
    if (span.days < 1) {
      Timer(23 - span.hours, 59 - span.minutes, 59 - span.seconds);
    } else {
      if (span.days >= 2) store.SetInt(dayKey, 1);  // the ladder restarts
      rewardReady = true;
      if (UIManager* ui = UIManager::instance.get()) ui->ShowDailyRewardReady();
    }
  } else {
    store.SetInt(dayKey, 1);
    rewardReady = true;
    if (UIManager* ui = UIManager::instance.get()) ui->ShowDailyRewardReady();
  }
  PrepareRewardeMenu();
}

void DailyRewardsManagerScript::PrepareRewardeMenu() {
  const int d = engine().store().GetInt(dayKey, 0);
  for (size_t i = 0; i < days.size(); ++i) {
    DailyReward_Day* tile = days[i].get();
    if (!tile) continue;
    if (tile->UnCollectedImage) tile->UnCollectedImage->gameObject().SetActive(true);
    if (tile->collectedState) tile->collectedState->SetActive(false);
    if (tile->shineImage) tile->shineImage->SetActive(false);
    if (static_cast<int>(i) + 1 < d) SetCollected(static_cast<int>(i) + 1);
  }
  if (!rewardReady) {
    if (claimButton) claimButton->SetActive(false);
    if (claimButtonText) claimButtonText->text = "Close";
    return;
  }
  if (claimButton) claimButton->SetActive(true);
  if (claimButtonText) claimButtonText->text = "Collect";
  if (d >= 1 && d <= static_cast<int>(days.size())) {
    if (DailyReward_Day* tile = days[d - 1].get()) {
      if (tile->UnCollectedImage)
        tile->UnCollectedImage->transform().SetLocalScale(Vector3(kCollectableScale));
      if (tile->shineImage) tile->shineImage->SetActive(true);
    }
  }
  if (presentAnim && presentAnim->gameObject().activeInHierarchy()) {
    presentAnim->StartEffect();
    if (timerText) timerText->text = "00:00:00";
    if (notifyImage) notifyImage->SetActive(true);
  }
}

void DailyRewardsManagerScript::SetCollected(int tileDay) {
  if (tileDay < 1 || tileDay > static_cast<int>(days.size())) return;
  DailyReward_Day* tile = days[tileDay - 1].get();
  if (!tile) return;
  if (tile->UnCollectedImage) tile->UnCollectedImage->gameObject().SetActive(false);
  if (tile->collectedState) tile->collectedState->SetActive(true);
}

void DailyRewardsManagerScript::MoveParticlesTo(int tileDay) {
  if (!collectParticles || tileDay < 1 || tileDay > static_cast<int>(days.size())) return;
  if (DailyReward_Day* tile = days[tileDay - 1].get())
    collectParticles->transform().SetPosition(tile->transform().position());
}

void DailyRewardsManagerScript::Timer(int _hour, int _min, int _sec) {
  hour = _hour;
  min = _min;
  sec = _sec;
  CancelInvoke(&DailyRewardsManagerScript::UpdateTimer);
  InvokeRepeating(&DailyRewardsManagerScript::UpdateTimer, 1.0f, 1.0f);
}

void DailyRewardsManagerScript::UpdateTimer() {
  if (sec > 0) {
    --sec;
  } else if (min > 0) {
    --min;
    sec = 59;
  } else if (hour > 0) {
    --hour;
    min = sec = 59;
  } else {
    hour = min = sec = 0;
    CancelInvoke(&DailyRewardsManagerScript::UpdateTimer);
    StartRoutine(GetNewTime());
  }
  if (timerText) timerText->text = std::to_string(hour) + ":" + std::to_string(min) + ":" + std::to_string(sec);
}

Routine DailyRewardsManagerScript::GetNewTime() {
  std::optional<std::string> reply;
  while (true) {
    co_await Request(reply);
    if (reply && ParseServerTime(*reply)) {
      engine().log().Debug(ReplyForLog(*reply));
      break;
    }
    if (reply) LogUnreadableReply(*reply);
    co_await WaitToAskAgain();
  }
  Answered();
  newTime = *reply;
  rewardReady = true;
  if (UIManager* ui = UIManager::instance.get()) ui->ShowDailyRewardReady();
}

void DailyRewardsManagerScript::OnOpenButtonPressed() {
  Vibrate(kOpenCloseVibrationMs);
  isOpen = true;
  if (rewardPanelHolder) rewardPanelHolder->SetActive(true);
  if (windowsCG) windowsCG->interactable = true;
}

void DailyRewardsManagerScript::OnCloseButtonPressed() {
  Vibrate(kOpenCloseVibrationMs);
  isOpen = false;
  StartRoutine(DeactivatePanelReward());
  if (collectParticles) collectParticles->SetActive(false);
}

Routine DailyRewardsManagerScript::DeactivatePanelReward() {
  if (windowsCG) windowsCG->interactable = false;
  float clock = 0;
  while (clock < kFadeSeconds) {
    clock += engine().time().deltaTime;
    if (windowsCG) windowsCG->alpha = 1 - Clamp01(4 * clock);
    co_await NextFrame();
  }
  if (windowsCG) windowsCG->alpha = 0;
  if (rewardPanelHolder) rewardPanelHolder->SetActive(false);
  once = false;
}

void DailyRewardsManagerScript::ClaimRewardButton() {
  if (!rewardReady) {
    StartRoutine(DeactivatePanelReward());
    Vibrate(kOpenCloseVibrationMs);
    return;
  }
  if (once) return;
  once = true;
  const int n = static_cast<int>(daysValues.size());
  day = engine().store().GetInt(dayKey, 0);
  if (day >= 1 && day < n) {
    if (std::find(daysSpecialReward.begin(), daysSpecialReward.end(), day) != daysSpecialReward.end()) {
      if (specialHolder) specialHolder->SetActive(true);
      return;  // paid when the player presses the special holder
    }
    SetCollected(day);
    engine().log().Debug("Claim Reward Day " + std::to_string(day));
  } else {
    engine().log().Error("Wrong Day Format");
  }
  MoveParticlesTo(day);
  // A day off the ladder pays nothing.
  const int value = day >= 1 && day < n ? daysValues[day - 1] : 0;
  StoreClaim();  // saved by the payment, in the same commit as the coins
  if (GameManager* game = GameManager::instance.get()) {
    const int before = game->currentCoinAmount;
    game->AddCoinsAmount(value);
    if (UIManager* ui = UIManager::instance.get())
      ui->AnimateCoinBar(before, SaturatingAdd(before, value), kCoinBarSeconds);
  } else {
    engine().store().Save();
  }
  HandOut();
}

void DailyRewardsManagerScript::OnSpecialHolderPressed() {
  Vibrate(kSpecialVibrationMs);
  if (specialHolder) specialHolder->SetActive(false);
  MoveParticlesTo(day);
  const int n = static_cast<int>(daysValues.size());
  const int value = day >= 1 && day < n ? daysValues[day - 1] : 0;
  StoreClaim();  // saved by the payment, in the same commit as the coins
  if (GameManager* game = GameManager::instance.get()) {
    game->AddCoinsAmount(value);
  } else {
    engine().store().Save();
  }
  HandOut();
}

void DailyRewardsManagerScript::StoreClaim() {
  // A stored day off the ladder (even one at the int range's end) starts it again.
  day = day >= 1 && day < static_cast<int>(daysValues.size()) - 1 ? day + 1 : 1;
  PersistentStore& store = engine().store();
  store.SetString(firstTimeKey, "1");
  store.SetInt(dayKey, day);
  store.SetString(lastTimeKey, newTime);
}

void DailyRewardsManagerScript::HandOut() {
  Timer(24, 0, 0);
  if (collectParticles) collectParticles->SetActive(true);
  if (AudioManagerMain* audio = AudioManagerMain::instance.get()) audio->Play("coin");
  if (claimButton) claimButton->SetActive(false);
  if (claimButtonText) claimButtonText->text = "Close";
  rewardReady = false;
  if (UIManager* ui = UIManager::instance.get()) ui->DailyRewardNotReady();
  Vibrate(kClaimVibrationMs);
  if (presentAnim) presentAnim->PauseEffect();
  if (notifyImage) notifyImage->SetActive(false);
}

}  // namespace lb
