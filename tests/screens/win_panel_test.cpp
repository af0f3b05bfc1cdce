#include "screens/win_panel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/game_fixture.h"
#include "common/held_capture.h"
#include "common/store_commits.h"
#include "core/game_manager.h"
#include "core/level_data.h"
#include "core/level_manager.h"
#include "core/store_keys.h"
#include "platform/image.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "steps/step_controllers.h"

namespace lb {
namespace {

using testing::GameFixture;

// The real game scene with the win panel on screen, as the completion flow leaves it.
class WinPanelTest : public GameFixture {
 protected:
  WinPanel& panel() { return *UIManager::instance->winPanel; }
  UIManager& ui() { return *UIManager::instance; }
  GameManager& game() { return *GameManager::instance; }

  void ShowPanel(float value) {
    ui().startGameHolder->SetActive(false);  // the player left it at the level's start
    panel().gameObject().SetActive(true);
    panel().SetProgreesVale(value);
  }

  int StarsEarned() {
    int earned = 0;
    for (const Ref<Image>& star : panel().starsImages) earned += star->sprite == panel().completeStarSprite ? 1 : 0;
    return earned;
  }


  std::string BalanceLabel() { return engine().Find("WinCoinsText")->GetComponent<Text>()->text; }
  // The fade image stays up, clear, from the scene's start; the fade darkens it.
  bool FadeStarted() { return ui().fadeImage->gameObject().activeInHierarchy() && ui().fadeImage->color.a > 0; }
};

TEST_F(WinPanelTest, RatingSetsCoinsStarsAndCountsThePercentageUp) {
  struct Case {
    float value;
    const char* coins;
    const char* doubled;
    int stars;
    const char* finalText;
  };
  const Case cases[] = {
      {25.9f, "25", "50", 1, "25%"}, {26, "26", "52", 2, "26%"},       {65.99f, "65", "130", 2, "65%"},
      {66, "66", "132", 3, "66%"},   {100, "100", "200", 3, "100%"}, {0, "0", "0", 1, "0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Launch();
    ShowPanel(c.value);
    EXPECT_EQ(panel().earnedCoinsText->text, c.coins);
    EXPECT_EQ(panel().doubleEarnText->text, c.doubled);

    // The bar fills steadily over 1.5 s and never passes the rating.
    float previous = -1;
    bool sawPartial = false;
    for (int frame = 0; frame < 100; ++frame) {
      Step();
      const float fill = panel().progresssSlider->fillAmount;
      EXPECT_GE(fill, previous);
      EXPECT_LE(fill, c.value / 100 + 1e-6f);
      if (fill > 0 && fill < c.value / 100 - 0.05f) sawPartial = true;
      previous = fill;
    }
    if (c.value > 10) {
      EXPECT_TRUE(sawPartial);
    }
    EXPECT_EQ(panel().progressText->text, c.finalText);
    EXPECT_FLOAT_EQ(panel().progresssSlider->fillAmount, c.value / 100);
    EXPECT_EQ(StarsEarned(), c.stars);
    // Unearned stars keep the scene's empty star.
    for (size_t i = static_cast<size_t>(c.stars); i < 3; ++i)
      EXPECT_EQ(panel().starsImages[i]->sprite, session->content().FindSprite("Icon.StarEmpty"));
    session.reset();
  }
}

TEST_F(WinPanelTest, EachStarLightsAsTheCountingPercentagePassesIt) {
  Launch();
  ShowPanel(90);
  bool sawOneStar = false, sawTwoStars = false;
  for (int frame = 0; frame < 100; ++frame) {
    Step();
    const int shown = std::stoi(panel().progressText->text);
    const int lit = StarsEarned();
    const int due = shown >= 66 ? 3 : shown >= 26 ? 2 : 1;
    ASSERT_EQ(lit, due) << "at " << panel().progressText->text;
    sawOneStar |= lit == 1;
    sawTwoStars |= lit == 2;
  }
  EXPECT_TRUE(sawOneStar);
  EXPECT_TRUE(sawTwoStars);
  EXPECT_EQ(StarsEarned(), 3);
}

TEST_F(WinPanelTest, NormalRewardCountsThenPaysAfterTwoAndAHalfSecondsAndMovesOn) {
  SeedStore({{std::string(store_keys::kCoins), 40}});
  Launch();  // level 1: not the last customer of its day
  ShowPanel(60);
  Step();
  const int loads = engine().sceneLoadCount();
  Tap("CollectButton");
  EXPECT_FALSE(panel().buttonsHolders->activeSelf());
  EXPECT_TRUE(panel().collectCoins->activeSelf());

  StepSeconds(1.1);  // about halfway through the 2.25 s count
  const int shown = std::stoi(BalanceLabel());
  EXPECT_GT(shown, 40);
  EXPECT_LT(shown, 100);
  EXPECT_EQ(game().currentCoinAmount, 40);  // counted, not yet paid

  StepSeconds(1.25);  // 2.4 s since the press
  EXPECT_EQ(game().currentCoinAmount, 40);
  EXPECT_FALSE(FadeStarted());
  StepSeconds(0.2);
  EXPECT_EQ(game().currentCoinAmount, 100);
  EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), -1), 100);
  EXPECT_FALSE(panel().prizePanel->activeSelf());
  EXPECT_TRUE(FadeStarted());
  EXPECT_EQ(engine().sceneLoadCount(), loads);
  StepSeconds(0.5);
  EXPECT_EQ(engine().sceneLoadCount(), loads + 1);
}

