#include <memory>

#include "core/game_manager.h"
#include "core/level_manager.h"
#include "customer/reactions.h"
#include "effects/camera_effects.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/tween_animation.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/step_controllers.h"

namespace lb {

namespace {

GameObject* Child(Engine& engine, const char* name, GameObject* parent, Vector3 localPosition = Vector3(0.0f)) {
  GameObject* object = engine.CreateObject(name, parent ? &parent->transform() : nullptr);
  object->transform().SetLocalPosition(localPosition);
  return object;
}

RectTransform* UiChild(Engine& engine, const char* name, GameObject* parent, Vector2 anchor, Vector2 position,
                       Vector2 size) {
  GameObject* object = Child(engine, name, parent);
  auto* rect = object->AddComponent<RectTransform>();
  rect->anchorMin = rect->anchorMax = anchor;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return rect;
}

GameObject* MakeCanvas(Engine& engine, const char* name) {
  GameObject* canvas = Child(engine, name, nullptr);
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<RectTransform>()->Stretch();
  return canvas;
}

void BuildSplash(Engine& engine) {
  Child(engine, "EventSystem", nullptr)->AddComponent<EventSystem>();
  GameObject* camera = Child(engine, "Main Camera", nullptr, {0, 0, -10});
  camera->SetTag("MainCamera");
  camera->AddComponent<Camera>()->orthographic = true;
  GameObject* canvas = MakeCanvas(engine, "SplashCanvas");
  canvas->AddComponent<Image>()->color = layout::kBackground;
  RectTransform* label = UiChild(engine, "VersionLabel", canvas, {0.5f, 0.1f}, {0, 0}, {600, 90});
  auto* text = label->gameObject().AddComponent<Text>();
  text->fontSize = 44;
  canvas->AddComponent<SplashScene>()->versionNumber = text;
}

void BuildGame(Engine& engine, const GameContent& content, const std::shared_ptr<const GameData>& data) {
  Child(engine, "EventSystem", nullptr)->AddComponent<EventSystem>();

  // Camera rig: the main camera starts facing the customer and moves to look down on the
  // workbench when play begins.
  GameObject* rigObject = Child(engine, "CameraRig", nullptr);
  GameObject* cameraObject = Child(engine, "Main Camera", rigObject, layout::kCameraStart);
  cameraObject->transform().SetLocalEulerAngles(layout::kCameraStartEuler);
  cameraObject->SetTag("MainCamera");
  cameraObject->AddComponent<Camera>()->fieldOfView = 55;
  auto* zoom = cameraObject->AddComponent<CameraZoomEffect>();
  GameObject* playPos = Child(engine, "GamePlayPos", rigObject, layout::kCameraPlay);
  playPos->transform().SetLocalEulerAngles(layout::kCameraPlayEuler);
  GameObject* secondary = Child(engine, "SecondaryCamera", rigObject, {0, 2.2f, 0.2f});
  secondary->transform().SetLocalEulerAngles({20, 0, 0});
  auto* secondaryCamera = secondary->AddComponent<Camera>();
  secondaryCamera->fieldOfView = 45;
  secondary->SetActive(false);
  auto* rig = rigObject->AddComponent<CameraRig>();
  rig->cameraTrans = cameraObject->transform();
  rig->gamePlayPos = playPos->transform();
  rig->secondryRenderCamera = secondaryCamera;

  // The level's 3D world.
  GameObject* level = Child(engine, "LevelHolder", nullptr);
  GameObject* light = Child(engine, "KeyLight", level, {2, 6, -3});
  light->AddComponent<Light>()->kind = Light::Kind::directional;
  GameObject* bench = Child(engine, "Workbench", level);
  bench->AddComponent<MeshRenderer>()->meshName = "workbench";
  bench->GetComponent<MeshRenderer>()->material.color = layout::kWorkbench;
  GameObject* sheet = Child(engine, "PlasticSheet", level, {0, 1.0f, 0});
  sheet->AddComponent<MeshRenderer>()->meshName = "plastic.sheet";
  sheet->GetComponent<MeshRenderer>()->material.color = layout::kSheet;
  auto* sheetAnimation = sheet->AddComponent<TweenAnimation>();
  sheetAnimation->animations.push_back({"moveout", [](Engine& e, GameObject& object) {
                                          const Vector3 goal = object.transform().localPosition() + layout::kSheetMoveOut;
                                          return DOLocalMove(e, object.transform(), goal, 0.6f);
                                        }});
  GameObject* pendantSpot = Child(engine, "PendantSpot", level, layout::kPendantSpot);

  GameObject* box = Child(engine, "BoxOfObjects", level, layout::kBoxSpot);
  box->AddComponent<MeshRenderer>()->meshName = "decoration.box";
  auto* boxHolder = box->AddComponent<BoxOfObjectsHolder>();
  for (int row = 0; row < layout::kBoxRows; ++row)
    for (int column = 0; column < layout::kBoxColumns; ++column) {
      const Vector3 at((static_cast<float>(column) - 1) * layout::kBoxCellWidth, 0.05f,
                       (static_cast<float>(row) - 0.5f) * layout::kBoxCellDepth);
      boxHolder->instantiatePoints.push_back(Child(engine, "BoxPoint", box, at)->transform());
    }
  boxHolder->itemsPrefabs = content.decorationTemplates;

  GameObject* holderObject = Child(engine, "NecklaceHolder", level, layout::kHolderSpot);
  holderObject->AddComponent<MeshRenderer>()->meshName = "necklace.holder";
  GameObject* attach = Child(engine, "AttachPoint", holderObject, layout::kAttachOffset);
  auto* spin = holderObject->AddComponent<Rotate>();
  spin->SetEnabled(false);
  auto* necklaceHolder = holderObject->AddComponent<SelectingNeacklesHolder>();
  necklaceHolder->attachPoint = attach->transform();
  necklaceHolder->rotate = spin;
  holderObject->SetActive(false);

  GameObject* pointLight = Child(engine, "PointLight", level, {0, 2.5f, 0.5f});
  pointLight->AddComponent<Light>()->kind = Light::Kind::point;
  pointLight->SetActive(false);
  std::vector<Ref<ParticleSystem>> endParticles;
  for (const Vector3& at : {Vector3(-1, 2, 1), Vector3(1, 2, 1)})
    endParticles.push_back(Child(engine, "EndParticles", level, at)->AddComponent<ParticleSystem>());

  GameObject* customerSpot = Child(engine, "CharacterHolder", level, layout::kCustomerSpot);
  customerSpot->transform().SetLocalEulerAngles({0, 180, 0});

  GameObject* cups = Child(engine, "ColorCups", level, {0.9f, 1.0f, -0.4f});
  auto* colorCubs = cups->AddComponent<ColorCubsHolder>();
  cups->SetActive(false);

  // Step controllers.
  GameObject* steps = Child(engine, "Steps", level);
  auto* frameStep = Child(engine, "FrameStep", steps, layout::kPendantSpot)->AddComponent<SelectingFrame_Manager>();
  auto* resinStep = Child(engine, "ResinStep", steps)->AddComponent<ResinStep_Manager>();
  auto* decorationStep = Child(engine, "DecorationStep", steps)->AddComponent<DragingItems_Manager>();
  auto* glitterStep = Child(engine, "GlitterStep", steps)->AddComponent<GlitterCanMover_Manager>();
  auto* uvStep = Child(engine, "UVStep", steps)->AddComponent<UVStep_Manager>();
  auto* gallery = Child(engine, "PhotoPicker", steps)->AddComponent<GalleryPhotoRetriver>();
  (void)pendantSpot;

  // Screen-space UI.
  GameObject* canvas = MakeCanvas(engine, "Canvas");
  auto* ui = canvas->AddComponent<UIManager>();
  RectTransform* coins = UiChild(engine, "CoinsText", canvas, {0.85f, 0.95f}, {0, 0}, {260, 90});
  ui->coinsText.push_back(coins->gameObject().AddComponent<Text>());
  RectTransform* next = UiChild(engine, "NextButton", canvas, {0.5f, 0.08f}, {0, 0}, {420, 150});
  next->gameObject().AddComponent<Image>();
  auto* nextButton = next->gameObject().AddComponent<Button>();
  // Pressing hides the button; only ActivateNextButton shows it again, so one press is one step.
  Ref<GameObject> nextObject(next->gameObject());
  nextButton->AddListener([nextObject] {
    if (nextObject) nextObject->SetActive(false);
  });
  nextButton->AddListener([] {
    if (LevelManager* levelManager = LevelManager::instance.get()) levelManager->OnNextButtonPressed();
  });
  next->gameObject().SetActive(false);
  ui->nextButton = next->gameObject();
  RectTransform* pickPanel = UiChild(engine, "PickImagePanel", canvas, {0.5f, 0.25f}, {0, 0}, {900, 420});
  pickPanel->gameObject().AddComponent<Image>();
  pickPanel->gameObject().SetActive(false);
  ui->pickImagePanel = pickPanel->gameObject();
  RectTransform* takePhoto = UiChild(engine, "TakePhotoButton", canvas, {0.15f, 0.08f}, {0, 0}, {150, 150});
  takePhoto->gameObject().AddComponent<Image>();
  ui->takePhotoComponents.push_back(takePhoto->gameObject());
  RectTransform* dayCounter = UiChild(engine, "DayCounter", canvas, {0.15f, 0.95f}, {0, 0}, {300, 90});
  dayCounter->gameObject().AddComponent<Text>();
  ui->firstLevelHideComponents.push_back(dayCounter->gameObject());
  RectTransform* glitterBar = UiChild(engine, "GlitterSelectBar", canvas, {0.5f, 0.2f}, {0, 0}, {1000, 200});
  glitterBar->gameObject().AddComponent<Image>();
  glitterBar->gameObject().SetActive(false);

  // Managers.
  GameObject* managers = Child(engine, "Managers", nullptr);
  managers->AddComponent<AudioManagerMain>();
  managers->AddComponent<EmojiParticles_Manager>();
  auto* gameManager = managers->AddComponent<GameManager>();
  gameManager->neackleasVariationData =
      std::shared_ptr<const NeackleasVariationData>(data, &data->neackleasVariationData);
  gameManager->requestInGameData = std::shared_ptr<const RequestInGameData>(data, &data->requestInGameData);
  gameManager->boxHolder = boxHolder;
  auto* levelManager = managers->AddComponent<LevelManager>();
  levelManager->decativateButtons = {next->gameObject(), takePhoto->gameObject()};
  levelManager->colorCubs = colorCubs;
  levelManager->plasticSheet = sheetAnimation;
  levelManager->cameraEffects = zoom;
  levelManager->pointLight = pointLight;
  levelManager->levelHolder = level;
  levelManager->glitterSelectHolderUI = glitterBar->gameObject();
  levelManager->selectingFrame_Manager = frameStep;
  levelManager->resinStep_Manager = resinStep;
  levelManager->dragingItems_Manager = decorationStep;
  levelManager->glitterCanMover_Manager = glitterStep;
  levelManager->uVStep_Manager = uvStep;
  levelManager->selectingNeacklesHolder = necklaceHolder;
  levelManager->charcterTransHolder = customerSpot->transform();
  levelManager->charctersPrefabs_Data =
      std::shared_ptr<const CharctersPrefabs_Data>(data, &data->charctersPrefabs_Data);
  levelManager->endParticles = endParticles;
  levelManager->galleryPhotoRetriver = gallery;
}

}  // namespace

void RegisterScenes(Engine& engine, std::shared_ptr<const GameContent> content, std::shared_ptr<const GameData> data) {
  engine.RegisterScene(kSplashScene, "Splash", [](Engine& e) { BuildSplash(e); });
  engine.RegisterScene(kGameScene, "Game", [content, data](Engine& e) { BuildGame(e, *content, data); });
}

}  // namespace lb
