#include "app/game_session.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/frame_profile.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "customer/character.h"
#include "platform/camera.h"
#include "platform/headless/input_script.h"
#include "platform/json_reader.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "screens/daily_rewards.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/step_controllers.h"

namespace lb {

namespace {
constexpr const char* kAppName = "lustrabee";
constexpr const char* kStoreFile = "store.db";
constexpr const char* kLogFile = "lustrabee.log";
}  // namespace

GameSession::GameSession(const SessionOptions& options) {
  folders_ = options.dataDir ? FoldersUnder(*options.dataDir) : DesktopFolders(kAppName);
  std::error_code ignored;
  std::filesystem::create_directories(folders_.persistentData, ignored);
  std::filesystem::create_directories(folders_.temporaryCache, ignored);

  content_ = BuildGameContent();
  GameDataResult loaded = LoadGameData(options.assetsDir, content_->Catalog());
  if (!loaded.data) {
    error_ = loaded.error;
    return;
  }
  data_ = std::move(loaded.data);
  if (options.timeEndpoint) {
    if (!IsAllowedWebAddress(*options.timeEndpoint)) {
      error_ = "the time endpoint " + JsonQuoted(*options.timeEndpoint) +
               " is not an https address with a well-formed host (plain http only to this machine)";
      return;
    }
    auto data = std::make_shared<GameData>(*data_);
    data->settings.timeEndpoint = *options.timeEndpoint;
    data_ = std::move(data);
  }

  EngineOptions engineOptions;
  engineOptions.seed = options.seed;
  engineOptions.screenWidth = options.screenWidth;
  engineOptions.screenHeight = options.screenHeight;
  engineOptions.echoLog = options.echoLog;
  engine_ = std::make_unique<Engine>(std::move(engineOptions));
  // The log file opens before the store, so that a store moved aside is reported there too,
  // and the store reports through the engine's own log.
  engine_->log().OpenFile(folders_.persistentData / kLogFile);
  engine_->ReplaceStore(PersistentStore::Open(folders_.persistentData / kStoreFile, engine_->log()));
  engine_->app().SetVersion(LUSTRABEE_VERSION);
  audio_ = std::make_unique<AudioSystem>();
  audio_->Attach(*engine_);
  physics_ = std::make_unique<PhysicsWorld>();
  physics_->Attach(*engine_);
  gallery_ = std::make_unique<NativeGallery>(options.gallery);
  gallery_->Attach(*engine_);
  // Shared pictures go to the cache folder; the desktop switches the sheet to its own way
  // of answering when it attaches.
  share_ = std::make_unique<ShareSheet>(ShareSheetOptions{folders_.temporaryCache});
  share_->Attach(*engine_);
  album_ = options.playerPhotoFolder ? std::make_unique<PhotoAlbum>(*options.playerPhotoFolder, true)
                                     : std::make_unique<PhotoAlbum>(folders_.persistentData);
  album_->Attach(*engine_);
  if (options.network) {
    http_ = std::make_unique<HttpClient>();
    http_->Attach(*engine_);
  }
  RegisterScenes(*engine_, content_, data_);
}

GameSession::~GameSession() {
  if (engine_) engine_->store().Save();
}

void GameSession::WaitForWebReplies() {
  if (http_) http_->WaitForReplies();
}

void GameSession::Frame(float dt) {
  engine_->Step(dt);
  gallery_->Update();  // picker answers arrive between frames, on the main thread
  if (http_) http_->Update();  // and so do the web's replies
  audio_->Update(dt);
}

void GameSession::Start() { engine_->LoadScene(kSplashScene); }

void GameSession::StartAtGameScene() { engine_->LoadScene(kGameScene); }

std::optional<Vector2> GameSession::ScreenPointOf(std::string_view name) const {
  GameObject* object = engine_->Find(name);
  if (!object) return std::nullopt;
  if (const RectTransform* rect = object->GetComponent<RectTransform>()) return rect->ScreenRect().center();
  const Camera* camera = Camera::Main(*engine_);
  if (!camera) return std::nullopt;
  const Vector3 screen = camera->WorldToScreenPoint(object->transform().position());
  if (screen.z <= 0) return std::nullopt;  // behind the camera
  return Vector2(screen.x, screen.y);
}

nlohmann::json GameSession::Report() const {
  using nlohmann::json;
  json report;
  json store = json::object();
  for (const PersistentStore::Entry& entry : engine_->store().Entries()) {
    switch (entry.type) {
      case PersistentStore::Entry::Type::integer: store[entry.key] = entry.intValue; break;
      case PersistentStore::Entry::Type::floating: store[entry.key] = entry.floatValue; break;
      case PersistentStore::Entry::Type::text: store[entry.key] = entry.textValue; break;
    }
  }
  report["store"] = store;
  report["log"] = engine_->log().DebugLines();
  report["errors"] = engine_->log().ErrorLines();
  json analytics = json::array();
  for (const Analytics::Sent& sent : engine_->app().analytics().Events()) {
    json event = {{"event", AnalyticsEventName(sent.event)}, {"parameters", sent.parameters}};
    if (sent.mission) event["mission"] = *sent.mission;
    analytics.push_back(event);
  }
  report["analytics"] = analytics;
  json shares = json::array();
  for (const ShareRequest& request : share_->Requests())
    shares.push_back({{"file", request.file.string()}, {"subject", request.subject}, {"text", request.text}});
  report["shares"] = shares;
  report["scene"] = engine_->activeSceneIndex();
  report["time"] = engine_->time().time;
  json haptics = json::array();
  for (const Haptics::Request& r : engine_->app().haptics().Requests())
    haptics.push_back({{"ms", r.milliseconds}, {"performed", r.performed}});
  report["haptics"] = haptics;

  if (const UIManager* ui = UIManager::instance.get()) {
    json hud;
    json coins = json::array();
    for (const Ref<Text>& label : ui->coinsText)
      if (label) coins.push_back(label->text);
    hud["coins"] = coins;
    hud["day"] = ui->dayCountText ? json(ui->dayCountText->text) : json(nullptr);
    json markers = json::array();
    for (const Ref<Image>& marker : ui->stateImages) {
      const SpriteRef sprite = marker ? marker->sprite : nullptr;
      markers.push_back(sprite && sprite == ui->completedSprite ? "completed"
                        : sprite && sprite == ui->inStateSprite ? "inProgress"
                                                                : "waiting");
    }
    hud["markers"] = markers;
    hud["nextButton"] = ui->nextButton && ui->nextButton->activeInHierarchy();
    report["hud"] = hud;
  }
  if (const AudioManagerMain* audio = AudioManagerMain::instance.get()) {
    report["audio"] = {{"musicPlaying", audio->musicSource && audio->musicSource->isPlaying()},
                       {"sfxDisabled", audio->sfxDisabled}};
  }

  if (const DailyRewardsManagerScript* rewards = DailyRewardsManagerScript::instance.get()) {
    json daily;
    daily["ready"] = rewards->rewardReady;
    daily["timer"] = rewards->timerText ? json(rewards->timerText->text) : json(nullptr);
    daily["claimButton"] = rewards->claimButton && rewards->claimButton->activeSelf();
    json collected = json::array();
    json collectable = nullptr;
    for (size_t i = 0; i < rewards->days.size(); ++i) {
      const DailyReward_Day* tile = rewards->days[i].get();
      if (!tile) continue;
      const int tileDay = static_cast<int>(i) + 1;
      if (tile->collectedState && tile->collectedState->activeSelf()) collected.push_back(tileDay);
      if (tile->shineImage && tile->shineImage->activeSelf()) collectable = tileDay;
    }
    daily["collected"] = collected;
    daily["collectable"] = collectable;
    report["dailyReward"] = daily;
  }

  if (const LevelManager* level = LevelManager::instance.get()) {
    json state;
    state["step"] = GameStepName(level->currentStep);
    state["customer"] = level->charcterHolder ? json(level->charcterHolder->look) : json(nullptr);
    if (const GameManager* game = GameManager::instance.get()) {
      state["levelNumber"] = game->currentLevel;
      state["day"] = game->currentDay;
      state["order"] = game->currentPrefabIndex;
    }
    const SelectingFrame_Manager* frame = level->selectingFrame_Manager.get();
    state["frameId"] = frame && frame->selectedID >= 0 ? json(frame->selectedID) : json(nullptr);
    json colours = json::array();
    if (const ResinStep_Manager* resin = level->resinStep_Manager.get())
      for (const Color32& c : resin->selectedColors) colours.push_back({c.r, c.g, c.b, c.a});
    state["colors"] = colours;
    json decorations = json::array();
    if (const DragingItems_Manager* items = level->dragingItems_Manager.get())
      for (int id : items->dragedItemsIds) decorations.push_back(id);
    state["decorations"] = decorations;
    state["glitterUsed"] = level->glitterCanMover_Manager && level->glitterCanMover_Manager->glitterUsed;
    state["rating"] = level->lastRatingPercent >= 0 ? json(level->lastRatingPercent) : json(nullptr);
    report["level"] = state;
  }
  return report;
}

int RunHeadless(const HeadlessOptions& options) {
  std::optional<InputScript> script;
  if (options.script) {
    InputScriptResult loaded = InputScript::Load(*options.script);
    if (!loaded.script) {
      std::fprintf(stderr, "lustrabee: %s\n", loaded.error.c_str());
      return kExitBadInput;
    }
    script = std::move(loaded.script);
  }

  GameSession session(options.session);
  if (!session.ok()) {
    std::fprintf(stderr, "lustrabee: %s\n", session.error().c_str());
    return kExitBadInput;
  }
  session.Start();

  int status = kExitOk;
  FrameProfile profile(FrameProfile::Measures::logic);
  const auto frames = static_cast<long long>(std::llround(options.seconds / options.dt));
  const TargetResolver resolve = [&session](std::string_view name) { return session.ScreenPointOf(name); };
  for (long long i = 0; i < frames && !session.engine().app().QuitRequested(); ++i) {
    if (script) {
      script->Feed(session.engine(), options.dt, resolve);
      if (script->Failed()) {
        session.engine().log().Error(script->Error());
        status = kExitScriptFailed;
        break;
      }
    }
    session.WaitForWebReplies();
    if (options.profile) profile.BeginFrame();
    session.Frame(options.dt);
    if (options.profile) profile.EndFrame(session.engine());
  }

  if (options.report) {
    std::ofstream out(*options.report, std::ios::binary | std::ios::trunc);
    // Log lines and stored texts carry outside bytes (a folder's name, a server's reply)
    // that need not be UTF-8; they are written replaced rather than refusing the report.
    nlohmann::json report = session.Report();
    if (options.profile) report["profile"] = profile.Report();
    out << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if (!out) {
      std::fprintf(stderr, "lustrabee: cannot write the report to %s\n", options.report->c_str());
      return kExitBadInput;
    }
  }
  return status;
}

}  // namespace lb
