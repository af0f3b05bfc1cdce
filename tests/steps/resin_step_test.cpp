// The resin steps driven by touches on a small workbench: a camera looking straight down
// on a paintable pendant with a physics world, the HUD's next button and a pouring sound.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/game_fixture.h"
#include "core/level_manager.h"
#include "effects/camera_effects.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/painting.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/resin_scene.h"
#include "screens/ui_manager.h"
#include "steps/neacleas_holder.h"
#include "steps/resin_step.h"

namespace lb {
namespace {

constexpr float kDt = 1 / 60.0f;
constexpr Color kRed{1, 0, 0, 1};

// A 2 x 2 quad lying in the XZ plane, facing up, UV (0,0) at (-1, -1).
MeshRef FloorQuad() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "floor";
  mesh->positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  mesh->normals.assign(4, Vector3(0, 1, 0));
  mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh->indices = {0, 2, 1, 0, 3, 2};
  return mesh;
}

AudioClipRef LoopClip() {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "pour";
  clip->samples.assign(44100, 0.1f);
  return clip;
}

class ResinStepTest : public ::testing::Test {
 protected:
  ResinStepTest() {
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
    zoom = cameraObject->AddComponent<CameraZoomEffect>();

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

    ui = engine->CreateObject("UI")->AddComponent<UIManager>();
    nextButton = engine->CreateObject("NextButton", &canvas->transform());
    nextButton->SetActive(false);
    ui->nextButton = nextButton;

    GameObject* pendantObject = engine->CreateObject("Pendant");
    pendant = pendantObject->AddComponent<NeacleasHolder>();
    engine->CreateObject("Outline", &pendantObject->transform());
    GameObject* resin = engine->CreateObject("Resin", &pendantObject->transform());
    auto* renderer = resin->AddComponent<MeshRenderer>();
    renderer->mesh = FloorQuad();
    SetUpResinSurface(*resin);
    surface = resin->GetComponent<PaintableSurface>();
    pendant->drawArea = renderer;
    pendant->riseTime = 1;

    GameObject* stepObject = engine->CreateObject("ResinStep");
    step = stepObject->AddComponent<ResinStep_Manager>();
    GameObject* toolObject = engine->CreateObject("ResinTool");
    toolObject->transform().SetPosition({2, 1, 2});
    tool = toolObject->AddComponent<ColorDropper>();
    GameObject* liquid = engine->CreateObject("Liquid", &toolObject->transform());
    tool->colorMeshRend = liquid->AddComponent<MeshRenderer>();
    liquid->transform().SetLocalScale({0.9f, 0.957f, 0.9f});
    toolObject->SetActive(false);
    step->fillerTransform = tool;
    step->cameraZoomEffect = zoom;
    step->brush.color = kRed;
    sound = stepObject->AddComponent<AudioSource>();
    sound->clip = LoopClip();
    sound->loop = true;
    step->pouringSound = sound;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine->Step(kDt);
      audio.Update(kDt);
    }
  }
  void StartPouring(bool hint = false) {
    Step();
    step->StartStepPlaying(pendant, hint);
  }
  Vector2 Centre() const { return {1080 / 2.0f, 1920 / 2.0f}; }
  // A screen point whose downward ray misses the pendant.
  Vector2 OffPendant() const { return {10, 10}; }
  int Vibrations(int milliseconds) const {
    int count = 0;
    for (const auto& request : engine->app().haptics().Requests()) count += request.milliseconds == milliseconds;
    return count;
  }
  float LiquidHeight() const { return tool->colorMeshRend->transform().localScale().y; }

  PhysicsWorld world;
  AudioSystem audio;  // outlive the engine
  std::unique_ptr<Engine> engine;
  CameraZoomEffect* zoom = nullptr;
  GameObject* uiPanel = nullptr;
  UIManager* ui = nullptr;
  GameObject* nextButton = nullptr;
  NeacleasHolder* pendant = nullptr;
  PaintableSurface* surface = nullptr;
  ResinStep_Manager* step = nullptr;
  ColorDropper* tool = nullptr;
  AudioSource* sound = nullptr;
};