TEST_F(WinPanelTest, DoubleRewardPaysTwiceTheCoinsAndSkipsThePrizes) {
  SeedStore({{std::string(store_keys::kLevel), 2}});  // the last customer of day 1
  Launch();
  ShowPanel(35.5f);
  Step();
  Tap("DoubleCoinsButton");
  EXPECT_TRUE(panel().buttonsHolders->activeSelf());  // this path leaves the buttons alone
  StepSeconds(2.4);
  EXPECT_EQ(game().currentCoinAmount, 0);
  StepSeconds(0.2);
  EXPECT_EQ(game().currentCoinAmount, 70);
  EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), -1), 70);
  EXPECT_TRUE(FadeStarted());
  EXPECT_FALSE(panel().prizePanel->activeSelf());
}

TEST_F(WinPanelTest, LastCustomerOfADayShowsEachUnlockedItemThenMovesOn) {
  SeedStore({{std::string(store_keys::kLevel), 2}});
  Launch();
  ASSERT_TRUE(game().isLastClientOfDay);
  ASSERT_EQ(game().currentDay, 1);
  const GameContent& content = session->content();
  const std::vector<SpriteRef> prizes = {content.FindSprite("Icon.Gift"), content.FindSprite("Icon.Shop"),
                                         content.FindSprite("Icon.Camera")};
  auto data = std::make_shared<LockedItemsData>();
  data->lockedItems = {{1, {prizes[0], prizes[1]}}, {2, {content.FindSprite("Icon.Lock")}}, {1, {prizes[2]}}};
  panel().lockedItemsData = data;
  ShowPanel(80);
  Step();
  Tap("CollectButton");
  StepSeconds(2.6);
  EXPECT_EQ(game().currentCoinAmount, 80);
  ASSERT_TRUE(panel().prizePanel->activeSelf());
  EXPECT_FALSE(FadeStarted());

  Transform& shelf = *panel().prizesContent;
  auto shown = [&shelf]() -> SpriteRef {
    EXPECT_EQ(shelf.childCount(), 1);  // the previous clone is gone
    if (shelf.childCount() == 0) return nullptr;
    Transform* item = shelf.GetChild(shelf.childCount() - 1);
    EXPECT_TRUE(item->gameObject().activeSelf());
    return item->GetChild(0)->gameObject().GetComponent<Image>()->sprite;
  };
  EXPECT_EQ(shown(), prizes[0]);
  for (size_t next = 1; next < prizes.size(); ++next) {
    SCOPED_TRACE(next);
    Tap("UnlockItemButton");
    EXPECT_EQ(shown(), prizes[next]);
    EXPECT_FALSE(FadeStarted());
  }
  Tap("UnlockItemButton");
  Step();
  EXPECT_TRUE(FadeStarted());
}

