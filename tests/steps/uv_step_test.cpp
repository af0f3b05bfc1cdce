// The UV curing step driven by touches on a small workbench: a camera looking straight down
// on a hittable pendant (and a decoy on another layer), a scanner with a lamp and its light,
// the HUD's next button and progress tracker, the hum and the end clip. Then the real
// scanner in the game scene, held over the pendant until it is cured.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "core/level_manager.h"
#include "customer/swipe_hint.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "scenes/uv_scene.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/frame_step.h"
#include "steps/uv_step.h"

namespace lb {
namespace {

// A power of two, so that frame times add up to whole seconds exactly.
constexpr float kDt = 1 / 64.0f;
constexpr int kFramesPerSecond = 64;
constexpr int kDecoyLayer = 3;

// A 2 x 2 quad lying in the XZ plane, facing up.
MeshRef FloorQuad() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "floor";
  mesh->positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  mesh->normals.assign(4, Vector3(0, 1, 0));
  mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh->indices = {0, 2, 1, 0, 3, 2};
  return mesh;
}

AudioClipRef Clip(const char* name, float seconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = 1000;
  clip->samples.assign(static_cast<size_t>(seconds * 1000), 0.1f);
  return clip;
}

bool Near(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) { return glm::length(a - b) < tolerance; }
bool SameRotation(const Quaternion& a, const Quaternion& b) { return std::fabs(glm::dot(a, b)) > 1 - 1e-5f; }

class UvStepTest : public ::testing::Test {
 protected:
  UvStepTest() {
    EngineOptions options;
    options.echoLog = false;
    engine = std::make_unique<Engine>(std::move(options));
    world.Attach(*engine);
    audio.Attach(*engine);
    Engine::BuildScope build(*engine);

    GameObject* cameraObject = engine->CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform().SetPosition({0, 3, 0});
    cameraObject->transform().SetEulerAngles({90, 0, 0});
    cameraObject->AddComponent<Camera>();

    engine->CreateObject("EventSystem")->AddComponent<EventSystem>();
    GameObject* canvas = engine->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    // A panel over the middle of the screen, switched on by the tests that need it.
    uiPanel = engine->CreateObject("Panel", &canvas->transform());
    auto* rect = uiPanel->AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = Vector2(0.5f, 0.5f);
    rect->sizeDelta = Vector2(200, 200);
    uiPanel->AddComponent<Image>();
    uiPanel->SetActive(false);
    GameObject* handObject = engine->CreateObject("Hand", &canvas->transform());
    handObject->AddComponent<RectTransform>()->sizeDelta = Vector2(100, 100);
    auto* handImage = handObject->AddComponent<Image>();
    handImage->raycastTarget = false;
    hand = handObject->AddComponent<SwipeHintImage>();
    hand->targetImgRect = handImage;

    ui = engine->CreateObject("UI")->AddComponent<UIManager>();
    nextButton = engine->CreateObject("NextButton", &canvas->transform());
    nextButton->SetActive(false);
    ui->nextButton = nextButton;
    tracker = engine->CreateObject("Tracker", &canvas->transform());
    ui->counterFillImage = engine->CreateObject("Fill", &tracker->transform())->AddComponent<Image>();
    ui->remainProgressText = engine->CreateObject("Count", &tracker->transform())->AddComponent<Text>();
    tracker->SetActive(false);

    GameObject* audioObject = engine->CreateObject("AudioManager");
    auto* effects = audioObject->AddComponent<AudioSource>();
    audioObject->AddComponent<AudioManagerMain>()->effectsSource = effects;

    GameObject* resinObject = engine->CreateObject("Resin");
    resin = resinObject->AddComponent<MeshRenderer>();
    resin->mesh = FloorQuad();
    resin->material.color = Color{1, 1, 1, 0.82f};
    resinObject->AddComponent<MeshCollider>();
    // Off to the right, on a layer the curing ray does not test.
    GameObject* decoy = engine->CreateObject("Decoy");
    decoy->transform().SetPosition({3, 0, 0});
    decoy->AddComponent<MeshRenderer>()->mesh = FloorQuad();
    decoy->AddComponent<MeshCollider>();
    decoy->SetLayer(kDecoyLayer);

    // One unit above the scanner's rest is 2 from the camera: the held scanner hovers one
    // unit above the pendant, straight under the finger.
    GameObject* scannerObject = engine->CreateObject("Scanner");
    scannerObject->transform().SetPosition({1.2f, 0.4f, 0});
    scanner = scannerObject->AddComponent<UvScanner>();
    GameObject* lampObject = engine->CreateObject("Lamp", &scannerObject->transform());
    lampObject->transform().SetLocalScale(kRest);
    scanner->scannerUV = &lampObject->transform();
    scanner->startScale = kRest;
    scanner->endScale = kHeld;
    scanner->glow = lampObject->AddComponent<Light>();
    scanner->glow->intensity = 0;
    scanner->glowIntensity = 2;
    scannerObject->SetActive(false);

    GameObject* stepObject = engine->CreateObject("UVStep");
    step = stepObject->AddComponent<UVStep_Manager>();
    step->uvScanner = scanner;
    step->targetLayer = 1 << 0;
    hum = stepObject->AddComponent<AudioSource>();
    hum->clip = Clip("uvHum", 1);
    hum->loop = true;
    step->uvSoundsource = hum;
    step->uvEndSound = endClip;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine->Step(kDt);
      audio.Update(kDt);
    }
  }
  void StartCuring(bool hint = false) {
    Step();
    step->StartStepPlaying(resin, hint);
  }
  // A press at `at` (its frame only presses), `frames` frames resting there, a release.
  void Hold(Vector2 at, int frames) {
    engine->input().PointerDown(at);
    Step();
    Step(frames);
    engine->input().PointerUp(at);
    Step();
  }
  Vector2 Centre() const { return {1080 / 2.0f, 1920 / 2.0f}; }
  // Over the decoy, whose layer the ray skips, and over nothing at all.
  Vector2 OverDecoy() const {
    const Vector3 p = Camera::Main(*engine)->WorldToScreenPoint({3, 1, 0});
    return {p.x, p.y};
  }
  Vector2 OverNothing() const { return {1070, 10}; }
  int Vibrations(int milliseconds) const {
    int count = 0;
    for (const auto& request : engine->app().haptics().Requests()) count += request.milliseconds == milliseconds;
    return count;
  }
  int EndSounds() const {
    int count = 0;
    for (const auto& voice : static_cast<const NullAudioDevice&>(audio.device()).Voices()) count += voice.clip == endClip;
    return count;
  }
  float Fill() const { return ui->counterFillImage->fillAmount; }
  Vector3 LampScale() const { return scanner->scannerUV->localScale(); }

