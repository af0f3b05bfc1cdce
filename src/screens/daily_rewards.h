#pragma once
// The daily reward calendar. Time comes from the maker's time server, never from the
// device clock: at every load of the game scene the manager asks the server for the
// current time, compares it with the server time stored at the last claim ("LastTime"),
// and either offers the reward of the stored ladder day ("Day") or counts down to the next
// one. A claim pays once every 24 hours of server time; 48 hours or more after a claim the
// ladder restarts at day 1. A reply that does not read as a date and time counts as no
// answer and the request is repeated, so no network never unlocks anything. A server that
// does not answer is asked again after 1 s, then after twice as long each time up to a
// minute (back to 1 s after an answer), and meanwhile the panel's timer says "No
// connection": asking again at once would hammer a failing server many times a second.
//
// A claim writes its keys before the coins are paid, so the coins' save commits the coins
// and the claim together: a reward paid is never offered again by the next start.
//
// The request goes through the engine's HttpClient (platform/http_client.h); an engine
// without one behaves as a phone without network.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store_keys.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace lb {

class Button;
class CanvasGroup;
class GameObject;
class Image;
class Text;
class UIShaker;

// The server's text read as a date and time (seconds, UTC as written). The forms read are
// "YYYY-MM-DD HH:MM:SS" (also with a 'T' between, fractions of a second, a trailing 'Z'),
// "YYYY-MM-DD", "MM/DD/YYYY HH:MM:SS" (also without seconds, with AM/PM) and "MM/DD/YYYY";
// surrounding white space is ignored. Anything else, a trailing remainder or a year not
// written in four digits included, is nothing. The same text is read the same way when it comes back from the store.
using ServerTime = std::chrono::sys_seconds;
std::optional<ServerTime> ParseServerTime(std::string_view text);
// What an unreadable stored claim time counts as: the earliest representable date.
ServerTime EarliestServerTime();

// A span of time split the way the countdown reads it: whole days, then the hours, minutes
// and seconds left over, every part truncated toward zero and carrying the span's sign.
struct TimeSpanParts {
  long long totalSeconds = 0;
  long long days = 0;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};
TimeSpanParts SplitSpan(std::chrono::seconds span);

// One day tile of the panel.
class DailyReward_Day : public Component {
 public:
  Ref<Image> UnCollectedImage;
  Ref<Text> prizetext;
  Ref<GameObject> shineImage;
  Ref<GameObject> collectedState;

  // Writes the amount in decimal into the tile's label.
  void SetRewardCountValue(int value);
};

class DailyRewardsManagerScript : public Component {
 public:
  static inline Ref<DailyRewardsManagerScript> instance;

  ServerTime arrivalTime{};
  ServerTime departureTime{};
  ServerTime currentTime{};  // not read
  std::chrono::seconds travelTime{0};
  Ref<GameObject> rewardPanelHolder;
  Ref<CanvasGroup> windowsCG;
  std::vector<Ref<DailyReward_Day>> days;  // day n is element n - 1
  std::vector<int> daysValues;             // coins of day n at element n - 1; N values, N - 1 rewards
  std::vector<int> daysSpecialReward;      // day numbers paid through the special holder
  Ref<Button> dialyrewardButton;
  Ref<Text> timerText;
  Ref<UIShaker> presentAnim;
  Ref<GameObject> notifyImage;  // may be empty
  Ref<GameObject> claimButton;
  Ref<Text> claimButtonText;
  Ref<GameObject> collectParticles;
  Ref<GameObject> specialHolder;
  bool rewardReady = false;
  std::string url;      // the time endpoint: the server's base address plus kTimePath
  std::string newTime;  // the text of the last good reply
  bool once = false;
  int hour = 0, min = 0, sec = 0;
  bool isOpen = false;
  int day = 0;

  static constexpr std::string_view kTimePath = "/MobileGames/time.php";
  static constexpr std::string_view kNoConnectionText = "No connection";
  // The wait before asking a silent server again: the first, and the longest it grows to.
  static constexpr float kFirstRetrySeconds = 1.0f;
  static constexpr float kLongestRetrySeconds = 60.0f;
  std::string firstTimeKey{store_keys::kFirstTime};
  std::string lastTimeKey{store_keys::kLastTime};
  std::string dayKey{store_keys::kDay};

  // Bound to the panel's buttons (and the back key while open).
  void ClaimRewardButton();
  void OnCloseButtonPressed();
  void OnSpecialHolderPressed();
  void OnOpenButtonPressed();

  void PrepareRewardeMenu();
  // Counts down from the given time, one step per second of game time, first after 1 s.
  void Timer(int _hour, int _min, int _sec);
  void UpdateTimer();

  // How many time requests were sent (start-up and refresh checks together).
  int requestsSent() const { return requests; }

 private:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  Routine GetBackendTime();
  Routine GetNewTime();
  Routine DeactivatePanelReward();
  // Sends one request and waits for it; the reply text, or nothing for a failed request.
  Routine Request(std::optional<std::string>& reply);
  // After a failed or unreadable answer: says so on the panel, waits, lengthens the next wait.
  Routine WaitToAskAgain();
  // After a readable answer: the next failure waits the shortest time again, and the
  // timer shows what it showed before the connection failed.
  void Answered();
  // One line for a reply that does not read as a time, cut short; the same reply again
  // before a readable answer adds nothing.
  void LogUnreadableReply(std::string_view reply);
  // The claim's keys: the ladder moves on, the claim time is the last server answer.
  void StoreClaim();
  void HandOut();
  void SetCollected(int tileDay);
  void MoveParticlesTo(int tileDay);
  void Vibrate(int milliseconds);

  int requests = 0;
  float retrySeconds = kFirstRetrySeconds;
  bool waitingToAskAgain = false;
  std::string timerTextBeforeFailure;
  std::optional<std::string> loggedUnreadableReply;  // as logged, since the last readable answer
};

}  // namespace lb