TEST_F(WinPanelTest, ADayWithoutUnlocksSkipsThePrizePanel) {
  SeedStore({{std::string(store_keys::kLevel), 2}});
  Launch();
  panel().lockedItemsData = std::make_shared<LockedItemsData>();
  ShowPanel(50);
  panel().OnNextLevelButtonPressed();
  StepSeconds(2.6);
  EXPECT_FALSE(panel().prizePanel->activeSelf());
  EXPECT_TRUE(FadeStarted());
}

// Sharing with a capture and a sheet standing in for the platform's.
class WinPanelShareTest : public WinPanelTest {
 protected:
  void TearDown() override {
    if (session) ScreenCapture::Remove(engine());
    sheet.reset();
    WinPanelTest::TearDown();
  }

  void AttachSharing() {
    sheet = std::make_unique<ShareSheet>(ShareSheetOptions{dir / "cache"});
    sheet->Attach(engine());
    ScreenCapture::Install(engine(), [this](Texture& out) {
      ++captures;
      shareButtonShownAtCapture = engine().Find("ShareButton") != nullptr;
      out = Texture(engine().app().screenWidth(), engine().app().screenHeight(), Color32{fill.r, fill.g, fill.b, 0});
    });
  }

  Color32 FilePixel() {
    DecodedImage image = DecodeImageFile(dir / "cache" / "shared img.png");
    EXPECT_TRUE(image.texture) << image.error;
    return image.texture ? image.texture->At(3, 3) : Color32{};
  }

  std::unique_ptr<ShareSheet> sheet;
  Color32 fill{200, 30, 40, 255};
  int captures = 0;
  bool shareButtonShownAtCapture = true;
};

TEST_F(WinPanelShareTest, SharesTheScreenWithoutTheHiddenItemsAndOverwritesTheSameFile) {
  Launch();
  AttachSharing();
  ShowPanel(70);
  Step();
  Tap("ShareButton");
  EXPECT_FALSE(panel().buttonsHolders->activeSelf());
  EXPECT_FLOAT_EQ(panel().shareItemHolder->localScale().x, 1.2f);
  Step(3);
  ASSERT_EQ(captures, 1);
  EXPECT_FALSE(shareButtonShownAtCapture);
  ASSERT_EQ(sheet->Requests().size(), 1u);
  const ShareRequest request = sheet->Requests()[0];
  EXPECT_EQ(request.file, dir / "cache" / "shared img.png");
  EXPECT_EQ(request.subject, "Lustrabee");
  EXPECT_EQ(request.text, "you can craft cute necklaces in this game! Join me to create more fun resin art " +
                              session->data()->settings.shareLink);
  EXPECT_EQ(FilePixel(), (Color32{200, 30, 40, 255}));  // the capture is opaque
  EXPECT_TRUE(engine().log().Contains("Share result: Unknown, selected app: "));
  // Back to the panel as it was.
  EXPECT_TRUE(panel().buttonsHolders->activeSelf());
  EXPECT_TRUE(engine().Find("ShareButton"));
  EXPECT_FLOAT_EQ(panel().shareItemHolder->localScale().x, 1.0f);

  fill = {10, 20, 220, 255};
  Tap("ShareButton");
  Step(3);
  ASSERT_EQ(sheet->Requests().size(), 2u);
  EXPECT_EQ(sheet->Requests()[1].file, request.file);
  EXPECT_EQ(FilePixel(), (Color32{10, 20, 220, 255}));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / "cache")) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(WinPanelShareTest, WithoutAScreenCaptureNothingIsSharedAndThePanelComesBack) {
  Launch();
  sheet = std::make_unique<ShareSheet>(ShareSheetOptions{dir / "cache"});
  sheet->Attach(engine());
  ShowPanel(70);
  panel().OnShareScreen();
  Step(3);
  EXPECT_TRUE(engine().log().Contains("Share: no screen capture on this platform"));
  EXPECT_TRUE(sheet->Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "shared img.png"));
  EXPECT_TRUE(panel().buttonsHolders->activeSelf());
  EXPECT_FLOAT_EQ(panel().shareItemHolder->localScale().x, 1.0f);
}

