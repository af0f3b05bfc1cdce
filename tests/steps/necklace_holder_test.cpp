#include "steps/necklace_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/necklace_scene.h"
#include "screens/ui_manager.h"
#include "steps/neacleas_holder.h"

namespace lb {
namespace {

constexpr float kDt = 1.0f / 60.0f;

EngineOptions QuietOptions() {
  EngineOptions options;
  options.echoLog = false;
  return options;
}

// Degrees between two rotations (atan2 keeps small angles exact, where acos of a dot
// near 1 would not).
float AngleBetween(const Quaternion& a, const Quaternion& b) {
  const Quaternion d = glm::conjugate(glm::normalize(a)) * glm::normalize(b);
  return 2 * std::atan2(glm::length(Vector3(d.x, d.y, d.z)), std::abs(d.w)) * kRad2Deg;
}

// The finale's holder: its own object under a parent turned 30 degrees, so world and local
// rotations differ, and the ring (mesh, spin, attach point) hidden beneath it. One frame is
// stepped so the frame time is 1/60 s.
class NecklaceHolderTest : public ::testing::Test {
 protected:
  NecklaceHolderTest() : engine(QuietOptions()) {
    {
      Engine::BuildScope scope(engine);
      GameObject* level = engine.CreateObject("Level");
      level->transform().SetLocalEulerAngles({0, 30, 0});
      GameObject* holderObject = engine.CreateObject("Holder", &level->transform());
      GameObject* ringObject = engine.CreateObject("Ring", &holderObject->transform());
      mesh = ringObject->AddComponent<MeshRenderer>();
      spin = ringObject->AddComponent<Rotate>();
      spin->SetEnabled(false);
      holder = holderObject->AddComponent<SelectingNeacklesHolder>();
      holder->holderMesh = mesh;
      holder->ring = ringObject->transform();
      holder->rotate = spin;
      ringObject->SetActive(false);
    }
    engine.Step(kDt);
  }

  Transform& spun() { return spin->transform(); }
  double Now() const { return engine.time().time; }

