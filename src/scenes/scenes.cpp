#include <cassert>
#include <memory>
#include <string>

#include "core/game_manager.h"
#include "core/level_manager.h"
#include "customer/reactions.h"
#include "customer/reference_image.h"
#include "effects/camera_effects.h"
#include "effects/ui_animations.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/tween_animation.h"
#include "platform/ui.h"
#include "scenes/audio_content.h"
#include "scenes/color_cups_scene.h"
#include "scenes/content.h"
#include "scenes/daily_rewards_scene.h"
#include "scenes/decoration_scene.h"
#include "scenes/end_screen_scene.h"
#include "scenes/frame_bar_scene.h"
#include "scenes/gallery_scene.h"
#include "scenes/glitter_scene.h"
#include "scenes/hud.h"
#include "scenes/layout.h"
#include "scenes/necklace_scene.h"
#include "scenes/order_picture_scene.h"
#include "scenes/props_scene.h"
#include "scenes/reactions_scene.h"
#include "scenes/resin_scene.h"
#include "scenes/scene_helpers.h"
#include "scenes/shop_scene.h"
#include "scenes/uv_scene.h"
#include "scenes/win_panel_scene.h"
#include "screens/settings.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "services/object_pool.h"
#include "steps/photo_step.h"
#include "steps/step_controllers.h"