TEST_F(WinPanelShareTest, ShareCalledTwiceInAFrameSharesOnce) {
  Launch();
  AttachSharing();
  ShowPanel(70);
  Step();
  panel().OnShareScreen();
  panel().OnShareScreen();
  Step(3);
  EXPECT_EQ(captures, 1);
  EXPECT_EQ(sheet->Requests().size(), 1u);
  EXPECT_TRUE(panel().buttonsHolders->activeSelf());
  EXPECT_FLOAT_EQ(panel().shareItemHolder->localScale().x, 1.0f);
}

// The window's capture: the frame comes back a few frames after it is asked for.
class WinPanelLateShareTest : public WinPanelShareTest {
 protected:
  void TearDown() override {
    grab.reset();
    WinPanelShareTest::TearDown();
  }
  void HoldCaptures() {
    grab = std::make_unique<testing::HeldCapture>(engine(), [this] {
      return Texture(engine().app().screenWidth(), engine().app().screenHeight(), fill);
    });
  }
  void StepUntil(const std::function<bool()>& done) {
    for (int frame = 0; frame < 600 && !done(); ++frame) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::unique_ptr<testing::HeldCapture> grab;
};

TEST_F(WinPanelLateShareTest, TheShareWaitsForItsFrameWithThePanelAsThePictureShowsIt) {
  Launch();
  AttachSharing();
  HoldCaptures();
  ShowPanel(70);
  Step();
  Tap("ShareButton");
  Step(6);
  ASSERT_EQ(grab->asked, 1);
  EXPECT_TRUE(sheet->Requests().empty());
  EXPECT_FALSE(panel().buttonsHolders->activeSelf()) << "hidden until the frame is in";
  EXPECT_FLOAT_EQ(panel().shareItemHolder->localScale().x, 1.2f);

  grab->Deliver();
  StepUntil([&] { return !sheet->Requests().empty(); });
  ASSERT_EQ(sheet->Requests().size(), 1u);
  EXPECT_EQ(FilePixel(), fill);
  EXPECT_TRUE(panel().buttonsHolders->activeSelf());
  EXPECT_FLOAT_EQ(panel().shareItemHolder->localScale().x, 1.0f);
}

// The level moves on (the scene reloads) while the share's frame is on its way: the panel
// and its share go with the scene, and the late frame is dropped.
TEST_F(WinPanelLateShareTest, ASharePendingWhenTheSceneReloadsIsDropped) {
  Launch();
  AttachSharing();
  HoldCaptures();
  ShowPanel(70);
  Step();
  Tap("ShareButton");
  Step();
  ASSERT_EQ(grab->asked, 1);
  engine().LoadScene(1);
  Step(2);
  grab->Deliver();
  StepUntil([] { return false; });  // long enough for a late share to go out, were it kept
  EXPECT_TRUE(sheet->Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "shared img.png"));
}

TEST(ShareSheetTest, DesktopSheetLogsTheFileAndAnswersUnknown) {
  Engine engine;
  engine.log().SetEcho(false);
  ShareSheet sheet(ShareSheetOptions{"/nowhere/cache", true});
  sheet.Attach(engine);
  ASSERT_EQ(ShareSheet::Of(engine), &sheet);
  std::string answer = "none";
  sheet.Share({"/nowhere/cache/shared img.png", "s", "t"}, [&answer](ShareResult result, const std::string& target) {
    answer = std::string(ShareResultName(result)) + "|" + target;
  });
  EXPECT_EQ(answer, "Unknown|");
  EXPECT_TRUE(engine.log().Contains("Share sheet: /nowhere/cache/shared img.png"));
  sheet.Detach();
  EXPECT_EQ(ShareSheet::Of(engine), nullptr);
}