TEST_F(ResinStepTest, HoldingStillOverThePendantKeepsPouringOncePerFrame) {
  StartPouring();
  ASSERT_GT(step->castDistance, 0);
  EXPECT_TRUE(tool->gameObject().activeSelf());
  const Color32 before = surface->ReadPixel({0.5f, 0.5f});

  engine->input().PointerDown(Centre());
  Step();  // began: a press, no pouring yet
  EXPECT_EQ(Vibrations(25), 1);
  EXPECT_TRUE(zoom->zoom);
  EXPECT_FLOAT_EQ(pendant->currentRiseTime, 0);

  Step(20);  // the finger rests: every frame is stationary
  EXPECT_NEAR(pendant->currentRiseTime, 20 * kDt, 1e-4f);
  EXPECT_EQ(Vibrations(4), 20);
  EXPECT_TRUE(sound->isPlaying());
  const Color32 after = surface->ReadPixel({0.5f, 0.5f});
  EXPECT_NE(after, before);
  EXPECT_EQ(after.r, 255);
  EXPECT_LT(after.g, 20);
  // The tool hangs where the finger points.
  EXPECT_NEAR(tool->transform().position().x, 0, 1e-3f);
  EXPECT_NEAR(tool->transform().position().z, 0, 1e-3f);

  engine->input().PointerUp(Centre());
  Step();
  EXPECT_FALSE(zoom->zoom);
  // Pouring never asks for the next button on release; only the full pendant does.
  EXPECT_FALSE(nextButton->activeSelf());
}

// The tool pours from beside the finger through a stream to the spot under it, and once the
// finger lifts it goes back to where it rested, leaving the pendant's face free.
TEST_F(ResinStepTest, ToolPoursBesideTheFingerThroughAStreamAndGoesBackToRestOnRelease) {
  GameObject* streamObject = engine->CreateObject("Stream", &tool->transform());
  step->stream = streamObject->AddComponent<MeshRenderer>();
  streamObject->SetActive(false);
  step->offset = Vector3(0.1f, 0.5f, 0.1f);
  StartPouring();
  const Vector3 rest = tool->transform().position();

  engine->input().PointerDown(Centre());
  Step(10);
  // Under the finger is the pendant's middle; the tool's tip hangs off it by the offset.
  const Vector3 tip = tool->transform().position();
  EXPECT_NEAR(glm::length(tip - Vector3(0.1f, 0.5f, 0.1f)), 0, 1e-3f);
  ASSERT_TRUE(streamObject->activeSelf());
  EXPECT_NEAR(glm::length(streamObject->transform().position() - tip), 0, 1e-3f);
  // One unit of the stream's mesh along its +y reaches from the tip to the spot.
  const Vector3 end = streamObject->transform().TransformPoint(Vector3(0, 1, 0));
  EXPECT_NEAR(glm::length(end - Vector3(0, 0, 0)), 0, 1e-3f);

  // Off the pendant there is no stream.
  engine->input().PointerMove(OffPendant());
  Step(2);
  EXPECT_FALSE(streamObject->activeSelf());
  engine->input().PointerMove(Centre());
  Step(2);
  EXPECT_TRUE(streamObject->activeSelf());

  engine->input().PointerUp(Centre());
  Step();
  EXPECT_FALSE(streamObject->activeSelf());
  Step(static_cast<int>(step->parkTime / kDt) + 2);
  EXPECT_NEAR(glm::length(tool->transform().position() - rest), 0, 1e-4f) << "back at rest";
}