namespace lb {

namespace {

using namespace scene;

// The pick-image panel's hint: the gallery button's beat and the hand pointing at it.
constexpr float kPickHintPulseSeconds = 0.8f;
constexpr float kPickHintPulseRest = 0.6f;
const Vector2 kPickHintHandOffset{100, 20};  // by the picture, clear of its word
const Vector2 kPickHintHandSize{120, 120};
// The pick-image panel: two choice cards (picture and word) over the skip button.
const Vector2 kPickPanelSize{900, 480};
const Vector2 kPickButtonSize{260, 270};
constexpr float kPickButtonAnchorY = 0.6f;
const Vector2 kPickIconSize{150, 150};
constexpr float kPickWordFontSize = 50;

// While the splash shows, the renderer uploads what the game scene draws: every generated
// mesh, the workshop wall's own, and every sprite's picture, all kept for the whole run.
void AddGameScenePreload(Engine& engine, const GameContent& content, GameObject& parent) {
  auto* preload = Child(engine, "GameScenePreload", &parent)->AddComponent<RenderPreload>();
  if (content.meshes)
    for (const auto& [name, mesh] : content.meshes->meshes) preload->meshes.push_back(mesh);
  for (const MeshRef& mesh : WorkshopWallMeshes()) preload->meshes.push_back(mesh);
  for (const auto& [name, sprite] : content.sprites)
    if (sprite && sprite->texture) preload->textures.push_back(sprite->texture);
}

void BuildSplash(Engine& engine, const GameContent& content) {
  Child(engine, "EventSystem", nullptr)->AddComponent<EventSystem>();
  GameObject* camera = Child(engine, "Main Camera", nullptr, {0, 0, -10});
  camera->SetTag("MainCamera");
  camera->AddComponent<Camera>()->orthographic = true;
  GameObject* canvas = MakeCanvas(engine, "SplashCanvas");
  canvas->GetComponent<Canvas>()->sortingOrder = layout::kSplashSortingOrder;
  canvas->AddComponent<Image>()->color = layout::kBackground;
  RectTransform* title = UiChild(engine, "Title", canvas, {0.5f, 0.55f}, {0, 0}, {1000, 240});
  AddText(title->gameObject(), "Lustrabee", layout::kTitleFontSize, layout::kAccentDark);
  RectTransform* label = UiChild(engine, "VersionLabel", canvas, {0.5f, 0.1f}, {0, 0}, {600, 90});
  Text* text = AddText(label->gameObject(), "", 44);
  canvas->AddComponent<SplashScene>()->versionNumber = text;
  AddGameScenePreload(engine, content, *camera);
}

void BuildGame(Engine& engine, const GameContent& content, const std::shared_ptr<const GameData>& data) {
  Child(engine, "EventSystem", nullptr)->AddComponent<EventSystem>();

  // Camera rig: the main camera starts facing the customer and moves to look down on the
  // workbench when play begins.
  GameObject* rigObject = Child(engine, "CameraRig", nullptr);
  GameObject* cameraObject = Child(engine, "Main Camera", rigObject, layout::kCameraStart);
  cameraObject->transform().SetLocalEulerAngles(layout::kCameraStartEuler);
  cameraObject->SetTag("MainCamera");
  auto* mainCamera = cameraObject->AddComponent<Camera>();
  mainCamera->fieldOfView = layout::kCameraFieldOfView;
  // The world fills the view in play; behind the win panel's necklace the workshop's colour.
  mainCamera->backgroundColor = layout::kWall;
  auto* zoom = cameraObject->AddComponent<CameraZoomEffect>();
  GameObject* playPos = Child(engine, "GamePlayPos", rigObject, layout::kCameraPlay);
  playPos->transform().SetLocalEulerAngles(layout::kCameraPlayEuler);
  // The win panel's camera hangs from a mount that follows the necklace's attach point,
  // always active so that it tracks the attach point's move for a photo pendant.
  GameObject* secondaryMount = Child(engine, "SecondaryCameraMount", rigObject, layout::kSecondaryCamera);
  auto* secondaryFollow = secondaryMount->AddComponent<CameraFollow>();
  GameObject* secondary = Child(engine, "SecondaryCamera", secondaryMount);
  secondary->transform().SetLocalEulerAngles(layout::kSecondaryCameraEuler);
  auto* secondaryCamera = secondary->AddComponent<Camera>();
  secondaryCamera->fieldOfView = layout::kSecondaryCameraFieldOfView;
  // It takes the screen over from the main camera behind the win panel.
  secondaryCamera->backgroundColor = layout::kWall;
  secondaryCamera->clearsView = true;
  secondaryCamera->depth = 1;
  secondary->SetActive(false);
  // The finale's camera pose, looking at the pendant on the necklace holder.
  GameObject* endPos = Child(engine, "CameraEndPos", rigObject, layout::kCameraEnd);
  endPos->transform().SetLocalEulerAngles(layout::kCameraEndEuler);
  zoom->targeEndPos = endPos->transform();
  auto* rig = rigObject->AddComponent<CameraRig>();
  rig->cameraTrans = cameraObject->transform();
  rig->gamePlayPos = playPos->transform();
  rig->secondryRenderCamera = secondaryCamera;

  // The level's 3D world.
  GameObject* level = Child(engine, "LevelHolder", nullptr);
  // The key light stays on when the win panel hides the world: it lights the necklace too.
  GameObject* light = Child(engine, "KeyLight", nullptr, layout::kKeyLightPosition);
  light->transform().SetLocalEulerAngles(layout::kKeyLightEuler);
  auto* keyLight = light->AddComponent<Light>();
  keyLight->kind = Light::Kind::directional;
  // The workshop's fixed scenery is static: drawn merged, in one call.
  AddMesh(*Child(engine, "Floor", level), content, meshgen::kFloorMesh, layout::kFloor)->isStatic = true;
  GameObject* backWall = Child(engine, "BackWall", level, {0, 0, layout::kWallZ});
  AddMesh(*backWall, content, meshgen::kWallMesh, layout::kWall)->isStatic = true;
  BuildWallDado(engine, *backWall);
  GameObject* bench = Child(engine, "Workbench", level);
  AddMesh(*bench, content, meshgen::kWorkbenchMesh, layout::kWorkbench)->isStatic = true;
  GameObject* sheet = Child(engine, "PlasticSheet", level, {0, layout::kBenchTop, 0});
  AddMesh(*sheet, content, meshgen::kSheetMesh, layout::kSheet);
  auto* sheetAnimation = sheet->AddComponent<TweenAnimation>();
  sheetAnimation->animations.push_back({"moveout", [](Engine& e, GameObject& object) {
                                          const Vector3 goal = object.transform().localPosition() + layout::kSheetMoveOut;
                                          return DOLocalMove(e, object.transform(), goal, 0.6f);
                                        }});
  GameObject* pendantSpot = Child(engine, "PendantSpot", level, layout::kPendantSpot);
  pendantSpot->transform().SetLocalEulerAngles(layout::kPendantSpotEuler);

  GameObject* box = Child(engine, "BoxOfObjects", level, layout::kBoxSpot);
  AddMesh(*box, content, meshgen::kBoxMesh, layout::kBoxColor)->isStatic = true;
  auto* boxHolder = box->AddComponent<BoxOfObjectsHolder>();
  // One placement point in the middle of each compartment, row by row.
  for (int row = 0; row < layout::kBoxRows; ++row)
    for (int column = 0; column < layout::kBoxColumns; ++column) {
      const Vector3 at((static_cast<float>(column) - (layout::kBoxColumns - 1) / 2.0f) * layout::kBoxCellWidth,
                       layout::kBoxPointHeight,
                       (static_cast<float>(row) - (layout::kBoxRows - 1) / 2.0f) * layout::kBoxCellDepth);
      boxHolder->instantiatePoints.push_back(Child(engine, "BoxPoint", box, at)->transform());
    }
  boxHolder->itemsPrefabs = content.decorationTemplates;

  // The necklace holder stands outside the level's world: the win panel hides the world
  // and its second camera goes on showing the finished necklace on the holder.
  GameObject* showcase = Child(engine, "Showcase", nullptr);
  auto* necklaceHolder = BuildNecklaceHolder(engine, content, *showcase);
  secondaryFollow->target = necklaceHolder->attachPoint;

  GameObject* pointLight = Child(engine, "PointLight", level, layout::kPointLightPosition);
  auto* finaleLight = pointLight->AddComponent<Light>();
  finaleLight->kind = Light::Kind::point;
  finaleLight->color = layout::kFinaleLightColor;
  finaleLight->intensity = layout::kFinaleLightIntensity;
  finaleLight->range = layout::kFinaleLightRange;
  pointLight->SetActive(false);
  std::vector<Ref<ParticleSystem>> endParticles;
  for (const Vector3& at : layout::kEndParticleSpots) {
    auto* particles = Child(engine, "EndParticles", level, at)->AddComponent<ParticleSystem>();
    particles->startColor = at.x < 0 ? layout::kAccent : layout::kCoinGold;
    particles->endColor = Color{1, 1, 1, 0};
    endParticles.push_back(particles);
  }
  endParticles.push_back(BuildNecklaceSparkle(engine, *necklaceHolder));

  GameObject* customerSpot = Child(engine, "CharacterHolder", level, layout::kCustomerSpot);
  customerSpot->transform().SetLocalEulerAngles({0, 180, 0});
  customerSpot->transform().SetLocalScale(Vector3(layout::kCustomerScale));
  GameObject* customerFinaleSpot = Child(engine, "CustomerFinaleSpot", level, layout::kCustomerFinaleSpot);
  customerFinaleSpot->transform().SetLocalEulerAngles({0, layout::kCustomerFinaleYaw, 0});


  // Step controllers.
  GameObject* steps = Child(engine, "Steps", level);
  auto* frameStep = Child(engine, "FrameStep", steps, layout::kPendantSpot)->AddComponent<SelectingFrame_Manager>();
  auto* resinStep = Child(engine, "ResinStep", steps)->AddComponent<ResinStep_Manager>();
  BuildResinTool(engine, content, *resinStep, *level, zoom);
  auto* decorationStep = Child(engine, "DecorationStep", steps)->AddComponent<DragingItems_Manager>();
  auto* glitterStep = Child(engine, "GlitterStep", steps)->AddComponent<GlitterCanMover_Manager>();
  auto* uvStep = Child(engine, "UVStep", steps)->AddComponent<UVStep_Manager>();
  auto* gallery = Child(engine, "PhotoPicker", steps)->AddComponent<GalleryPhotoRetriver>();

  // Screen-space UI.
  GameObject* canvas = MakeCanvas(engine, "Canvas");
  auto* ui = canvas->AddComponent<UIManager>();
  ui->canvas = canvas->GetComponent<Canvas>();
  RectTransform* coins = UiChild(engine, "CoinsText", canvas, {0.85f, 0.95f}, {0, 0}, {260, 90});
  Text* coinsLabel = AddText(coins->gameObject(), "0", 64);
  coinsLabel->alignment = Text::Alignment::left;  // next to its coin
  ui->coinsText.push_back(coinsLabel);
  Decal(engine, content, "CoinIcon", &coins->gameObject(), {0, 0.5f}, {-40, 0}, {90, 90}, "Icon.Coin");
  RectTransform* next = UiChild(engine, "NextButton", canvas, {0.5f, 0.08f}, {0, 0}, {420, 150});
  AddImage(next->gameObject(), content, layout::kButtonSprite);
  AddText(UiChild(engine, "Label", &next->gameObject(), {0.5f, 0.5f}, {0, 8}, {400, 130})->gameObject(), "Next",
          layout::kButtonFontSize, {1, 1, 1, 1});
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
  RectTransform* pickPanel = UiChild(engine, "PickImagePanel", canvas, {0.5f, 0.25f}, {0, 0}, kPickPanelSize);
  AddImage(pickPanel->gameObject(), content, layout::kPanelSprite);
  pickPanel->gameObject().AddComponent<LayoutPanel>();
  Ref<UIManager> panelUi(*ui);
  // Each choice is a card with its picture and its word, so nobody has to guess the icons.
  auto panelButton = [&](const char* name, float x, std::string_view icon, const char* word,
                         void (UIManager::*press)()) {
    RectTransform* rect = UiChild(engine, name, &pickPanel->gameObject(), {x, kPickButtonAnchorY}, {0, 0},
                                  kPickButtonSize);
    AddImage(rect->gameObject(), content, layout::kPanelSprite, layout::kCard);
    Decal(engine, content, "Icon", &rect->gameObject(), {0.5f, 0.62f}, {0, 0}, kPickIconSize, icon);
    AddText(UiChild(engine, "Label", &rect->gameObject(), {0.5f, 0.16f}, {0, 0}, {kPickButtonSize.x - 20, 60})
                ->gameObject(),
            word, kPickWordFontSize);
    rect->gameObject().AddComponent<Button>()->AddListener([panelUi, press] {
      if (UIManager* u = panelUi.get()) (u->*press)();
    });
    return rect;
  };
  RectTransform* galleryButton =
      panelButton("GalleryButton", 0.3f, "Icon.Gallery", "Gallery", &UIManager::PickImageButtonPressedGallery);
  RectTransform* cameraButton =
      panelButton("CameraButton", 0.7f, "Icon.Camera", "Camera", &UIManager::PickImageButtonPressedCamera);
  auto* choices = pickPanel->gameObject().AddComponent<PickImagePanelButtons>();
  choices->galleryButton = galleryButton;
  choices->cameraButton = cameraButton->gameObject();
  // The first time ever the hand points at the gallery; every later time the gallery pulses.
  auto* pulse = galleryButton->gameObject().AddComponent<UIPulsingEffect>();
  pulse->duration = kPickHintPulseSeconds;
  pulse->delay = kPickHintPulseRest;
  pulse->startAutomaticly = true;
  // On the gallery's card, so it points at the gallery wherever the card stands.
  RectTransform* hand = UiChild(engine, "PickImageHand", &galleryButton->gameObject(), {0.5f, 0.5f},
                                kPickHintHandOffset, kPickHintHandSize);
  Image* handImage = AddImage(hand->gameObject(), content, layout::kHandSprite);
  handImage->raycastTarget = false;  // the gallery under it takes the tap
  auto* hint = pickPanel->gameObject().AddComponent<AddPhotoImage>();
  hint->handImage = handImage;
  hint->uIPulsingEffect = pulse;
  RectTransform* skip = UiChild(engine, "SkipPhotoButton", &pickPanel->gameObject(), {0.5f, 0}, {0, 85}, {300, 90});
  AddImage(skip->gameObject(), content, layout::kButtonSprite);
  AddText(UiChild(engine, "Label", &skip->gameObject(), {0.5f, 0.5f}, {0, 4}, {280, 80})->gameObject(), "Skip", 48,
          {1, 1, 1, 1});
  skip->gameObject().AddComponent<Button>()->AddListener([panelUi] {
    if (UIManager* u = panelUi.get()) u->OnSkipAddingImagePressed();
  });
  pickPanel->gameObject().SetActive(false);
  ui->pickImagePanel = pickPanel->gameObject();
  RectTransform* takePhoto = UiChild(engine, "TakePhotoButton", canvas, {0.15f, 0.08f}, {0, 0}, {150, 150});
  AddImage(takePhoto->gameObject(), content, "Icon.Camera");
  ui->takePhotoComponents.push_back(takePhoto->gameObject());
  RectTransform* dayCounter = UiChild(engine, "DayCounter", canvas, {0.15f, 0.95f}, {0, 0}, {300, 90});
  ui->dayCountText = AddText(dayCounter->gameObject(), "", 56);
  ui->firstLevelHideComponents.push_back(dayCounter->gameObject());
  // The day's customers under the day counter, served ones in colour.
  RectTransform* customers = UiChild(engine, "DayCustomers", canvas, {0.13f, 0.9f}, {0, 0}, {300, 90});
  ui->completeCustomerSprite = content.FindSprite(layout::kCustomerServedSprite);
  for (int i = 0; i < layout::kDayCustomers; ++i) {
    const float x = (static_cast<float>(i) - (layout::kDayCustomers - 1) / 2.0f) * layout::kDayCustomerSpacing;
    ui->customerImages.push_back(Decal(engine, content, "Customer", &customers->gameObject(), {0.5f, 0.5f}, {x, 0},
                                       layout::kDayCustomerSize, layout::kCustomerWaitingSprite));
  }
  // The five step markers across the top: waiting, current, done.
  RectTransform* markers = UiChild(engine, "StepMarkers", canvas, {0.5f, 0.88f}, {0, 0}, {560, 100});
  ui->inStateSprite = content.FindSprite(layout::kStepCurrentSprite);
  ui->completedSprite = content.FindSprite(layout::kStepDoneSprite);
  for (int i = 0; i < layout::kStepMarkers; ++i) {
    const float x = (static_cast<float>(i) - (layout::kStepMarkers - 1) / 2.0f) * layout::kStepMarkerSpacing;
    ui->stateImages.push_back(Decal(engine, content, "StepMarker", &markers->gameObject(), {0.5f, 0.5f}, {x, 0},
                                    layout::kStepMarkerSize, layout::kStepIdleSprite));
  }
  // The picture of what the customer wants, on the right under the coins.
  // It grows from its top right corner when the player zooms it, so the zoom stays on
  // screen; enlarged it is meant to lie over the HUD.
  RectTransform* reference = UiChild(engine, "ReferenceImage", canvas, {0.86f, 0.8f},
                                     layout::kReferenceImageSize * 0.5f, layout::kReferenceImageSize);
  reference->pivot = {1, 1};
  reference->gameObject().AddComponent<LayoutOverlay>();
  auto* referenceImage = reference->gameObject().AddComponent<Image>();
  referenceImage->preserveAspect = true;
  auto* referencePicture = reference->gameObject().AddComponent<RefrenceImage>();
  referencePicture->refImage = referenceImage;
  reference->anchoredPosition = layout::kReferenceImageSize * (0.5f * referencePicture->scaleMultiplierSmall);
  Ref<RefrenceImage> tapped(*referencePicture);
  reference->gameObject().AddComponent<Button>()->AddListener([tapped] {
    if (tapped) tapped->OnImagePressed();
  });
  ui->refrenceImage = referencePicture;
  ui->refrenceImageTransform = reference;

  // The start screen, over everything else until the player starts the level.
  RectTransform* start = UiChild(engine, "StartScreen", canvas, {0.5f, 0.5f}, {0, 0}, {0, 0});
  start->Stretch();
  // No veil: the workshop shows in full colour behind the title and Start. The clear image
  // still keeps the finger off the workshop until the level starts.
  start->gameObject().AddComponent<Image>()->color = layout::kStartScreenShade;
  // The title stands on a soft light edge of its own, readable on whatever is behind it.
  GameObject& glow =
      UiChild(engine, "TitleGlow", &start->gameObject(), {0.5f, 0.8f}, layout::kTitleGlowOffset, {1000, 260})
          ->gameObject();
  AddText(glow, "Lustrabee", layout::kStartTitleFontSize, layout::kTitleGlow);
  glow.AddComponent<LayoutOverlay>();  // the title's own edge, meant to lie under it
  AddText(UiChild(engine, "Title", &start->gameObject(), {0.5f, 0.8f}, {0, 0}, {1000, 260})->gameObject(),
          "Lustrabee", layout::kStartTitleFontSize, layout::kAccentDark);
  RectTransform* startButton = UiChild(engine, "StartButton", &start->gameObject(), {0.5f, 0.22f}, {0, 0},
                                       layout::kStartButtonSize);
  AddImage(startButton->gameObject(), content, layout::kButtonSprite);
  Ref<UIManager> uiRef(*ui);
  startButton->gameObject().AddComponent<Button>()->AddListener([uiRef] {
    if (uiRef) uiRef->OnStartButtonPressed();
  });
  AddText(UiChild(engine, "Label", &startButton->gameObject(), {0.5f, 0.5f}, {0, 10}, {520, 170})->gameObject(),
          "Start", layout::kButtonFontSize, {1, 1, 1, 1});
  ui->startGameHolder = start->gameObject();
  BuildHudPanels(engine, content, data->settings, data->stepInstructions, *canvas, *ui);
  // Enlarged, the picture opens over the HUD's own lines ("Match the picture!"), not under
  // them; the panels built after the HUD still cover it.
  if (ui->matchText) {
    Transform* line = &ui->matchText->transform();
    while (line->parent() && line->parent() != &canvas->transform()) line = line->parent();
    if (line->parent() == &canvas->transform() && line->GetSiblingIndex() > reference->transform().GetSiblingIndex())
      reference->transform().SetSiblingIndex(line->GetSiblingIndex());
  }
  for (const char* name : {"RestartButton", "ReloadButton"})
    if (GameObject* restart = engine.FindIncludingInactive(name))
      if (auto* button = restart->GetComponent<Button>()) ui->restartButtons.push_back(button);
  frameStep->instantiteHolder = pendantSpot->transform();
  BuildFrameBar(engine, content, *canvas, *frameStep, *ui);
  BuildWinPanel(engine, content, *canvas, *ui, data);
  BuildEndScreen(engine, content, *canvas, *ui, data);
  BuildShop(engine, content, *canvas, *ui, data);
  BuildDailyRewards(engine, content, *canvas, *ui, data);
  // The start screen stays on top of every panel, and the settings panel on top of it: its
  // gear is on the start screen too.
  start->transform().SetAsLastSibling();
  if (ui->settingsHolder) ui->settingsHolder->transform().SetAsLastSibling();

  // Tag 0: the small burst where a decoration is picked up and where the glitter can shows.
  auto* pool = Child(engine, "ObjectPool", nullptr)->AddComponent<MyObjectPool>();
  pool->pools.push_back({0, MakePrefab("Burst", [](GameObject& root) {
                           auto* burst = root.AddComponent<ParticleSystem>();
                           burst->burstCount = 14;
                           burst->lifetime = 0.6f;
                           burst->startSize = 0.04f;
                           burst->startColor = layout::kCoinGold;
                         }),
                         layout::kBurstPoolSize});

  // Managers.
  BuildAudioManager(engine, content.sounds);
  GameObject* managers = Child(engine, "Managers", nullptr);
  BuildReactions(engine, content, *canvas, *level, *managers->AddComponent<EmojiParticles_Manager>(),
                 data->textEffectData);
  auto* gameManager = managers->AddComponent<GameManager>();
  gameManager->neackleasVariationData =
      std::shared_ptr<const NeackleasVariationData>(data, &data->neackleasVariationData);
  gameManager->requestInGameData = std::shared_ptr<const RequestInGameData>(data, &data->requestInGameData);
  gameManager->boxHolder = boxHolder;
  auto* levelManager = managers->AddComponent<LevelManager>();
  BuildColorCups(engine, content, *level, *levelManager, *resinStep,
                 std::shared_ptr<const ColourNames>(data, &data->colourNames));
  levelManager->decativateButtons = {next->gameObject(), takePhoto->gameObject()};
  levelManager->plasticSheet = sheetAnimation;
  levelManager->cameraEffects = zoom;
  levelManager->pointLight = pointLight;
  levelManager->keyLight = keyLight;
  levelManager->finaleKeyLightColor = layout::kFinaleKeyLightColor;
  levelManager->finaleKeyLightIntensity = layout::kFinaleKeyLightIntensity;
  levelManager->levelHolder = level;
  levelManager->selectingFrame_Manager = frameStep;
  levelManager->resinStep_Manager = resinStep;
  levelManager->dragingItems_Manager = decorationStep;
  levelManager->glitterCanMover_Manager = glitterStep;
  levelManager->uVStep_Manager = uvStep;
  levelManager->selectingNeacklesHolder = necklaceHolder;
  levelManager->charcterTransHolder = customerSpot->transform();
  levelManager->customerFinaleSpot = customerFinaleSpot->transform();
  levelManager->charctersPrefabs_Data =
      std::shared_ptr<const CharctersPrefabs_Data>(data, &data->charctersPrefabs_Data);
  levelManager->endParticles = endParticles;
  levelManager->galleryPhotoRetriver = gallery;

  GameObject* hud = ui->inGameholder ? ui->inGameholder.get() : canvas;
  const StepSceneParts parts{*level, *hud, *ui, *levelManager, zoom};
  BuildDecorationStep(engine, content, parts, *decorationStep);
  BuildGlitterStep(engine, content, parts, *glitterStep);
  BuildUvStep(engine, content, parts, *uvStep);
  BuildProps(engine, content, *level);
  BuildOrderPicture(engine, content, *gameManager, std::shared_ptr<const ColourNames>(data, &data->colourNames));
  BuildGallery(engine, content, *canvas, *ui, *levelManager, *gameManager, data->settings);
  // The gallery opens from the start screen and covers it; the settings stay on top.
  if (ui->settingsHolder) ui->settingsHolder->transform().SetAsLastSibling();
}

}  // namespace

void RegisterScenes(Engine& engine, std::shared_ptr<const GameContent> content, std::shared_ptr<const GameData> data) {
  engine.RegisterScene(kSplashScene, "Splash", [content](Engine& e) { BuildSplash(e, *content); });
  engine.RegisterScene(kGameScene, "Game", [content, data](Engine& e) { BuildGame(e, *content, data); });
}

}  // namespace lb