// The whole road from the finale: the panel shows with the rating once the hung necklace
// has been seen whole for 1.5 s (it lands 0.95 s after the completion), the collect button
// pays, and the fade brings the next customer.
TEST_F(WinPanelTest, CompletedLevelShowsThePanelAndCollectingLoadsTheNextCustomer) {
  Launch();
  LevelManager& level = *LevelManager::instance;
  ui().OnStartButtonPressed();
  StepSeconds(0.8);  // the level begins 0.75 s after the press
  testing::PutFrameInPlace(*session, 0);
  for (int press = 0; press < 6; ++press) level.OnNextButtonPressed();  // the last one runs the finale
  const float rating = ui().completedPercent;
  ASSERT_GE(rating, 35);
  ASSERT_EQ(StoredInt(std::string(store_keys::kLevel), -1), 2);  // advanced and saved at completion

  StepSeconds(2.4);
  EXPECT_FALSE(panel().gameObject().activeSelf());
  StepSeconds(0.1);
  EXPECT_TRUE(panel().gameObject().activeSelf());
  StepSeconds(1.7);
  const int earned = static_cast<int>(rating);
  EXPECT_EQ(panel().earnedValue, earned);
  EXPECT_EQ(panel().progressText->text, std::to_string(earned) + "%");
  EXPECT_EQ(panel().earnedCoinsText->text, std::to_string(earned));

  const int loads = engine().sceneLoadCount();
  Tap("CollectButton");
  StepSeconds(2.5 + 0.6);
  EXPECT_EQ(engine().sceneLoadCount(), loads + 1);
  EXPECT_EQ(GameManager::instance->currentLevel, 2);
  EXPECT_EQ(GameManager::instance->currentCoinAmount, earned);
  EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), -1), earned);
  // The new scene's panel waits for its own completion.
  EXPECT_FALSE(ui().winPanel->gameObject().activeSelf());
}


// --- the rewards pay once ----------------------------------------------------------------

// The player's presses on the win panel: taps where the buttons show (or showed: a tap
// where a hidden button was lands on the card), the back key, and two presses handled in
// one frame.
class RewardsPayOnceTest : public WinPanelTest {
 protected:
  void ShowPanelOnScreen(float value) {
    ShowPanel(value);
    Step();
    for (const char* name : {"CollectButton", "DoubleCoinsButton", "ShareButton"}) {
      const std::optional<Vector2> at = session->ScreenPointOf(name);
      ASSERT_TRUE(at) << name;
      spots[name] = *at;
    }
  }

  // "collect", "double", "share", "back", or two operations in one frame ("collect+double").
  void Press(const std::string& press) {
    if (press == "back") {
      engine().input().PressBack();
      Step();
    } else if (const size_t plus = press.find('+'); plus != std::string::npos) {
      Operate(press.substr(0, plus));
      Operate(press.substr(plus + 1));
      Step();
    } else {
      TapAt(spots.at(Spot(press)));
      if (press == "share") Step(3);  // the picture is taken and the panel comes back
    }
  }

  bool AnyRewardButtonPressable() {
    for (Button* button : panel().buttonsHolders->GetComponentsInChildren<Button>(true))
      if (button->interactable) return true;
    return false;
  }

  std::map<std::string, Vector2> spots;

 private:
  static std::string Spot(const std::string& press) {
    if (press == "collect") return "CollectButton";
    if (press == "double") return "DoubleCoinsButton";
    return "ShareButton";
  }
  void Operate(const std::string& press) {
    if (press == "collect")
      panel().OnNextLevelButtonPressed();
    else if (press == "double")
      panel().OnDoubleCoinsButtonPressed();
    else
      panel().OnShareScreen();
  }
};

struct RewardPresses {
  const char* name;
  std::vector<std::string> presses;
  int paid;  // in earned coins: 1 the normal reward, 2 the double one
};

void PrintTo(const RewardPresses& c, std::ostream* out) { *out << c.name; }

class RewardPressesTest : public RewardsPayOnceTest, public ::testing::WithParamInterface<RewardPresses> {};

TEST_P(RewardPressesTest, PaysOneRewardOnceAndMovesOnOnce) {
  SeedStore({{std::string(store_keys::kCoins), 40}});
  Launch();  // level 1: no prizes
  ShowPanelOnScreen(60);
  const int loads = engine().sceneLoadCount();
  for (const std::string& press : GetParam().presses) {
    SCOPED_TRACE(press);
    Press(press);
    EXPECT_FALSE(AnyRewardButtonPressable());  // from the first reward on, greyed or gone
  }
  StepSeconds(2.6);
  const int expected = 40 + 60 * GetParam().paid;
  EXPECT_EQ(game().currentCoinAmount, expected);
  EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), -1), expected);
  StepSeconds(2);
  EXPECT_EQ(engine().sceneLoadCount(), loads + 1);
  EXPECT_EQ(GameManager::instance->currentCoinAmount, expected);
  EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), -1), expected);
}

