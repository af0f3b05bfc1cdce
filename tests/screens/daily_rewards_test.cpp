#include "screens/daily_rewards.h"

#include <gtest/gtest.h>

#include <date/date.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/game_fixture.h"
#include "common/local_http_server.h"
#include "core/game_manager.h"
#include "platform/http_client.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "scenes/content.h"

namespace lb {
namespace {

using namespace std::chrono;

using testing::ClosedLocalPort;
using testing::LocalHttpServer;

constexpr const char* kNow = "2026-12-23 12:00:00";
// The scene's ladder: day n pays kValues[n - 1]; day 7 is the special present.
constexpr int kValues[] = {50, 75, 100, 150, 200, 250, 500};

TEST(ServerTime, ReadsTheServerFormsAndNothingElse) {
  const ServerTime noon = date::sys_days{date::year{2026} / 12 / 23} + hours(12);
  const struct {
    const char* text;
    std::optional<ServerTime> expected;
  } cases[] = {
      {"2026-12-23 12:00:00", noon},
      {"  2026-12-23 12:00:00\r\n", noon},
      {"2026-12-23T12:00:00Z", noon},
      {"2026-12-23T12:00:00.750", noon},
      {"2026-12-23 12:00", noon},
      {"12/23/2026 12:00:00", noon},
      {"12/23/2026 12:00:00 PM", noon},
      {"12/23/2026 12:30:00 am", noon - hours(12) + minutes(30)},
      {"12/23/2026 1:05 PM", noon + hours(1) + minutes(5)},
      {"12/23/2026 00:30:00 AM", std::nullopt},
      {"12/23/2026 13:00:00 PM", std::nullopt},
      {"12/23/2026", noon - hours(12)},
      {"2026-12-23", noon - hours(12)},
      {"2026-02-30 10:00:00", std::nullopt},
      {"2026-13-01 10:00:00", std::nullopt},
      {"2026-12-23 25:00:00", std::nullopt},
      {"2026-12-23 12:00:00 and more", std::nullopt},
      {"<html>Service Unavailable</html>", std::nullopt},
      {"", std::nullopt},
      {"1703332800", std::nullopt},
      // A year cut short is no year the server sent, not the year 24.
      {"24-05-01", std::nullopt},
      {"24-05-01 10:00:00", std::nullopt},
      {"024-05-01 10:00:00", std::nullopt},
      {"5/1/24", std::nullopt},
      {"05/01/24 10:00:00", std::nullopt},
      {"12/23/26 1:05 PM", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseServerTime(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ServerTime, SpanPartsTruncateTowardZero) {
  const struct {
    seconds span;
    long long days;
    int h, m, s;
  } cases[] = {
      {hours(23) + minutes(10) + seconds(5), 0, 23, 10, 5},
      {hours(50) + seconds(1), 2, 2, 0, 1},
      {-hours(2), 0, -2, 0, 0},
      {-(hours(26) + minutes(1)), -1, -2, -1, 0},
  };
  for (const auto& c : cases) {
    const TimeSpanParts parts = SplitSpan(c.span);
    EXPECT_EQ(parts.days, c.days) << c.span.count();
    EXPECT_EQ(parts.hours, c.h) << c.span.count();
    EXPECT_EQ(parts.minutes, c.m) << c.span.count();
    EXPECT_EQ(parts.seconds, c.s) << c.span.count();
  }
}

// The real game scene, with a time client attached the way the session attaches one and
// pointed at the test's own server.
class DailyRewardsGame : public testing::GameFixture {
 protected:
  void TearDown() override {
    client.reset();
    GameFixture::TearDown();
  }

  // A claim as an earlier run left it (or nothing: the first start ever).
  void SeedClaim(std::optional<std::string> lastTime, int day) {
    client.reset();
    session.reset();  // the store is written by one owner at a time
    Log log;
    log.SetEcho(false);
    auto store = PersistentStore::Open(StorePath(), log);
    store->DeleteAll();
    if (lastTime) {
      store->SetString("FirstTime", "1");
      store->SetString("LastTime", *lastTime);
      store->SetInt("Day", day);
    }
    ASSERT_TRUE(store->Save());
  }

  void Start(const std::string& url, HttpClientOptions options = {}) {
    client.reset();
    session.reset();
    Launch();
    client = std::make_unique<HttpClient>(options);
    client->Attach(engine());
    ASSERT_NE(rewards(), nullptr);
    rewards()->url = url;
  }

  // The scene reloads, as the next level does; the store carries over.
  // The client steps aside while the scene builds, so the new manager's first question
  // (to the built-in address) finds no network and the next one goes to the test's server.
  void Reload() {
    client->Detach();
    engine().LoadScene(kGameScene);
    Step();
    ASSERT_NE(rewards(), nullptr);
    rewards()->url = url;
    client->Attach(engine());
  }

  DailyRewardsManagerScript* rewards() { return DailyRewardsManagerScript::instance.get(); }

  void Frame() {
    Step();
    client->Update();
    std::this_thread::sleep_for(microseconds(300));  // the transfer runs on its own thread
  }
  // Runs frames until done; the wall-clock bound only keeps a fault from hanging the suite.
  bool RunUntil(const std::function<bool()>& done) {
    const auto giveUp = steady_clock::now() + seconds(20);
    while (!done() && steady_clock::now() < giveUp) Frame();
    return done();
  }
  bool RunUntilAnswered() {
    return RunUntil([this] { return rewards() && !rewards()->newTime.empty(); });
  }

  GameObject* Object(const char* name) { return engine().FindIncludingInactive(name); }
  bool Shown(const char* name) {
    GameObject* object = Object(name);
    return object && object->activeSelf();
  }
  void Press(const char* name) {
    GameObject* object = Object(name);
    ASSERT_NE(object, nullptr) << name;
    object->GetComponent<Button>()->Click();
  }
  DailyReward_Day* Tile(int day) {
    GameObject* object = Object(("DailyRewardDay" + std::to_string(day)).c_str());
    return object ? object->GetComponent<DailyReward_Day>() : nullptr;
  }
  bool Collected(int day) { return Tile(day)->collectedState->activeSelf(); }
  int Coins() { return GameManager::instance->currentCoinAmount; }
  bool Logged(const std::string& line, bool error = false) {
    const std::vector<std::string> lines = error ? engine().log().ErrorLines() : engine().log().DebugLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::string TimerText() { return rewards()->timerText->text; }

  LocalHttpServer server;
  std::string url = server.Url();
  std::unique_ptr<HttpClient> client;
};

TEST_F(DailyRewardsGame, StartUpComparesServerTimeWithTheLastClaim) {
  const struct {
    const char* name;
    std::optional<std::string> lastTime;
    int storedDay;
    const char* serverNow;
    bool ready;
    int day;  // stored afterwards
    int h, m, s;  // the countdown when not ready
  } cases[] = {
      {"first start ever", std::nullopt, 0, kNow, true, 1, 0, 0, 0},
      {"23 h 10 min 5 s ago", "2026-12-22 12:49:55", 3, kNow, false, 3, 0, 49, 54},
      {"just claimed", "2026-12-23 12:00:00", 3, kNow, false, 3, 23, 59, 59},
      {"exactly 24 h ago", "2026-12-22 12:00:00", 3, kNow, true, 3, 0, 0, 0},
      {"30 h ago keeps the ladder", "2026-12-22 06:00:00", 4, kNow, true, 4, 0, 0, 0},
      {"50 h ago restarts the ladder", "2026-12-21 10:00:00", 5, kNow, true, 1, 0, 0, 0},
      {"a claim time that no longer reads", "23.12.2026 12:00", 5, kNow, true, 1, 0, 0, 0},
      {"server behind the last claim", "2026-12-23 14:00:00", 2, kNow, false, 2, 25, 59, 59},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeedClaim(c.lastTime, c.storedDay);
    server.Set({200, c.serverNow});
    Start(url);
    ASSERT_TRUE(RunUntilAnswered());
    EXPECT_EQ(rewards()->newTime, c.serverNow);
    EXPECT_EQ(rewards()->rewardReady, c.ready);
    EXPECT_EQ(engine().store().GetInt("Day", 0), c.day);
    EXPECT_EQ(Shown("ClaimRewardButton"), c.ready);
    EXPECT_EQ(Shown("DailyRewardNotify"), c.ready);
    EXPECT_EQ(rewards()->claimButtonText->text, c.ready ? "Collect" : "Close");
    for (int d = 1; d <= 7; ++d) EXPECT_EQ(Collected(d), d < c.day) << "tile " << d;
    if (c.ready) {
      EXPECT_TRUE(Tile(c.day)->shineImage->activeSelf());
      EXPECT_FLOAT_EQ(Tile(c.day)->UnCollectedImage->transform().localScale().x, 1.1f);
      EXPECT_EQ(TimerText(), "00:00:00");
      EXPECT_FALSE(rewards()->IsInvoking(&DailyRewardsManagerScript::UpdateTimer));
    } else {
      EXPECT_EQ(rewards()->hour, c.h);
      EXPECT_EQ(rewards()->min, c.m);
      EXPECT_EQ(rewards()->sec, c.s);
      EXPECT_TRUE(rewards()->IsInvoking(&DailyRewardsManagerScript::UpdateTimer));
    }
  }
}

TEST_F(DailyRewardsGame, CountdownTicksEachSecondAndAsksTheServerAtZero) {
  SeedClaim("2026-12-22 12:00:03", 2);  // due at 12:00:03, the countdown reads 0:0:2
  server.Set({200, kNow});
  Start(url);
  ASSERT_TRUE(RunUntilAnswered());
  ASSERT_EQ(rewards()->sec, 2);
  const int asked = rewards()->requestsSent();
  StepSeconds(1.01);
  EXPECT_EQ(TimerText(), "0:0:1");
  StepSeconds(1.0);
  EXPECT_EQ(TimerText(), "0:0:0");
  EXPECT_EQ(rewards()->requestsSent(), asked);
  server.Set({200, "2026-12-23 12:00:04"});
  StepSeconds(1.0);  // the step below zero ends the countdown and asks again
  ASSERT_TRUE(RunUntil([this] { return rewards()->rewardReady; }));
  EXPECT_EQ(rewards()->requestsSent(), asked + 1);
  EXPECT_EQ(rewards()->newTime, "2026-12-23 12:00:04");
  EXPECT_TRUE(Logged("2026-12-23 12:00:04"));
  EXPECT_FALSE(rewards()->IsInvoking(&DailyRewardsManagerScript::UpdateTimer));
  // The panel offers the claim from the next load on.
  EXPECT_FALSE(Shown("ClaimRewardButton"));
}

TEST_F(DailyRewardsGame, ClaimPaysOnceAndTheNextRewardWaits24Hours) {
  SeedClaim(std::nullopt, 0);
  server.Set({200, "2026-12-23 12:00:00\n"});  // stored as received
  Start(url);
  ASSERT_TRUE(RunUntilAnswered());
  const int before = Coins();
  Press("DailyRewardButton");
  EXPECT_TRUE(Shown("DailyRewardPanel"));
  Press("ClaimRewardButton");
  Press("ClaimRewardButton");
  rewards()->ClaimRewardButton();
  EXPECT_EQ(Coins(), before + kValues[0]);
  EXPECT_TRUE(Logged("Claim Reward Day 1"));
  EXPECT_EQ(engine().store().GetString("FirstTime"), "1");
  EXPECT_EQ(engine().store().GetString("LastTime"), "2026-12-23 12:00:00\n");
  EXPECT_EQ(engine().store().GetInt("Day", 0), 2);
  EXPECT_TRUE(Collected(1));
  EXPECT_FALSE(Shown("ClaimRewardButton"));
  EXPECT_FALSE(Shown("DailyRewardNotify"));
  EXPECT_TRUE(Shown("DailyRewardParticles"));
  EXPECT_FALSE(rewards()->rewardReady);
  EXPECT_EQ(rewards()->hour, 24);
  EXPECT_EQ(rewards()->min, 0);
  EXPECT_EQ(rewards()->sec, 0);

  Press("DailyRewardCloseButton");
  StepSeconds(0.5);
  EXPECT_FALSE(Shown("DailyRewardPanel"));
  EXPECT_FALSE(Shown("DailyRewardParticles"));
  EXPECT_FALSE(rewards()->once);
  Press("DailyRewardButton");
  StepSeconds(0.5);
  EXPECT_FLOAT_EQ(rewards()->windowsCG->alpha, 1) << "the window comes back at the next opening";
  Press("DailyRewardCloseButton");
  StepSeconds(0.5);

  // The next level, an hour later by the server: nothing to claim, a countdown instead.
  server.Set({200, "2026-12-23 13:00:00"});
  Reload();
  ASSERT_TRUE(RunUntilAnswered());
  EXPECT_FALSE(rewards()->rewardReady);
  EXPECT_EQ(rewards()->hour, 22);
  EXPECT_EQ(rewards()->min, 59);
  rewards()->ClaimRewardButton();
  EXPECT_EQ(Coins(), before + kValues[0]);

  // A day later: day 2 is offered and pays its own amount.
  server.Set({200, "2026-12-24 12:30:00"});
  Reload();
  ASSERT_TRUE(RunUntilAnswered());
  ASSERT_TRUE(rewards()->rewardReady);
  EXPECT_TRUE(Collected(1));
  EXPECT_TRUE(Tile(2)->shineImage->activeSelf());
  Press("ClaimRewardButton");
  EXPECT_EQ(Coins(), before + kValues[0] + kValues[1]);
  EXPECT_EQ(engine().store().GetInt("Day", 0), 3);
}

TEST_F(DailyRewardsGame, SpecialDayPaysThroughTheHolderAndTheLadderWraps) {
  SeedClaim("2026-12-22 06:00:00", 7);
  server.Set({200, kNow});
  Start(url);
  ASSERT_TRUE(RunUntilAnswered());
  ASSERT_TRUE(rewards()->rewardReady);
  const int before = Coins();
  Press("ClaimRewardButton");
  EXPECT_EQ(Coins(), before) << "nothing is paid before the present is opened";
  EXPECT_TRUE(Shown("DailyRewardSpecialHolder"));
  EXPECT_EQ(engine().store().GetInt("Day", 0), 7);
  Press("ClaimRewardButton");
  EXPECT_EQ(Coins(), before);
  Press("DailyRewardSpecialHolder");
  EXPECT_EQ(Coins(), before + kValues[6]);
  EXPECT_FALSE(Shown("DailyRewardSpecialHolder"));
  EXPECT_FALSE(Collected(7));
  EXPECT_EQ(engine().store().GetInt("Day", 0), 1) << "eight values make a ladder of seven rewards";
  EXPECT_FALSE(rewards()->rewardReady);
  EXPECT_TRUE(rewards()->once) << "until the panel closes";
}

// A stored day off the ladder is reported, pays nothing and is replaced by a good one, even
// below it or at the end of the int range (an edited store).
TEST_F(DailyRewardsGame, StoredDayOffTheLadderIsReported) {
  for (const int stored : {0, 8, 12, -5, std::numeric_limits<int>::max()}) {
    SCOPED_TRACE(stored);
    SeedClaim("2026-12-22 06:00:00", stored);
    server.Set({200, kNow});
    Start(url);
    ASSERT_TRUE(RunUntilAnswered());
    const int before = Coins();
    Press("ClaimRewardButton");
    EXPECT_TRUE(Logged("Wrong Day Format", true));
    EXPECT_EQ(Coins(), before);
    const int next = engine().store().GetInt("Day", 0);
    EXPECT_GE(next, 1);
    EXPECT_LE(next, 7);
  }
}

// No network and bad replies never unlock anything; the game keeps asking.
TEST_F(DailyRewardsGame, FailedOrUnreadableRepliesUnlockNothing) {
  HttpClientOptions quick;
  quick.timeoutMilliseconds = 200;
  quick.maxReplyBytes = 1024;
  const struct {
    const char* name;
    LocalHttpServer::Reply reply;
    bool refused;
  } cases[] = {
      {"a reply that does not read", {200, "Service Unavailable", true, false}, false},
      {"a server error with a date", {503, kNow, true, false}, false},
      {"connection refused", {}, true},
      {"a slow server", {200, kNow, true, true}, false},
      {"an oversized reply", {200, std::string(kNow) + std::string(2000, ' '), true, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeedClaim(std::nullopt, 0);
    server.Set(c.reply);
    Start(c.refused ? "http://127.0.0.1:" + std::to_string(ClosedLocalPort()) + "/MobileGames/time.php" : url, quick);
    const int before = Coins();
    ASSERT_TRUE(RunUntil([this] { return rewards()->requestsSent() >= 3; }));
    EXPECT_FALSE(rewards()->rewardReady);
    EXPECT_TRUE(rewards()->newTime.empty());
    EXPECT_FALSE(engine().store().HasKey("Day"));
    EXPECT_FALSE(Shown("ClaimRewardButton"));
    EXPECT_FALSE(rewards()->IsInvoking(&DailyRewardsManagerScript::UpdateTimer));
    rewards()->ClaimRewardButton();
    EXPECT_EQ(Coins(), before);
    EXPECT_FALSE(engine().store().HasKey("FirstTime"));
  }
  // Once the server answers properly the reward comes.
  server.Set({200, kNow});
  rewards()->url = url;
  ASSERT_TRUE(RunUntilAnswered());
  EXPECT_TRUE(rewards()->rewardReady);
  EXPECT_TRUE(Shown("ClaimRewardButton"));
}

// The claim and its coins are on disk the moment the reward is paid, in the payment's own
// save: a game that stops right after (closed, killed, out of battery) never pays that day
// again at the next start.
TEST_F(DailyRewardsGame, ClaimIsOnDiskWithItsCoinsAsSoonAsItIsPaid) {
  const struct {
    const char* name;
    std::optional<std::string> lastTime;
    int storedDay;
    std::vector<const char*> presses;
    int coins;
    int nextDay;
  } cases[] = {
      {"the first claim", std::nullopt, 0, {"ClaimRewardButton", "ClaimRewardButton"}, kValues[0], 2},
      {"the special present", "2026-12-22 06:00:00", 7, {"ClaimRewardButton", "DailyRewardSpecialHolder"}, kValues[6], 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeedClaim(c.lastTime, c.storedDay);
    server.Set({200, kNow});
    Start(url);
    ASSERT_TRUE(RunUntilAnswered());
    Tap("DailyRewardButton");
    StepSeconds(0.5);
    for (const char* name : c.presses) {
      if (!Shown(name)) continue;  // a button the claim hid cannot be pressed again
      Tap(name);
    }
    ASSERT_EQ(Coins(), c.coins);
    Log log;
    log.SetEcho(false);
    const auto disk = PersistentStore::Open(StorePath(), log);
    EXPECT_EQ(disk->GetInt("coinSaveId", 0), c.coins);
    EXPECT_EQ(disk->GetString("FirstTime"), "1");
    EXPECT_EQ(disk->GetString("LastTime"), kNow);
    EXPECT_EQ(disk->GetInt("Day", 0), c.nextDay);
  }
}

// Without a connection the server is asked again after 1 s, then twice as long each time,
// never more than a minute apart, and the panel says why nothing can be claimed.
TEST_F(DailyRewardsGame, WithoutAConnectionTheServerIsAskedLessAndLessOften) {
  SeedClaim(std::nullopt, 0);
  Launch();  // no web client: a phone without network
  ASSERT_NE(rewards(), nullptr);
  std::vector<double> askedAt;
  int seen = 0;
  double clock = 0;
  while (clock < 130) {
    Step();
    clock += kDt;
    if (rewards()->requestsSent() != seen) {
      seen = rewards()->requestsSent();
      askedAt.push_back(clock);
    }
    if (askedAt.size() == 2) {
      EXPECT_EQ(TimerText(), "No connection");
      EXPECT_FALSE(Shown("ClaimRewardButton"));
    }
  }
  const std::vector<double> pauses = {1, 2, 4, 8, 16, 32, 60};
  ASSERT_EQ(askedAt.size(), pauses.size() + 1);
  for (size_t i = 0; i < pauses.size(); ++i)
    EXPECT_NEAR(askedAt[i + 1] - askedAt[i], pauses[i], 3 * kDt) << "pause " << i;
  EXPECT_EQ(TimerText(), "No connection");
  EXPECT_FALSE(rewards()->rewardReady);
  EXPECT_FALSE(engine().store().HasKey("Day"));
}

// A failing server gets one request (and one worker) per pause, not one per frame; an
// answer brings the pause back to 1 s and the timer back to what it showed.
TEST_F(DailyRewardsGame, AnAnswerEndsTheNoConnectionWaitAndResetsThePause) {
  SeedClaim("2026-12-22 12:00:03", 2);  // once answered: a countdown of 0:0:2
  server.Set({503, kNow});
  Start(url);
  const auto runFor = [this](double seconds) {
    const double end = engine().time().time + seconds;
    while (engine().time().time < end) Frame();
  };
  runFor(10);  // asked at about 0, 1, 3 and 7 s
  EXPECT_GE(client->requestCount(), 3);
  EXPECT_LE(client->requestCount(), 5);
  EXPECT_EQ(TimerText(), "No connection");
  EXPECT_FALSE(rewards()->rewardReady);

  server.Set({200, kNow});
  ASSERT_TRUE(RunUntilAnswered());
  EXPECT_NE(TimerText(), "No connection");
  EXPECT_EQ(rewards()->sec, 2);
  EXPECT_FALSE(rewards()->rewardReady);

  // The countdown runs out and the refresh check finds the server failing again: its
  // first pause is 1 s, not the 16 s the start-up check had reached.
  server.Set({503, kNow});
  const int before = client->requestCount();
  ASSERT_TRUE(RunUntil([&] { return client->requestCount() > before && TimerText() == "No connection"; }));
  const int refreshed = client->requestCount();
  runFor(1.5);
  EXPECT_EQ(client->requestCount(), refreshed + 1);
  server.Set({200, "2026-12-23 12:00:04"});
  ASSERT_TRUE(RunUntil([this] { return rewards()->rewardReady; }));
  EXPECT_EQ(TimerText(), "0:0:0") << "the timer shows what it showed before the failure";
}

// A server answering junk is asked again and again: its reply goes to the log once, cut to
// 200 characters on one line, not whole at every request. A readable answer ends the fault,
// so junk after it is told again; a readable reply of the refresh check is logged as it is.
TEST_F(DailyRewardsGame, AnUnreadableReplyIsLoggedOncePerFaultAndCutShort) {
  std::string junk;
  while (junk.size() < 60 * 1024) junk += "<p>Service Unavailable</p>\n";
  const std::string otherJunk = "Bad Gateway";
  const auto linesWith = [this](const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : engine().log().DebugLines())
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  };
  const auto oneShortLine = [](const std::string& line) {
    return line.size() <= 200 + std::string("Time reply not readable: ").size() && line.find('\n') == std::string::npos;
  };

  SeedClaim("2026-12-22 12:00:03", 2);  // once answered: a countdown of 0:0:2
  server.Set({200, junk});
  Start(url);
  ASSERT_TRUE(RunUntil([this] { return rewards()->requestsSent() >= 4; }));
  std::vector<std::string> lines = linesWith("Service Unavailable");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(oneShortLine(lines[0])) << lines[0].size();
  EXPECT_TRUE(lines[0].starts_with("Time reply not readable: <p>Service Unavailable</p> <p>")) << lines[0].substr(0, 80);

  // Another fault is another line; the same one again is not.
  server.Set({200, otherJunk});
  const int asked = rewards()->requestsSent();
  ASSERT_TRUE(RunUntil([&] { return rewards()->requestsSent() >= asked + 2; }));
  EXPECT_EQ(linesWith("Bad Gateway"), std::vector<std::string>{"Time reply not readable: Bad Gateway"});

  server.Set({200, kNow});
  ASSERT_TRUE(RunUntilAnswered());
  ASSERT_EQ(rewards()->sec, 2);

  // The countdown runs out and the refresh check meets the junk again: told once more.
  server.Set({200, junk});
  const int answered = rewards()->requestsSent();
  ASSERT_TRUE(RunUntil([&] { return rewards()->requestsSent() >= answered + 4; }));
  lines = linesWith("Service Unavailable");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(oneShortLine(lines[1])) << lines[1].size();
  server.Set({200, "2026-12-23 12:00:04"});
  ASSERT_TRUE(RunUntil([this] { return rewards()->rewardReady; }));
  EXPECT_TRUE(Logged("2026-12-23 12:00:04"));
  EXPECT_EQ(linesWith("Service Unavailable").size(), 2u);
}

TEST_F(DailyRewardsGame, BackKeyClosesTheOpenPanel) {
  SeedClaim(std::nullopt, 0);
  server.Set({200, kNow});
  Start(url);
  ASSERT_TRUE(RunUntilAnswered());
  Press("DailyRewardButton");
  ASSERT_TRUE(rewards()->isOpen);
  engine().input().PressBack();
  StepSeconds(0.5);
  EXPECT_FALSE(rewards()->isOpen);
  EXPECT_FALSE(Shown("DailyRewardPanel"));
}

}  // namespace
}  // namespace lb
