// The reactions: an emoji pops up at a random place inside its range and fades out after
// its time; a second request for the same face only moves it and the first timer still
// ends it; different faces show together; the praise word shares one holder the same way;
// and the game scene builds its faces hidden and out of the pointer's way.

#include "customer/reactions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "effects/ui_animations.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace lb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kFade = 0.25f;

class ReactionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::BuildScope scope(engine);
    GameObject* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    manager = engine.CreateObject("Reactions")->AddComponent<EmojiParticles_Manager>();
    for (const char* name : {"Happy", "Love"}) manager->goodEmojisAnimated.emplace_back(Face(*canvas, name));
    manager->badEmojisAnimated.emplace_back(Face(*canvas, "Sad"));

    words = canvas->AddComponent<TextEffect>();
    GameObject* holder = engine.CreateObject("Holder", &canvas->transform());
    words->holder = holder->AddComponent<RectTransform>();
    words->effectText = holder->AddComponent<Text>();
    words->textEffectData.phrases = {"Lovely!", "Wow!"};
    burst = engine.CreateObject("Burst")->AddComponent<ParticleSystem>();
    words->wordsBgParticles.emplace_back(burst);
    holder->SetActive(false);
  }

  CanvasGroubAlphaAnim* Face(GameObject& canvas, const char* name) {
    GameObject* face = engine.CreateObject(name, &canvas.transform());
    face->AddComponent<RectTransform>();
    face->AddComponent<CanvasGroup>();
    auto* fade = face->AddComponent<CanvasGroubAlphaAnim>();
    fade->timeAll = kFade;
    face->SetActive(false);
    return fade;
  }
  GameObject& Good(int i) { return manager->goodEmojisAnimated[static_cast<size_t>(i)]->gameObject(); }
  Vector2 PlaceOf(GameObject& object) { return object.GetComponent<RectTransform>()->anchoredPosition; }
  void Seconds(double seconds) {
    const double end = engine.time().time + seconds;
    while (engine.time().time < end - 1e-6) engine.Step(kFrame);
  }

  Engine engine{EngineOptions{.echoLog = false}};
  EmojiParticles_Manager* manager = nullptr;
  TextEffect* words = nullptr;
  ParticleSystem* burst = nullptr;
};

TEST_F(ReactionsTest, AFaceShowsInsideItsRangeAndFadesOutAfterItsTime) {
  for (int round = 0; round < 40; ++round) {
    manager->PlayGoodAnimatedEmoji(round % 2);
    const Vector2 at = PlaceOf(Good(round % 2));
    EXPECT_GE(at.x, -350);
    EXPECT_LE(at.x, 349);
    EXPECT_GE(at.y, -400);
    EXPECT_LE(at.y, 499);
    EXPECT_EQ(at.x, static_cast<float>(static_cast<int>(at.x)));  // whole canvas units
  }
  Seconds(3);
  manager->PlayGoodAnimatedEmoji(0);
  EXPECT_TRUE(Good(0).activeSelf());
  Seconds(manager->emojiTime - 0.1);
  EXPECT_TRUE(Good(0).activeSelf());
  Seconds(0.1 + kFade + 0.05);
  EXPECT_FALSE(Good(0).activeSelf());
}

TEST_F(ReactionsTest, ASecondRequestForAShowingFaceMovesItAndTheFirstTimerStillEndsIt) {
  manager->PlayGoodAnimatedEmoji(0);
  const Vector2 first = PlaceOf(Good(0));
  Seconds(1);
  const float alpha = Good(0).GetComponent<CanvasGroup>()->alpha;
  manager->PlayGoodAnimatedEmoji(0);
  Vector2 second = PlaceOf(Good(0));
  for (int tries = 0; second == first && tries < 10; ++tries) {  // the same place by chance: ask again
    manager->PlayGoodAnimatedEmoji(0);
    second = PlaceOf(Good(0));
  }
  EXPECT_NE(second, first);
  engine.Step(kFrame);
  EXPECT_GE(Good(0).GetComponent<CanvasGroup>()->alpha, alpha);  // no new fade-in from nothing
  Seconds(1 + kFade + 0.05);  // two seconds after the first request, and its fade
  EXPECT_FALSE(Good(0).activeSelf());
  Seconds(1.5);  // the second timer finds it hidden and leaves it so
  EXPECT_FALSE(Good(0).activeSelf());
  EXPECT_TRUE(engine.log().ErrorLines().empty());
}