INSTANTIATE_TEST_SUITE_P(
    EveryOrder, RewardPressesTest,
    ::testing::Values(RewardPresses{"collect_twice", {"collect", "collect"}, 1},
                      RewardPresses{"double_twice", {"double", "double"}, 2},
                      RewardPresses{"double_then_collect", {"double", "collect"}, 2},
                      RewardPresses{"collect_then_double", {"collect", "double"}, 1},
                      RewardPresses{"collect_share_collect", {"collect", "share", "collect", "double"}, 1},
                      RewardPresses{"double_share_double", {"double", "share", "double", "collect"}, 2},
                      RewardPresses{"collect_back_key_collect", {"collect", "back", "back", "collect", "double"}, 1},
                      RewardPresses{"collect_and_double_in_one_frame", {"collect+double"}, 1},
                      RewardPresses{"double_twice_in_one_frame", {"double+double", "collect"}, 2},
                      RewardPresses{"collect_and_share_in_one_frame", {"collect+share", "collect"}, 1}),
    [](const ::testing::TestParamInfo<RewardPresses>& info) { return std::string(info.param.name); });

// The last customer of day 1 unlocks two items: each shows once, in order, however often
// the rewards and the prize button are pressed, and the next customer loads once.
TEST_F(RewardsPayOnceTest, PrizesShowOnceEachAfterTheRewardWhateverIsPressed) {
  SeedStore({{std::string(store_keys::kLevel), 2}});
  Launch();
  ASSERT_TRUE(game().isLastClientOfDay);
  const std::vector<SpriteRef> prizes = session->data()->lockedItemsData.GetSpriteForLevel(1);
  ASSERT_EQ(prizes.size(), 2u);
  ShowPanelOnScreen(70);
  const int loads = engine().sceneLoadCount();

  std::vector<SpriteRef> shown;
  Ref<GameObject> lastSeen;
  auto watch = [&] {
    if (GameObject* item = panel().unlockItem.get(); item && item != lastSeen.get()) {
      lastSeen = item;
      shown.push_back(item->transform().GetChild(0)->gameObject().GetComponent<Image>()->sprite);
    }
  };
  for (const char* press : {"collect", "share", "collect", "double", "collect+double"}) {
    Press(press);
    watch();
  }
  for (int frame = 0; frame < 160; ++frame) {  // the payment, 2.5 s after the first press
    Step();
    watch();
  }
  ASSERT_TRUE(panel().prizePanel->activeSelf());
  EXPECT_EQ(game().currentCoinAmount, 70);

  const std::optional<Vector2> unlock = session->ScreenPointOf("UnlockItemButton");
  ASSERT_TRUE(unlock);
  for (int press = 0; press < 3; ++press) {
    TapAt(*unlock);
    watch();
    for (const auto& [name, at] : spots) TapAt(at);  // under the prize panel's backdrop
    watch();
  }
  ASSERT_EQ(engine().sceneLoadCount(), loads) << "the fade is still under way";
  panel().OnUnlockItemButton();  // and once more with the fade under way
  EXPECT_FALSE(engine().Find("UnlockItemButton")->GetComponent<Button>()->interactable);
  EXPECT_EQ(shown, prizes);
  EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), -1), 70);
  StepSeconds(1);
  EXPECT_EQ(engine().sceneLoadCount(), loads + 1);
  EXPECT_EQ(GameManager::instance->currentCoinAmount, 70);
}

// --- a finished level's reward outlives the game ------------------------------------------

// When the game ends (closed, killed, out of battery) between the finale and the payment.
struct GameEnds {
  const char* name;
  const char* press;    // the reward button pressed first, or null for none
  double secondsAfter;  // game time from the press (or from the completion) to the end
  int paidByPanel;      // in earned coins: what the panel had paid by then
  int paidAtStart;      // what the next start pays
};

void PrintTo(const GameEnds& c, std::ostream* out) { *out << c.name; }