// The flow shows only while the player colours: it starts with the colouring and stops
// with it, so nothing flows (or costs) in the later steps.
TEST_F(ResinStepTest, TheFlowRunsFromTheColouringUntilItEnds) {
  StartPouring();
  EXPECT_FLOAT_EQ(surface->flowSpeed, 0);
  step->ToResinColorStep();
  EXPECT_FLOAT_EQ(surface->flowSpeed, 1);
  step->StopPlaying();
  EXPECT_FLOAT_EQ(surface->flowSpeed, 0);
}

TEST_F(ResinStepTest, SoundPausesOnceTheOffTimeSinceItStartedPassesATenth) {
  StartPouring();
  engine->input().PointerDown(Centre());
  Step();
  Step();  // pours: the sound starts
  ASSERT_TRUE(sound->isPlaying());
  const auto offFor = [&](int frames) {
    engine->input().PointerMove(OffPendant());
    Step();
    engine->input().PointerMove(OffPendant() + Vector2(1, 1));
    Step(frames - 1);
  };
  offFor(4);  // 4 frames of gap, about 0.067 s
  EXPECT_TRUE(sound->isPlaying());
  engine->input().PointerMove(Centre());
  Step();  // one frame of pouring again does not reset the gap
  EXPECT_TRUE(sound->isPlaying());
  offFor(1);  // 5 frames in all, about 0.083 s
  EXPECT_TRUE(sound->isPlaying());
  Step(2);  // 7 frames in all, about 0.117 s
  EXPECT_FALSE(sound->isPlaying());
}

TEST_F(ResinStepTest, LiquidSinksToItsFloorOverFourSecondsAndRefillsOnANewColour) {
  StartPouring();
  engine->input().PointerDown(Centre());
  Step();
  Step(120);  // 2 s
  EXPECT_NEAR(LiquidHeight(), 1 - 0.65f * 0.5f, 1e-3f);
  Step(180);  // 5 s in all: it stays at the floor
  EXPECT_NEAR(LiquidHeight(), 0.35f, 1e-5f);
  engine->input().PointerUp(Centre());
  Step();

  tool->SetColor({0, 0, 1, 1});
  EXPECT_FLOAT_EQ(tool->currentTime, 0);
  EXPECT_EQ(tool->colorMeshRend->material.color, (Color{0, 0, 1, 1}));
  // The refill's first step comes at once.
  EXPECT_NEAR(LiquidHeight(), 0.35f + (0.957f - 0.35f) * 2 * kDt, 1e-4f);
  Step(30);
  EXPECT_NEAR(LiquidHeight(), 0.957f, 1e-5f);
  Step(5);
  EXPECT_NEAR(LiquidHeight(), 0.957f, 1e-5f);
}

TEST_F(ResinStepTest, TouchBeginningOnUiNeitherPressesNorZoomsButPoursWhenItMoves) {
  uiPanel->SetActive(true);
  StartPouring();
  engine->input().PointerDown(Centre());
  Step();
  EXPECT_EQ(Vibrations(25), 0);
  EXPECT_FALSE(zoom->zoom);
  engine->input().PointerMove(Centre() + Vector2(5, 0));
  Step();
  EXPECT_GT(pendant->currentRiseTime, 0);
  EXPECT_EQ(Vibrations(4), 1);
  EXPECT_FALSE(zoom->zoom);
}

TEST_F(ResinStepTest, FullPendantShowsNextOnceAndHintStopsAtFirstPour) {
  StartPouring(true);
  EXPECT_TRUE(step->showHint);
  engine->input().PointerDown(OffPendant());
  Step();
  Step(3);  // misses leave the hint running
  EXPECT_TRUE(step->showHint);
  engine->input().PointerMove(Centre());
  const int framesToFill = static_cast<int>(pendant->riseTime / kDt + 0.5f);
  Step();
  EXPECT_FALSE(step->showHint);
  int shownAt = -1;
  for (int frame = 2; frame <= framesToFill + 2 && shownAt < 0; ++frame) {
    Step();
    if (nextButton->activeSelf()) shownAt = frame;
  }
  EXPECT_GE(pendant->currentRiseTime, pendant->riseTime);
  EXPECT_NEAR(shownAt, framesToFill, 1);
  nextButton->SetActive(false);
  Step(30);  // pouring on never asks again
  EXPECT_FALSE(nextButton->activeSelf());
}