// Next presses in quick succession: the face asked for twice while it showed has two
// timers; once the first has hidden it, a third request shows it afresh, and the second
// timer must leave that new showing its full time.
TEST_F(ReactionsTest, AnEarlierShowingsTimerLeavesAFreshShowingItsFullTime) {
  manager->PlayGoodAnimatedEmoji(0);
  Seconds(1);
  manager->PlayGoodAnimatedEmoji(0);  // still showing: its timer ends at 3 s
  Seconds(1 + kFade + 0.05);
  ASSERT_FALSE(Good(0).activeSelf()) << "the first timer ended the first showing";
  Seconds(0.2);
  manager->PlayGoodAnimatedEmoji(0);  // shown afresh at 2.5 s
  ASSERT_TRUE(Good(0).activeSelf());
  Seconds(manager->emojiTime - 0.1);  // past the second timer's 3 s
  EXPECT_TRUE(Good(0).activeSelf()) << "cut short by an earlier showing's timer";
  EXPECT_GT(Good(0).GetComponent<CanvasGroup>()->alpha, 0.99f);
  Seconds(0.1 + kFade + 0.05);
  EXPECT_FALSE(Good(0).activeSelf()) << "its own timer still ends it";
}

TEST_F(ReactionsTest, DifferentFacesShowTogetherAndRandomPicksStayInTheirList) {
  manager->PlayGoodAnimatedEmoji(0);
  manager->PlayGoodAnimatedEmoji(1);
  EXPECT_TRUE(Good(0).activeSelf());
  EXPECT_TRUE(Good(1).activeSelf());
  GameObject& bad = manager->badEmojisAnimated[0]->gameObject();
  EXPECT_FALSE(bad.activeSelf());
  for (int i = 0; i < 20; ++i) manager->PlayRandomGoodAnimatedEmoji();
  EXPECT_FALSE(bad.activeSelf());
  manager->PlayRandomBadAnimatedEmoji();
  EXPECT_TRUE(bad.activeSelf());
  EXPECT_EQ(manager->goodEmojisPlayed, 22);
  EXPECT_EQ(manager->badEmojisPlayed, 1);
  manager->PlayGoodAnimatedEmoji(7);  // no such face: nothing shows, nothing breaks
}

TEST_F(ReactionsTest, TwoWordsShareTheHolderAndTheFirstTimerHidesIt) {
  GameObject& holder = words->holder->gameObject();
  words->Play();
  EXPECT_TRUE(holder.activeSelf());
  const std::string& said = words->effectText->text;
  EXPECT_TRUE(said == "Lovely!" || said == "Wow!") << said;
  EXPECT_EQ(burst->playCount(), 1);
  const Vector2 at = words->holder->anchoredPosition;
  EXPECT_GE(at.x, -250);
  EXPECT_LE(at.x, 249);
  EXPECT_GE(at.y, -325);
  EXPECT_LE(at.y, 399);
  Seconds(1);
  words->Play("Perfect!");
  EXPECT_EQ(words->effectText->text, "Perfect!");
  EXPECT_EQ(burst->playCount(), 1);  // a given word comes without particles
  Seconds(1.05);
  EXPECT_FALSE(holder.activeSelf());
}

TEST_F(ReactionsTest, OnlyTheFirstManagerAndWordEffectRegister) {
  EXPECT_EQ(EmojiParticles_Manager::instance.get(), manager);
  EXPECT_EQ(TextEffect::instance.get(), words);
  GameObject* second = nullptr;
  {
    Engine::BuildScope scope(engine);
    second = engine.CreateObject("Second");
    second->AddComponent<EmojiParticles_Manager>();
    second->AddComponent<TextEffect>();
  }
  Ref<GameObject> secondRef(*second);
  engine.Step(kFrame);
  EXPECT_FALSE(secondRef);  // the second manager took its object with it
  EXPECT_EQ(EmojiParticles_Manager::instance.get(), manager);
  EXPECT_EQ(TextEffect::instance.get(), words);
}

class ReactionsInGameTest : public testing::GameFixture {};

TEST_F(ReactionsInGameTest, TheSceneHasHiddenFacesThatNeverTakeThePointer) {
  Launch();
  EmojiParticles_Manager& emojis = *EmojiParticles_Manager::instance;
  ASSERT_EQ(emojis.goodEmojisAnimated.size(), 3u);
  ASSERT_EQ(emojis.badEmojisAnimated.size(), 2u);
  for (const auto& face : emojis.goodEmojisAnimated) {
    ASSERT_TRUE(face);
    EXPECT_FALSE(face->gameObject().activeSelf());
    EXPECT_TRUE(face->gameObject().GetComponent<Image>()->sprite);
  }
  emojis.PlayGoodAnimatedEmoji(0);
  const Vector2 centre = emojis.goodEmojisAnimated[0]->gameObject().GetComponent<RectTransform>()->ScreenRect().center();
  Step();
  // Whatever lies under the face takes the pointer, never the face: over the pendant it
  // would swallow a pour.
  GameObject& face = emojis.goodEmojisAnimated[0]->gameObject();
  for (GameObject* hit : EventSystem::current->RaycastAll(centre)) EXPECT_NE(hit, &face);
  ASSERT_TRUE(TextEffect::instance);
  EXPECT_FALSE(TextEffect::instance->textEffectData.phrases.empty());
}

}  // namespace
}  // namespace lb