  const Vector3 kRest{1, 0.1f, 1};
  const Vector3 kHeld{1.2f, 1, 1.2f};
  AudioClipRef endClip = Clip("uvEnd", 30);  // long enough that every play is still heard
  PhysicsWorld world;
  AudioSystem audio;  // outlive the engine
  std::unique_ptr<Engine> engine;
  GameObject* uiPanel = nullptr;
  SwipeHintImage* hand = nullptr;
  UIManager* ui = nullptr;
  GameObject* nextButton = nullptr;
  GameObject* tracker = nullptr;
  MeshRenderer* resin = nullptr;
  UvScanner* scanner = nullptr;
  UVStep_Manager* step = nullptr;
  AudioSource* hum = nullptr;
};

TEST_F(UvStepTest, StartShowsScannerAndEmptyTrackerAndTakesDepthFromOneUnitAboveIt) {
  ui->counterFillImage->fillAmount = 0.7f;  // left over from the pouring
  StartCuring();
  EXPECT_TRUE(step->isPlaying);
  EXPECT_TRUE(scanner->gameObject().activeSelf());
  EXPECT_TRUE(tracker->activeSelf());
  EXPECT_FLOAT_EQ(Fill(), 0);
  EXPECT_EQ(step->targetMesh.get(), resin);
  EXPECT_EQ(step->curing.get(), resin);
  EXPECT_TRUE(Near(step->scannerStartPos, {1.2f, 0.4f, 0}));
  EXPECT_NEAR(step->castDistance, 2, 1e-5f);
  // Nothing is cured by starting: the resin keeps its own look until the first cure.
  EXPECT_EQ(resin->material.color, (Color{1, 1, 1, 0.82f}));
}