// A skin whose bottle is tinted `liquid`, set up the way the content builds tool skins.
PrefabRef TintedSkin(const char* name, Color liquid) {
  return MakePrefab(name, [liquid](GameObject& root) {
    GameObject* bottle = root.engine().CreateObject("Bottle", &root.transform());
    bottle->AddComponent<MeshRenderer>()->mesh = FloorQuad();
    SetUpResinToolSkin(root);
    root.GetComponent<ColorDroperPrefab>()->colorMesh->material.color = liquid;
  });
}

TEST_F(ResinStepTest, NewSkinReplacesTheToolLookAndKeepsItsOwnLiquidColour) {
  const Color green{0, 1, 0, 1};
  step->resignToolsPrefabs = {TintedSkin("Skin.0", {1, 1, 1, 1}), TintedSkin("Skin.1", green)};
  step->UpdateResignToolPrefab(0);
  GameObject* first = step->fillerPrefab.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(&first->transform().parent()->gameObject(), &tool->gameObject());
  tool->SetColor(kRed);
  Step();
  step->UpdateResignToolPrefab(1);
  Step();
  EXPECT_FALSE(step->fillerPrefab.get() == first);
  EXPECT_EQ(tool->transform().childCount(), 2);  // the liquid of the fixture and the new skin
  ASSERT_NE(tool->colorMeshRend.get(), nullptr);
  EXPECT_EQ(&tool->colorMeshRend->gameObject().transform().parent()->gameObject(), step->fillerPrefab.get());
  EXPECT_EQ(tool->colorMeshRend->material.color, green);
  EXPECT_EQ(tool->myColor, kRed);
}

// An index the shop should never send is refused: the tool keeps the look and liquid it wears.
TEST_F(ResinStepTest, ASkinIndexOffTheListKeepsTheToolsLook) {
  const Color green{0, 1, 0, 1};
  step->resignToolsPrefabs = {TintedSkin("Skin.0", {1, 1, 1, 1}), TintedSkin("Skin.1", green)};
  step->UpdateResignToolPrefab(1);
  Step();
  GameObject* worn = step->fillerPrefab.get();
  ASSERT_NE(worn, nullptr);
  MeshRenderer* liquid = tool->colorMeshRend.get();
  for (const int stray : {2, -1}) {
    SCOPED_TRACE(stray);
    step->UpdateResignToolPrefab(stray);
    Step();
    EXPECT_EQ(step->fillerPrefab.get(), worn);
    EXPECT_EQ(tool->colorMeshRend.get(), liquid);
    EXPECT_EQ(tool->transform().childCount(), 2);  // the liquid of the fixture and the worn skin
    EXPECT_TRUE(engine->log().Contains("Resin tool skin " + std::to_string(stray) + " not Found"));
  }
}

TEST(ResinScene, ToolIsBuiltHiddenWearingTheFreeSkinWithThePouringLoop) {
  const std::shared_ptr<const GameContent> content = BuildGameContent();
  EngineOptions options;
  options.echoLog = false;
  Engine engine(std::move(options));
  Engine::BuildScope build(engine);
  GameObject* level = engine.CreateObject("Level");
  auto* step = engine.CreateObject("ResinStep", &level->transform())->AddComponent<ResinStep_Manager>();
  ColorDropper* tool = BuildResinTool(engine, *content, *step, *level, nullptr);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(step->fillerTransform.get(), tool);
  EXPECT_FALSE(tool->gameObject().activeSelf());
  EXPECT_EQ(step->resignToolsPrefabs.size(), content->resinToolSkins.size());
  ASSERT_NE(step->fillerPrefab.get(), nullptr);
  ASSERT_NE(step->pouringSound.get(), nullptr);
  ASSERT_NE(step->pouringSound->clip, nullptr);
  EXPECT_EQ(step->pouringSound->clip->name, "pour");
  EXPECT_TRUE(step->pouringSound->loop);
}