  Engine engine;
  MeshRenderer* mesh = nullptr;
  Rotate* spin = nullptr;
  SelectingNeacklesHolder* holder = nullptr;
};

TEST_F(NecklaceHolderTest, ShowingTheHolderShowsTheRingAndNeverPlays) {
  EXPECT_EQ(holder->gameStep, GameSteps::neaclesHolder);
  holder->StartStepPlaying();
  EXPECT_TRUE(holder->ring->gameObject().activeSelf());
  EXPECT_FALSE(holder->isPlaying);
  EXPECT_EQ(holder->GetRotateScript(), spin);
  holder->holderMesh = nullptr;
  EXPECT_EQ(holder->GetRotateScript(), nullptr);
}

TEST_F(NecklaceHolderTest, MaterialIdWrapsAroundTheMaterials) {
  const struct {
    int materials, id, expected;
  } cases[] = {{3, 5, 2}, {3, 0, 0}, {3, 3, 0}, {3, 2, 2}, {1, 7, 0}, {4, 41, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " of " + std::to_string(c.materials));
    holder->holdMaterials.clear();
    for (int i = 0; i < c.materials; ++i) {
      Material material;
      material.color = Color{0.1f * static_cast<float>(i + 1), 0, 0, 1};
      holder->holdMaterials.push_back(material);
    }
    holder->OnNeaclesHolderSelectButtonPressed(c.id);
    EXPECT_EQ(mesh->material.color.r, holder->holdMaterials[static_cast<size_t>(c.expected)].color.r);
    EXPECT_EQ(holder->holderId, c.id);
  }
}

TEST_F(NecklaceHolderTest, NoMaterialsLeaveTheMeshAsItIs) {
  mesh->material.color = Color{0.5f, 0.25f, 0.75f, 1};
  holder->OnNeaclesHolderSelectButtonPressed(5);
  EXPECT_EQ(mesh->material.color.g, 0.25f);
}

TEST_F(NecklaceHolderTest, SpinStartsOnlyAfterItsWait) {
  holder->StartStepPlaying();
  const double start = Now();
  holder->EnableRotation();
  while (Now() - start < SelectingNeacklesHolder::kSpinStartWait - kDt / 2) {
    EXPECT_FALSE(spin->enabled()) << "at " << Now() - start;
    engine.Step(kDt);
  }
  EXPECT_TRUE(spin->enabled());
  EXPECT_NEAR(Now() - start, 1.6, 1e-4);

  // Ten degrees per second about its own up axis.
  const Quaternion before = spun().localRotation();
  for (int i = 0; i < 60; ++i) engine.Step(kDt);
  EXPECT_LT(AngleBetween(spun().localRotation(), before * Euler(0, 10, 0)), 0.01f);

  holder->DisableRotation();
  EXPECT_FALSE(spin->enabled());
  EXPECT_LT(AngleBetween(spun().rotation(), Quaternion(1, 0, 0, 0)), 1e-3f);  // world, not local
  engine.Step(kDt);
  EXPECT_LT(AngleBetween(spun().rotation(), Quaternion(1, 0, 0, 0)), 1e-3f);
}

// Enable and disable in every order, a spin start still pending or not: the latest call
// wins, so the win panel's share (disable, then enable two frames later) always gets a
// necklace standing still for its picture, whenever the finale's spin was asked for.
struct SpinCall {
  double at;  // seconds from the first call
  bool enable;
};
struct SpinCheck {
  double at;
  bool spinning;
};
struct SpinCase {
  const char* name;
  std::vector<SpinCall> calls;
  std::vector<SpinCheck> checks;
};
void PrintTo(const SpinCase& c, std::ostream* out) { *out << c.name; }

class SpinOrderTest : public NecklaceHolderTest, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinOrderTest, TheLatestOfEnableAndDisableWins) {
  const SpinCase& c = GetParam();
  holder->StartStepPlaying();
  const auto frameOf = [](double seconds) { return static_cast<int>(std::lround(seconds / kDt)); };
  int last = 0;
  for (const SpinCheck& check : c.checks) last = std::max(last, frameOf(check.at));
  bool straightened = false;  // a disable set the necklace straight
  for (int frame = 0; frame <= last; ++frame) {
    for (const SpinCall& call : c.calls)
      if (frameOf(call.at) == frame) {
        call.enable ? holder->EnableRotation() : holder->DisableRotation();
        straightened = straightened || !call.enable;
      }
    for (const SpinCheck& check : c.checks)
      if (frameOf(check.at) == frame) {
        EXPECT_EQ(spin->enabled(), check.spinning) << "at " << check.at << " s";
        if (!check.spinning && straightened) {
          EXPECT_LT(AngleBetween(spun().rotation(), Quaternion(1, 0, 0, 0)), 1e-3f) << "still at " << check.at << " s";
        }
      }
    engine.Step(kDt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SpinOrderTest,
    ::testing::Values(
        SpinCase{"disableInsideTheWait", {{0, true}, {0.5, false}}, {{1.0, false}, {1.7, false}, {3.5, false}}},
        SpinCase{"disableAtTheLastFrameOfTheWait", {{0, true}, {1.55, false}}, {{1.7, false}, {3.0, false}}},
        SpinCase{"enableDisableEnable", {{0, true}, {0.5, false}, {0.6, true}},
                 {{1.7, false}, {2.15, false}, {2.25, true}}},
        // The share over a spinning necklace: still for the picture, then the spin again.
        SpinCase{"shareWhileSpinning", {{0, true}, {2.0, false}, {2.04, true}},
                 {{1.7, true}, {2.02, false}, {3.6, false}, {3.7, true}}},
        // The share pressed while the finale's spin was still waiting to start.
        SpinCase{"shareInsideTheFinalesWait", {{0, true}, {1.0, false}, {1.04, true}},
                 {{1.02, false}, {1.7, false}, {2.6, false}, {2.7, true}}},
        // A second enable while one is pending changes nothing; a disable drops both.
        SpinCase{"enableTwice", {{0, true}, {1.0, true}}, {{1.55, false}, {1.65, true}, {3.0, true}}},
        SpinCase{"enableTwiceThenDisable", {{0, true}, {1.0, true}, {1.2, false}}, {{1.7, false}, {2.7, false}}},
        SpinCase{"disableBeforeAnyEnable", {{0, false}, {0.1, true}}, {{1.65, false}, {1.75, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NecklaceHolderTest, OneRoundWaitsTwoSecondsThenTurnsTo345In3Point5) {
  holder->StartStepPlaying();
  const double start = Now();
  holder->RotateForOneRound();
  while (Now() - start < SelectingNeacklesHolder::kOneRoundWait - kDt / 2) {
    EXPECT_LT(AngleBetween(spun().localRotation(), Quaternion(1, 0, 0, 0)), 1e-4f) << "at " << Now() - start;
    engine.Step(kDt);
  }
  // The wait ended in this frame: the first step of the turn is already set.
  EXPECT_NEAR(Now() - start, 2.0, 1e-4);
  int frames = 1;
  float clock = kDt;
  for (; clock < 3.5f + kDt / 2; clock = kDt * static_cast<float>(++frames)) {
    SCOPED_TRACE("turn frame " + std::to_string(frames));
    const float expected = 345 * std::min(clock / 3.5f, 1.0f);
    EXPECT_LT(AngleBetween(spun().rotation(), Euler(0, expected, 0)), 0.01f);
    engine.Step(kDt);
  }
  for (int i = 0; i < 120; ++i) engine.Step(kDt);
  EXPECT_LT(AngleBetween(spun().rotation(), Euler(0, 345, 0)), 0.01f);  // stays short of a full turn
  EXPECT_FALSE(spin->enabled());
}

TEST(RotateTest, SpinsAboutItsOwnAxisOnlyWhileEnabled) {
  Engine engine(QuietOptions());
  GameObject* object = engine.CreateObject("Spinner");
  const Quaternion tilt = Euler(0, 0, 40);
  object->transform().SetLocalRotation(tilt);
  auto* spin = object->AddComponent<Rotate>();
  EXPECT_EQ(spin->axis, Vector3(0, 1, 0));
  EXPECT_EQ(spin->speed, 10);
  spin->axis = {2, 0, 0};  // its length does not matter
  spin->speed = 90;
  for (int i = 0; i < 60; ++i) engine.Step(kDt);
  EXPECT_LT(AngleBetween(object->transform().localRotation(), tilt * Euler(90, 0, 0)), 0.01f);
  spin->SetEnabled(false);
  const Quaternion stopped = object->transform().localRotation();
  for (int i = 0; i < 10; ++i) engine.Step(kDt);
  EXPECT_EQ(object->transform().localRotation(), stopped);
}

TEST(AnimationCurveTest, JoinsKeysWithLinesAndHoldsTheEnds) {
  const AnimationCurve curve{{{0.2f, 0}, {0.6f, 2}, {1, 1}}};
  const struct {
    float time, value;
  } cases[] = {{-1, 0}, {0.2f, 0}, {0.4f, 1}, {0.6f, 2}, {0.8f, 1.5f}, {1, 1}, {3, 1}};
  for (const auto& c : cases) EXPECT_NEAR(curve.Evaluate(c.time), c.value, 1e-6f) << "at " << c.time;
  EXPECT_EQ(AnimationCurve{}.Evaluate(0.5f), 1);
}

// A pendant with its resin surface as a child (scaled on x and z too, so the rise must
// keep them) and a HUD whose next button and progress fill the rise drives.
class PendantTest : public ::testing::Test {
 protected:
  PendantTest() : engine(QuietOptions()) {
    engine.Step(kDt);  // the frame time is 1/60 s from here on
    Engine::BuildScope scope(engine);
    GameObject* hud = engine.CreateObject("HUD");
    ui = hud->AddComponent<UIManager>();
    nextButton = engine.CreateObject("NextButton", &hud->transform());
    nextButton->SetActive(false);
    ui->nextButton = nextButton;
    ui->counterFillImage = engine.CreateObject("Fill", &hud->transform())->AddComponent<Image>();

    GameObject* frame = engine.CreateObject("Frame");
    pendant = frame->AddComponent<NeacleasHolder>();
    GameObject* resin = engine.CreateObject("Resin", &frame->transform());
    resin->transform().SetLocalPosition({0.3f, 0.01f, -0.2f});
    resin->transform().SetLocalScale({2, 0.05f, 3});
    pendant->drawArea = resin->AddComponent<MeshRenderer>();
    pendant->yPosFromTo = {0.01f, 0.05f};
    GameObject* photo = engine.CreateObject("PhotoFrame", &frame->transform());
    pendant->hasPhotoFrame = true;
    PhotoFrame* frameOfPhoto = photo->AddComponent<PhotoFrame>();
    frameOfPhoto->meshRenderer = photo->AddComponent<MeshRenderer>();
    frameOfPhoto->meshRenderer->material.color = Color{0.9f, 0.9f, 0.9f, 1};
    frameOfPhoto->plusIcon = engine.CreateObject("Plus", &photo->transform());
    pendant->photoFrame = frameOfPhoto;
    photo->SetActive(false);
  }

  Transform& surface() { return pendant->drawArea->transform(); }

  Engine engine;
  UIManager* ui = nullptr;
  GameObject* nextButton = nullptr;
  NeacleasHolder* pendant = nullptr;
};

TEST_F(PendantTest, PouringInBurstsAddsUpAndShowsNextOnce) {
  engine.Step(kDt);  // Start records the rise
  EXPECT_EQ(pendant->riseTime, 3);
  auto pour = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      pendant->Rise();
      engine.Step(kDt);
    }
  };
  auto expectLevel = [&](float t) {
    EXPECT_NEAR(surface().localScale().y, 0.05f + 0.1f * t, 1e-5f);
    EXPECT_NEAR(surface().localPosition().y, 0.01f + 0.04f * t, 1e-5f);
    EXPECT_EQ(surface().localScale().x, 2);
    EXPECT_EQ(surface().localScale().z, 3);
    EXPECT_EQ(surface().localPosition().x, 0.3f);
    EXPECT_EQ(surface().localPosition().z, -0.2f);
  };

  pour(60);
  expectLevel(1.0f / 3);
  EXPECT_NEAR(ui->counterFillImage->fillAmount, 1.0f / 3, 1e-5f);
  engine.Step(kDt);  // a pause in pouring changes nothing
  engine.Step(kDt);
  expectLevel(1.0f / 3);

  // The button shows in the very call that makes the poured time reach riseTime.
  while (pendant->currentRiseTime < pendant->riseTime) {
    ASSERT_FALSE(nextButton->activeSelf()) << pendant->currentRiseTime;
    pour(1);
    ASSERT_LT(pendant->currentRiseTime, 3.1f);
  }
  EXPECT_TRUE(nextButton->activeSelf());
  EXPECT_TRUE(pendant->done);
  expectLevel(1);

  nextButton->SetActive(false);
  pour(60);
  EXPECT_FALSE(nextButton->activeSelf());  // not shown again
  expectLevel(1);
  // The fill is the raw share poured, past 1.
  EXPECT_NEAR(ui->counterFillImage->fillAmount, pendant->currentRiseTime / 3, 1e-6f);
  EXPECT_GT(ui->counterFillImage->fillAmount, 1.3f);
}

TEST_F(PendantTest, GrowInFollowsTheCurveThenEndsAtFullSize) {
  // The curve ends at 2: the grow-in still settles at full size.
  const AnimationCurve curve{{{0, 0}, {1, 2}}};
  pendant->startAnimationCurve = curve;
  GameObject& frame = pendant->gameObject();
  frame.SetActive(false);
  frame.SetActive(true);  // runs the first frame of the grow-in at once
  std::vector<float> scales;
  for (int i = 0; i < 40; ++i) {
    const Vector3 s = frame.transform().localScale();
    EXPECT_EQ(s.x, s.y);
    EXPECT_EQ(s.y, s.z);
    scales.push_back(s.x);
    engine.Step(kDt);
  }
  // Frame k shows the curve at the clock after k + 1 frame times.
  size_t k = 0;
  for (float clock = kDt; clock < 0.3f; clock += kDt, ++k)
    EXPECT_NEAR(scales[k], curve.Evaluate(clock / 0.3f), 1e-5f) << "frame " << k;
  EXPECT_NEAR(scales[k], 2, 1e-5f);  // the clock reached the end of the curve
  for (size_t i = k + 1; i < scales.size(); ++i) EXPECT_EQ(scales[i], 1) << "frame " << i;
}

TEST_F(PendantTest, PhotoFrameStates) {
  pendant->frameAngle = {10, -60};
  Transform& photo = pendant->photoFrame->transform();
  const struct {
    const char* call;
    bool active, open;
    float angle;
  } cases[] = {
      {"activate", true, false, 0}, {"open", true, true, -60}, {"close", true, false, 10},
      {"open", true, true, -60},    {"disable", false, true, -60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string call = c.call;
    if (call == "activate") pendant->ActivateFrame();
    if (call == "open") pendant->SetFrameState(true);
    if (call == "close") pendant->SetFrameState(false);
    if (call == "disable") pendant->DisableFrame();
    EXPECT_EQ(photo.gameObject().activeSelf(), c.active);
    EXPECT_EQ(pendant->frameOpen, c.open);
    if (call != "activate") {
      EXPECT_LT(AngleBetween(photo.localRotation(), Euler(0, 0, c.angle)), 1e-3f);
    }
  }
}

TEST_F(PendantTest, APhotoFillsTheFrameOnceAndHidesThePlus) {
  PhotoFrame& frame = *pendant->photoFrame;
  pendant->ActivateFrame();
  ASSERT_TRUE(frame.plusIcon->activeSelf());
  auto photo = std::make_shared<Texture>(8, 8);
  frame.SetFramePhoto(photo);
  EXPECT_EQ(frame.meshRenderer->material.mainTexture, photo);
  EXPECT_EQ(frame.Photo(), photo);
  EXPECT_EQ(frame.meshRenderer->material.color, (Color{1, 1, 1, 1}));  // shown untinted
  EXPECT_TRUE(frame.photoSelected);
  EXPECT_FALSE(frame.plusIcon->activeSelf());
  EXPECT_TRUE(engine.log().ErrorLines().empty());
}

TEST_F(PendantTest, APhotoForAMaterialTheFrameLacksIsLoggedButStillFillsIt) {
  PhotoFrame& frame = *pendant->photoFrame;
  frame.materialIndex = 2;
  frame.SetFramePhoto(std::make_shared<Texture>(8, 8));
  EXPECT_FALSE(frame.meshRenderer->material.mainTexture);
  EXPECT_TRUE(engine.log().Contains("Photo frame has no material 2 to show the photo on"));
  EXPECT_TRUE(frame.photoSelected);
  EXPECT_FALSE(frame.plusIcon->activeSelf());
}

TEST_F(PendantTest, AFrameWithoutAPhotoFrameIgnoresTheFrameCalls) {
  pendant->photoFrame = nullptr;
  pendant->ActivateFrame();
  pendant->SetFrameState(true);
  pendant->DisableFrame();
  EXPECT_TRUE(pendant->frameOpen);
}

// The holder the scene builds: it stays active so its timed turns run, the ring hides the
// stand until the UV step ends, and the pendant hangs under the spinning ring.
TEST(NecklaceSceneTest, BuildsAHolderWhoseRingSpinsWithThePendant) {
  const std::shared_ptr<const GameContent> content = BuildGameContent();
  Engine engine(QuietOptions());
  SelectingNeacklesHolder* holder = nullptr;
  {
    Engine::BuildScope scope(engine);
    GameObject* level = engine.CreateObject("Level");
    holder = BuildNecklaceHolder(engine, *content, *level);
  }
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->gameObject().activeInHierarchy());
  ASSERT_TRUE(holder->ring && holder->attachPoint && holder->holderMesh && holder->rotate);
  EXPECT_FALSE(holder->ring->gameObject().activeSelf());
  EXPECT_EQ(holder->GetRotateScript(), holder->rotate.get());
  EXPECT_FALSE(holder->rotate->enabled());
  EXPECT_TRUE(holder->attachPoint->IsChildOf(holder->rotate->transform()));
  ASSERT_EQ(holder->holdMaterials.size(), 3u);
  holder->OnNeaclesHolderSelectButtonPressed(5);
  EXPECT_EQ(holder->holderMesh->material.color.r, holder->holdMaterials[2].color.r);
  EXPECT_EQ(holder->holderMesh->material.color.b, holder->holdMaterials[2].color.b);
}

}  // namespace
}  // namespace lb