// Curing time adds up over any number of presses; the next button is asked for once, the
// moment it reaches RiseTime; the tint stops at endcolor while time and fill run on.
TEST_F(UvStepTest, CuringAddsUpAcrossPressesAndAsksForNextOnce) {
  struct Case {
    const char* what;
    std::vector<int> presses;  // cured frames per press, 4 s in all
  };
  const Case cases[] = {
      {"one long hold", {4 * kFramesPerSecond}},
      {"three presses", {kFramesPerSecond, kFramesPerSecond, 2 * kFramesPerSecond}},
      {"a tap's worth then the rest", {1, 4 * kFramesPerSecond - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    step->CurrrentTime = 0;
    step->done = false;
    nextButton->SetActive(false);
    StartCuring();
    int cured = 0;
    for (size_t press = 0; press < c.presses.size(); ++press) {
      engine->input().PointerDown(Centre());
      Step();
      for (int frame = 0; frame < c.presses[press]; ++frame) {
        Step();
        ++cured;
        if (cured == 2 * kFramesPerSecond) {
          EXPECT_FLOAT_EQ(step->CurrrentTime, 2);
          EXPECT_NEAR(resin->material.color.a, 0.275f, 1e-6f);
          EXPECT_FLOAT_EQ(resin->material.color.r, 1);
          EXPECT_FLOAT_EQ(Fill(), 0.5f);
        }
        EXPECT_EQ(nextButton->activeSelf(), cured >= 4 * kFramesPerSecond) << "after " << cured << " frames";
      }
      engine->input().PointerUp(Centre());
      Step();
    }
    EXPECT_TRUE(step->done);
    EXPECT_FLOAT_EQ(step->CurrrentTime, 4);
    EXPECT_EQ(resin->material.color, step->endcolor);

    // Holding on: no second request, the tint stays cured, time and fill run past full.
    nextButton->SetActive(false);
    Hold(Centre(), kFramesPerSecond);
    EXPECT_FALSE(nextButton->activeSelf());
    EXPECT_FLOAT_EQ(step->CurrrentTime, 5);
    EXPECT_FLOAT_EQ(Fill(), 1.25f);
    EXPECT_EQ(resin->material.color, (Color{1, 1, 1, 0.15f}));
  }
}

TEST_F(UvStepTest, PressFrameGrowsTheLampAndHumsWithoutCuring) {
  StartCuring();
  const Quaternion rest = scanner->transform().rotation();
  engine->input().PointerDown(Centre());
  Step();
  EXPECT_FLOAT_EQ(step->CurrrentTime, 0);
  EXPECT_EQ(Vibrations(25), 1);
  EXPECT_EQ(Vibrations(4), 0);
  EXPECT_TRUE(SameRotation(scanner->transform().rotation(), step->holdRotation));
  EXPECT_FALSE(SameRotation(rest, step->holdRotation));
  EXPECT_TRUE(hum->isPlaying());
  EXPECT_TRUE(step->soundPlayed);
  // The press frame does not move the scanner either: only a held touch places it.
  EXPECT_TRUE(Near(scanner->transform().position(), {1.2f, 0.4f, 0}));

  Step();  // the finger rests: stationary touches cure
  EXPECT_FLOAT_EQ(step->CurrrentTime, kDt);
  EXPECT_EQ(Vibrations(4), 1);
  // The held scanner hangs under the finger, one unit above the pendant.
  EXPECT_TRUE(Near(scanner->transform().position(), {0, 1, 0}, 1e-3f));
  EXPECT_EQ(step->hit.gameObject, &resin->gameObject());

  Step(static_cast<int>(scanner->animTime / kDt) + 1);
  EXPECT_TRUE(Near(LampScale(), kHeld));
  EXPECT_FLOAT_EQ(scanner->glow->intensity, 2);
}

TEST_F(UvStepTest, HoldWhoseRayMissesOnlyMovesTheScanner) {
  StartCuring();
  for (const Vector2 at : {OverDecoy(), OverNothing()}) {
    engine->input().PointerDown(at);
    Step(10);
    const Vector3 expected = Camera::Main(*engine)->ScreenToWorldPoint(Vector3(at, step->castDistance));
    EXPECT_TRUE(Near(scanner->transform().position(), expected, 1e-3f));
    engine->input().PointerUp(at);
    Step();
  }
  EXPECT_FLOAT_EQ(step->CurrrentTime, 0);
  EXPECT_EQ(Vibrations(4), 0);
  EXPECT_FLOAT_EQ(Fill(), 0);
  EXPECT_EQ(resin->material.color, (Color{1, 1, 1, 0.82f}));
}

TEST_F(UvStepTest, ReleaseShrinksTheLampPausesTheHumAndPlaysTheEndOncePerPress) {
  StartCuring();
  Hold(Centre(), 30);
  EXPECT_EQ(Vibrations(25), 2);  // press and release
  EXPECT_FALSE(hum->isPlaying());
  EXPECT_FALSE(step->soundPlayed);
  EXPECT_EQ(EndSounds(), 1);
  Step(static_cast<int>(scanner->animTime / kDt) + 1);
  EXPECT_TRUE(Near(LampScale(), kRest));
  EXPECT_FLOAT_EQ(scanner->glow->intensity, 0);
  // Nothing turns it back from its working pose.
  EXPECT_TRUE(SameRotation(scanner->transform().rotation(), step->holdRotation));

  // A quick tap: the shrink, started last, decides where the lamp ends.
  Hold(Centre(), 0);
  EXPECT_EQ(EndSounds(), 2);
  Step(2 * static_cast<int>(scanner->animTime / kDt));
  EXPECT_TRUE(Near(LampScale(), kRest));
}

TEST_F(UvStepTest, TouchFromUiCuresWithoutPressEffectsAndNoEndSound) {
  uiPanel->SetActive(true);
  StartCuring(true);
  ASSERT_TRUE(hand->moveBetween);
  const Quaternion rest = scanner->transform().rotation();
  engine->input().PointerDown(Centre());
  Step(3);  // began and rests over the panel: all ignored
  EXPECT_EQ(Vibrations(25), 0);
  EXPECT_FLOAT_EQ(step->CurrrentTime, 0);
  EXPECT_TRUE(step->showHint);
  EXPECT_TRUE(hand->moveBetween);

  engine->input().PointerMove(Centre() + Vector2(150, 0));  // off the panel, still over the pendant
  Step(10);
  EXPECT_NEAR(step->CurrrentTime, 10 * kDt, 1e-6f);
  EXPECT_EQ(Vibrations(4), 10);
  EXPECT_TRUE(SameRotation(scanner->transform().rotation(), rest));
  EXPECT_TRUE(Near(LampScale(), kRest));
  EXPECT_FALSE(hum->isPlaying());
  // The hand only stops at a press off the UI.
  EXPECT_TRUE(step->showHint);

  engine->input().PointerUp(Centre() + Vector2(150, 0));
  Step();
  EXPECT_EQ(Vibrations(25), 1);
  EXPECT_EQ(EndSounds(), 0);

  engine->input().PointerDown(Centre() + Vector2(150, 0));
  Step();
  EXPECT_FALSE(step->showHint);
  EXPECT_FALSE(hand->moveBetween);
}

TEST_F(UvStepTest, ReleaseOverUiLeavesTheLampGrownAndHummingUntilTheStepStops) {
  StartCuring();
  uiPanel->SetActive(true);
  engine->input().PointerDown(Centre() + Vector2(150, 0));
  Step(3);
  engine->input().PointerMove(Centre());  // onto the panel
  Step();
  engine->input().PointerUp(Centre());
  Step(static_cast<int>(scanner->animTime / kDt) + 1);
  EXPECT_TRUE(Near(LampScale(), kHeld));
  EXPECT_TRUE(hum->isPlaying());
  EXPECT_EQ(EndSounds(), 0);
  EXPECT_EQ(Vibrations(25), 1);

  const Color cured = resin->material.color;
  step->StopPlayingStep();
  EXPECT_FALSE(step->isPlaying);
  EXPECT_FALSE(scanner->gameObject().activeSelf());
  EXPECT_FALSE(tracker->activeSelf());
  EXPECT_FALSE(hum->isPlaying());
  EXPECT_EQ(resin->material.color, cured);
  // Stopped, touches do nothing.
  const float time = step->CurrrentTime;
  uiPanel->SetActive(false);
  Hold(Centre(), 10);
  EXPECT_FLOAT_EQ(step->CurrrentTime, time);
}

// A skin set up the way the content builds scanner skins.
PrefabRef Skin(const char* name) {
  return MakePrefab(name, [](GameObject& root) {
    GameObject* lamp = root.engine().CreateObject("Light", &root.transform());
    lamp->AddComponent<MeshRenderer>()->mesh = FloorQuad();
    SetUpUvScannerSkin(root, *lamp);
  });
}

TEST_F(UvStepTest, NewSkinReplacesTheLookAndItsLampGrowsFromRest) {
  step->uvscannerPrefabs = {Skin("Skin.0"), Skin("Skin.1")};
  step->UpdateUvScannerPrefab(0);
  GameObject* first = step->spawnedPrefab.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(&first->transform().parent()->gameObject(), &scanner->gameObject());
  step->UpdateUvScannerPrefab(1);
  Step();
  GameObject* second = step->spawnedPrefab.get();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(step->scannerSkin, 1);
  // The fixture's own lamp and the one skin.
  EXPECT_EQ(scanner->transform().childCount(), 2);
  ASSERT_NE(scanner->scannerUV.get(), nullptr);
  EXPECT_EQ(second->GetComponentInChildren<UvScannerSkin>(true)->lamp.get(), scanner->scannerUV.get());
  EXPECT_TRUE(Near(LampScale(), kRest));
  ASSERT_NE(scanner->glow.get(), nullptr);

  // An index the shop does not have keeps the current look.
  step->UpdateUvScannerPrefab(5);
  Step();
  EXPECT_EQ(step->spawnedPrefab.get(), second);

  StartCuring();
  Hold(Centre(), static_cast<int>(scanner->animTime / kDt) + 1);
  EXPECT_GT(scanner->glow->intensity, 0);  // it grew while held
}

TEST(UvScene, ScannerIsBuiltHiddenWearingTheFreeSkinWithTheHumAndEndClip) {
  const std::shared_ptr<const GameContent> content = BuildGameContent();
  EngineOptions options;
  options.echoLog = false;
  Engine engine(std::move(options));
  Engine::BuildScope build(engine);
  GameObject* level = engine.CreateObject("Level");
  GameObject* hud = engine.CreateObject("Hud");
  auto* ui = engine.CreateObject("UI")->AddComponent<UIManager>();
  auto* levelManager = engine.CreateObject("Managers")->AddComponent<LevelManager>();
  auto* step = engine.CreateObject("UVStep", &level->transform())->AddComponent<UVStep_Manager>();
  BuildUvStep(engine, *content, StepSceneParts{*level, *hud, *ui, *levelManager, nullptr}, *step);

  ASSERT_NE(step->uvScanner.get(), nullptr);
  EXPECT_EQ(step->uvScanner->gameObject().name(), "UVScanner");
  EXPECT_FALSE(step->uvScanner->gameObject().activeSelf());
  EXPECT_EQ(step->uvscannerPrefabs.size(), content->uvScannerSkins.size());
  ASSERT_NE(step->spawnedPrefab.get(), nullptr);
  ASSERT_NE(step->uvScanner->scannerUV.get(), nullptr);
  EXPECT_TRUE(Near(step->uvScanner->scannerUV->localScale(), step->uvScanner->startScale));
  EXPECT_NE(step->uvScanner->startScale, step->uvScanner->endScale);
  ASSERT_NE(step->uvSoundsource.get(), nullptr);
  ASSERT_NE(step->uvSoundsource->clip, nullptr);
  EXPECT_EQ(step->uvSoundsource->clip->name, "uvHum");
  EXPECT_TRUE(step->uvSoundsource->loop);
  ASSERT_NE(step->uvEndSound, nullptr);
  EXPECT_EQ(step->uvEndSound->name, "uvEnd");
  // Every skin carries the marker the step finds its lamp by.
  for (const PrefabRef& skin : content->uvScannerSkins) {
    GameObject* clone = engine.Instantiate(skin, nullptr);
    const auto* marker = clone->GetComponentInChildren<UvScannerSkin>(true);
    ASSERT_NE(marker, nullptr) << skin->name;
    EXPECT_NE(marker->lamp.get(), nullptr) << skin->name;
    EXPECT_NE(marker->glow.get(), nullptr) << skin->name;
  }
}

// The real game: played to the UV step, the scanner held over the pendant until cured.
class UvGameTest : public lb::testing::GameFixture {
 protected:
  UIManager& ui() { return *UIManager::instance; }
  LevelManager& level() { return *LevelManager::instance; }
  UVStep_Manager& uv() { return *level().uVStep_Manager; }

  // The player presses next once the step lets them; the decoration and glitter steps'
  // own rules for showing it are theirs, so here it is shown for them when it is not.
  void PressNext() {
    if (!ui().nextButton->activeSelf()) ui().ActivateNextButton();
    Tap("NextButton");
    StepSeconds(0.5);
  }

  void PlayToUvStep() {
    ui().OnStartButtonPressed();
    StepSeconds(1.0);
    Tap("FrameButton1");
    StepSeconds(0.5);
    PressNext();
    Hold("Pendant", 4.0);  // pour
    PressNext();
    Tap("ColorCup0");
    StepSeconds(0.5);
    Hold("Pendant", 1.0);  // colour
    PressNext();  // to the decorations
    PressNext();  // to the glitter
    PressNext();  // to the curing
    ASSERT_EQ(level().currentStep, GameSteps::uvPart);
  }
};

TEST_F(UvGameTest, ScannerHeldOverThePendantCuresItAndShowsNext) {
  Launch();
  PlayToUvStep();
  ASSERT_TRUE(uv().isPlaying);
  GameObject* frame = level().selectingFrame_Manager->instantiatedPrefab.get();
  ASSERT_NE(frame, nullptr);
  MeshRenderer* resin = frame->transform().GetChild(1)->gameObject().GetComponent<MeshRenderer>();
  EXPECT_EQ(uv().targetMesh.get(), resin);
  GameObject* scanner = engine().Find("UVScanner");
  ASSERT_NE(scanner, nullptr);
  GameObject* trackerObject = engine().Find("ProgressTracker");
  ASSERT_NE(trackerObject, nullptr);
  EXPECT_FLOAT_EQ(ui().counterFillImage->fillAmount, 0);
  EXPECT_FALSE(ui().nextButton->activeSelf());
  const Color before = resin->material.color;

  // Two holds: the first half then the rest; releasing keeps what was cured.
  Hold("Pendant", 2.0);
  EXPECT_GT(uv().CurrrentTime, 1.9f);
  EXPECT_FALSE(ui().nextButton->activeSelf());
  const Color half = resin->material.color;
  EXPECT_NE(half, before);
  // The held scanner hung over the pendant, between it and the camera.
  const Vector3 pendant = engine().Find("Pendant")->transform().position();
  const Vector3 at = scanner->transform().position();
  EXPECT_GT(at.y, pendant.y + 0.05f);
  EXPECT_LT(glm::length(Vector2(at.x - pendant.x, at.z - pendant.z)), 0.2f);

  Hold("Pendant", 2.2);
  EXPECT_TRUE(uv().done);
  EXPECT_GE(uv().CurrrentTime, uv().RiseTime);
  EXPECT_TRUE(ui().nextButton->activeSelf());
  EXPECT_GE(ui().counterFillImage->fillAmount, 1.0f);
  EXPECT_EQ(resin->material.color, uv().endcolor);

  Tap("NextButton");
  Step();
  EXPECT_FALSE(uv().isPlaying);
  EXPECT_FALSE(scanner->activeSelf());
  EXPECT_FALSE(trackerObject->activeSelf());
  EXPECT_EQ(resin->material.color, uv().endcolor);  // the cure stays on the pendant
}

// Curing clears the resin from milky to see-through and never makes it opaque, so what
// was cast in it (decorations, glitter) shows through the cured pendant.
TEST_F(UvGameTest, TheCureClearsTheResinAndLeavesItSeeThrough) {
  Launch();
  PlayToUvStep();
  MeshRenderer& resin = *level().selectingFrame_Manager->instantiatedPrefab->transform().GetChild(1)->gameObject().GetComponent<MeshRenderer>();
  Hold("Pendant", 0.5);
  const float milky = resin.material.color.a;
  Hold("Pendant", 2.0);
  const float clearing = resin.material.color.a;
  Hold("Pendant", 2.0);
  ASSERT_TRUE(uv().done);
  const float cured = resin.material.color.a;
  EXPECT_GT(milky, clearing);
  EXPECT_GT(clearing, cured);
  EXPECT_LE(milky, 0.4f + 1e-4f);
  EXPECT_NEAR(cured, 0.15f, 1e-4f);
}

// Every frame shape, with the finger on the pendant's middle and on a point between the
// middle and the far rim: the scanner held there cures from the next frame on.
TEST_F(UvGameTest, FingerOnEveryFrameShapeCures) {
  for (int id = 0; id < static_cast<int>(layout::kFrameShapes.size()); ++id) {
    SCOPED_TRACE(std::string(layout::kFrameShapes[static_cast<size_t>(id)]));
    Launch();
    ui().OnStartButtonPressed();  // the camera moves to the play pose
    StepSeconds(1.0);
    testing::PutFrameInPlace(*session, id);
    StepSeconds(1.0);  // the chosen frame settles on the bench
    for (int press = 0; press < 5; ++press) level().OnNextButtonPressed();
    ASSERT_EQ(level().currentStep, GameSteps::uvPart);
    Step();
    const Transform& resin = engine().Find("Pendant")->transform();
    const Camera& camera = *Camera::Main(engine());
    for (const Vector3 local : {Vector3(0, 0, 0), Vector3(0, 0, 0.1f)}) {
      const Vector3 screen = camera.WorldToScreenPoint(resin.TransformPoint(local));
      const float before = uv().CurrrentTime;
      engine().input().PointerDown({screen.x, screen.y});
      Step(3);
      engine().input().PointerUp({screen.x, screen.y});
      Step();
      EXPECT_NEAR(uv().CurrrentTime - before, 2 * kDt, 1e-4f) << "at local z " << local.z;
    }
    session.reset();
  }
}

}  // namespace
}  // namespace lb