class LevelRewardTest : public WinPanelTest, public ::testing::WithParamInterface<GameEnds> {
 protected:
  int PaidAtStartLines() {
    int count = 0;
    for (const std::string& line : engine().log().DebugLines()) count += line.starts_with(kPaidAtStart) ? 1 : 0;
    return count;
  }
  static constexpr const char* kPaidAtStart = "Level reward paid at start: ";
};

// The finale stores the next level and the coins the panel owes in one commit; the payment
// clears what is owed in the commit that adds the coins. So whenever the game ends, the
// next start finds the reward either paid or owed, pays an owed one (the normal amount) with
// one line, and no start after pays it again.
TEST_P(LevelRewardTest, IsPaidOnceWhenTheGameEndsAnywhereBetweenFinaleAndPayment) {
  const GameEnds& c = GetParam();
  constexpr int kEarned = 82;
  const std::string coinsKey(store_keys::kCoins), levelKey(store_keys::kLevel),
      owedKey(store_keys::kPendingReward);
  SeedStore({{coinsKey, 40}});
  Launch();
  Tap("StartButton");
  StepSeconds(1.0);

  const int beforeFinale = testing::CommitsInLog(StorePath());
  ui().LevelCompleted(kEarned + 0.9f);
  EXPECT_EQ(testing::CommitsInLog(StorePath()) - beforeFinale, 1);
  EXPECT_EQ(StoredInt(levelKey, -1), 2);
  EXPECT_EQ(StoredInt(owedKey, -1), kEarned);
  EXPECT_EQ(StoredInt(coinsKey, -1), 40);
  if (c.press) {
    while (!panel().gameObject().activeSelf()) Step();
    Step(2);  // the rating has reached the panel
    const int beforePayment = testing::CommitsInLog(StorePath());
    Tap(c.press);
    StepSeconds(c.secondsAfter);
    if (c.paidByPanel > 0) {
      EXPECT_EQ(testing::CommitsInLog(StorePath()) - beforePayment, 1) << "the coins and the debt cleared together";
    }
  } else {
    StepSeconds(c.secondsAfter);
  }
  // What is on disk at the end: the level moved on, and the reward either paid or owed.
  EXPECT_EQ(StoredInt(levelKey, -1), 2);
  EXPECT_EQ(StoredInt(coinsKey, -1), 40 + c.paidByPanel * kEarned);
  EXPECT_EQ(StoredInt(owedKey, -1), c.paidByPanel > 0 ? -1 : kEarned);

  session.reset();  // the game ends
  const int expected = 40 + (c.paidByPanel + c.paidAtStart) * kEarned;
  Launch();
  EXPECT_EQ(game().currentLevel, 2);
  EXPECT_EQ(game().currentCoinAmount, expected);
  EXPECT_EQ(ui().coinsText.front()->text, std::to_string(expected));
  EXPECT_EQ(StoredInt(coinsKey, -1), expected);
  EXPECT_EQ(StoredInt(owedKey, -1), -1);
  EXPECT_EQ(PaidAtStartLines(), c.paidAtStart);
  if (c.paidAtStart > 0) {
    EXPECT_TRUE(engine().log().Contains(kPaidAtStart + std::to_string(kEarned)));
  }

  session.reset();
  Launch();  // and once more: nothing is owed any longer
  EXPECT_EQ(game().currentCoinAmount, expected);
  EXPECT_EQ(PaidAtStartLines(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, LevelRewardTest,
    ::testing::Values(GameEnds{"BeforeThePanelShows", nullptr, 0.5, 0, 1},
                      GameEnds{"OnThePanel", nullptr, 5.0, 0, 1},
                      GameEnds{"AfterCollectBeforeThePayment", "CollectButton", 1.0, 0, 1},
                      GameEnds{"AfterDoubleBeforeThePayment", "DoubleCoinsButton", 1.0, 0, 1},
                      GameEnds{"AfterCollectPaid", "CollectButton", 2.6, 1, 0},
                      GameEnds{"AfterDoublePaid", "DoubleCoinsButton", 2.6, 2, 0}),
    [](const ::testing::TestParamInfo<GameEnds>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