using ResinGameTest = lb::testing::GameFixture;

// A cup's colour goes tool -> level manager -> brush, and is recorded for the rating.
TEST_F(ResinGameTest, ToolColourReachesTheBrushThroughTheLevelManager) {
  Launch();
  ResinStep_Manager* step = LevelManager::instance->resinStep_Manager.get();
  ASSERT_NE(step, nullptr);
  if (!step->fillerTransform) {
    Engine::BuildScope build(engine());
    step->fillerTransform = engine().CreateObject("Tool")->AddComponent<ColorDropper>();
  }
  const Color blue{0, 0, 1, 1};
  step->ChangeToolColor(blue);
  EXPECT_EQ(step->brush.color, blue);
  EXPECT_EQ(step->fillerTransform->myColor, blue);
  EXPECT_EQ(step->GetSelectedColors(), (std::vector<Color32>{{0, 0, 255, 255}}));
}

TEST(ResinColours, EightBitColoursAreRecordedOnceInOrderOfFirstPick) {
  struct Case {
    const char* what;
    std::vector<Color> picks;
    std::vector<Color32> recorded;
  };
  const Case cases[] = {
      {"a float that rounds to the same bytes", {{1, 0, 0, 1}, {0.999f, 0, 0, 1}}, {{255, 0, 0, 255}}},
      {"the same cup twice", {{0, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 255, 0, 255}}},
      {"one byte apart", {{0.998f, 0, 0, 1}, {1, 0, 0, 1}}, {{254, 0, 0, 255}, {255, 0, 0, 255}}},
      {"out of range clamps", {{1.5f, -1, 0, 2}, {1, 0, 0, 1}}, {{255, 0, 0, 255}}},
      {"alpha counts", {{1, 0, 0, 1}, {1, 0, 0, 0.5f}, {1, 0, 0, 1}}, {{255, 0, 0, 255}, {255, 0, 0, 128}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineOptions options;
    options.echoLog = false;
    Engine engine(std::move(options));
    ResinStep_Manager* step = nullptr;
    {
      Engine::BuildScope build(engine);
      step = engine.CreateObject("ResinStep")->AddComponent<ResinStep_Manager>();
    }
    for (const Color& pick : c.picks) step->ChangeBrushColor(pick);
    EXPECT_EQ(step->GetSelectedColors(), c.recorded);
    EXPECT_EQ(step->brush.color, c.picks.back());
  }
}

TEST_F(ResinStepTest, ColouringReleaseShowsNextOnlyAfterResinLandedInIt) {
  StartPouring();
  const float pourScale = step->brush.scale;
  step->ToResinColorStep();
  EXPECT_TRUE(step->resinColorStep);
  EXPECT_FLOAT_EQ(step->brush.scale, pourScale / 2.5f);
  EXPECT_FLOAT_EQ(surface->flowSpeed, 1);

  // A touch that never lands resin: no next button, even though pouring came before.
  engine->input().PointerDown(OffPendant());
  Step(3);
  engine->input().PointerUp(OffPendant());
  Step();
  EXPECT_FALSE(nextButton->activeSelf());

  engine->input().PointerDown(Centre());
  Step(3);
  EXPECT_TRUE(step->colorColored);
  EXPECT_FALSE(nextButton->activeSelf());
  engine->input().PointerUp(Centre());
  Step();
  EXPECT_TRUE(nextButton->activeSelf());

  // Every release after that asks again.
  nextButton->SetActive(false);
  engine->input().PointerDown(OffPendant());
  Step();
  engine->input().PointerUp(OffPendant());
  Step();
  EXPECT_TRUE(nextButton->activeSelf());

  step->StopPlaying();
  EXPECT_FALSE(tool->gameObject().activeSelf());
}

}  // namespace
}  // namespace lb
