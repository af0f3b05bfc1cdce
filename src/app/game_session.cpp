/*
 * Assembles the game without a screen and plays it: content, data, engine, store and the services
 * around it become one session that a loop steps frame by frame. The constructor builds these in
 * order of need and stops at the first failure, leaving an error that callers test before they use
 * anything else. Start loads the first scene, Frame steps the engine and then lets the services
 * deliver what arrived, and Report reads the state back as JSON. RunHeadless drives all this with
 * a fixed time step, fed by a script, a bot or both, and can record the run as it goes.
 */
#include "app/game_session.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>
#include <cstdio>
#include <fstream>

#include "app/autoplay.h"
#include "app/frame_profile.h"
#include "app/recording.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "customer/character.h"
#include "customer/reference_image.h"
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
// What the HUD's reference picture holds: its size and the colours that cover at least
// 1 % of it, most first (without a GPU the order picture's flat drawing, in exact colours).
nlohmann::json ReferencePictureReport(const UIManager& ui) {
  // A missing link in this chain makes the whole picture null in the report.
  const Image* image = ui.refrenceImage && ui.refrenceImage->refImage ? ui.refrenceImage->refImage.get() : nullptr;
  if (!image || !image->sprite || !image->sprite->texture) return nullptr;
  const Texture& texture = *image->sprite->texture;
  std::map<std::uint32_t, size_t> counts;
  // Red, green and blue are packed into one 24-bit key, so (255, 128, 0) becomes 0xFF8000. Alpha
  // is left out: pixels that differ only in alpha count as one colour.
  for (const Color32& p : texture.pixels) ++counts[static_cast<std::uint32_t>(p.r) << 16 | p.g << 8 | p.b];
  std::vector<std::pair<size_t, std::uint32_t>> common;
  for (const auto& [rgb, count] : counts)
    if (count * 100 >= texture.pixels.size()) common.emplace_back(count, rgb);
  // The count is compared first and the packed colour breaks ties, so equal shares come out in the
  // same order on every run.
  std::sort(common.begin(), common.end(), std::greater<>());
  nlohmann::json colours = nlohmann::json::array();
  for (const auto& [count, rgb] : common) {
    // This is reached only when some colour was counted, so the texture has pixels and the
    // division is sound.
    const double share = static_cast<double>(count) / static_cast<double>(texture.pixels.size());
    colours.push_back({{"color", {rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF}}, {"share", std::round(share * 1000) / 1000}});
  }
  return {{"sprite", image->sprite->name}, {"width", texture.width}, {"height", texture.height}, {"colors", colours}};
}

}  // namespace

// On failure this returns early with error_ set and the engine and services not made. Callers must
// therefore check ok() before they use the session.
GameSession::GameSession(const SessionOptions& options) {
  folders_ = options.dataDir ? FoldersUnder(*options.dataDir) : DesktopFolders(kAppName);
  std::error_code ignored;
  // The overload with an error code does not throw, so a folder that cannot be made does not end
  // the start at this point.
  std::filesystem::create_directories(folders_.persistentData, ignored);
  std::filesystem::create_directories(folders_.temporaryCache, ignored);

  // The content comes before the data, because loading the data needs the content's catalog.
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
    // The loaded data is copied, changed and swapped in, not edited in place. This has to happen
    // before RegisterScenes, which is handed data_.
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
  // A bad colour-names file costs the player nothing but the file's own names.
  if (!data_->colourNames.problem.empty()) engine_->log().Error(data_->colourNames.problem);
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
  pieces_ = std::make_unique<PieceGallery>(folders_.persistentData);
  pieces_->Attach(*engine_);
  // Without the network http_ stays null, which is why Frame and WaitForWebReplies test it.
  if (options.network) {
    http_ = std::make_unique<HttpClient>();
    http_->Attach(*engine_);
  }
  // Registered last, when the services are attached. No scene is loaded until Start or
  // StartAtGameScene.
  RegisterScenes(*engine_, content_, data_);
}

GameSession::~GameSession() {
  // The last save of the store. A session that failed early has no engine, and so no store to
  // save.
  if (engine_) engine_->store().Save();
}

// The headless loop calls this before each frame, so that the frame a reply lands on does not hang
// on how fast the server was. The window's loop does not wait.
void GameSession::WaitForWebReplies() {
  if (http_) http_->WaitForReplies();
}

void GameSession::Frame(float dt) {
  // The engine steps first, so what the gallery or the web delivers afterwards is there for the
  // next frame's step.
  engine_->Step(dt);
  gallery_->Update();  // picker answers arrive between frames, on the main thread
  if (http_) http_->Update();  // and so do the web's replies
  audio_->Update(dt);
}

void GameSession::Start() { engine_->LoadScene(kSplashScene); }

void GameSession::StartAtGameScene() { engine_->LoadScene(kGameScene); }

// Gives a script the point to press for an object's name. The lookup is made afresh on each call,
// so an object that moves is found where it is now. There is no point when the name is unknown, no
// main camera exists or the object lies behind it.
std::optional<Vector2> GameSession::ScreenPointOf(std::string_view name) const {
  GameObject* object = engine_->Find(name);
  if (!object) return std::nullopt;
  // An interface element already has a place on the screen; other objects are projected through
  // the main camera.
  if (const RectTransform* rect = object->GetComponent<RectTransform>()) return rect->ScreenRect().center();
  const Camera* camera = Camera::Main(*engine_);
  if (!camera) return std::nullopt;
  const Vector3 screen = camera->WorldToScreenPoint(object->transform().position());
  if (screen.z <= 0) return std::nullopt;  // behind the camera
  return Vector2(screen.x, screen.y);
}

namespace {

// Each line's share as a percentage, like the rating, so the shares add up to it.
nlohmann::json BreakdownJson(const RatingBreakdown& breakdown) {
  nlohmann::json lines = nlohmann::json::array();
  for (const RatingLine& line : breakdown.lines) {
    nlohmann::json entry;
    switch (line.kind) {
      case RatingLine::Kind::style: entry["line"] = "style"; break;
      case RatingLine::Kind::frame: entry = {{"line", "frame"}, {"right", line.met}}; break;
      case RatingLine::Kind::colour:
        entry = {{"line", "colour"},
                 {"colour", {line.colour.r, line.colour.g, line.colour.b, line.colour.a}},
                 {"found", line.met}};
        break;
      case RatingLine::Kind::noColours: entry["line"] = "noColours"; break;
      case RatingLine::Kind::decorations:
        entry = {{"line", "decorations"}, {"found", line.found}, {"wanted", line.wanted}};
        break;
      case RatingLine::Kind::glitter: entry = {{"line", "glitter"}, {"asWanted", line.met}}; break;
    }
    // Set after the switch, because several cases assign the whole entry and would wipe a share
    // written earlier. A share of 0.25 is reported as 25.
    entry["share"] = line.share * 100.0f;
    lines.push_back(std::move(entry));
  }
  return lines;
}

}  // namespace

// The parts "hud", "audio", "dailyReward" and "level" come from managers that may not exist at the
// time; a part whose manager is missing is left out altogether. Within a part, a missing label or
// choice is mostly written as null or an empty list, so that its key stays.
nlohmann::json GameSession::Report() const {
  using nlohmann::json;
  json report;
  // Made an object at once, so that an empty store is written as {} and not as null.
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
  report["gallery"] = {{"pieces", pieces_->Count()}};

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
      // The sprite is tested before it is compared. Otherwise a marker without a sprite would
      // equal a completedSprite that is not set, and would be reported as completed.
      markers.push_back(sprite && sprite == ui->completedSprite ? "completed"
                        : sprite && sprite == ui->inStateSprite ? "inProgress"
                                                                : "waiting");
    }
    hud["markers"] = markers;
    hud["nextButton"] = ui->nextButton && ui->nextButton->activeInHierarchy();
    hud["referencePicture"] = ReferencePictureReport(*ui);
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
      // Days count from 1, and a missing tile still uses up its number: with the second tile gone,
      // the third is still day 3.
      const int tileDay = static_cast<int>(i) + 1;
      if (tile->collectedState && tile->collectedState->activeSelf()) collected.push_back(tileDay);
      // Should several tiles shine, the last one is reported.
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
      // What the rating wants, as the order picture shows it.
      if (game->neackleasVariationData && !game->neackleasVariationData->neackleasVariationDatas.empty()) {
        // The list of variations was checked for being empty first, since an order is looked up in
        // it here.
        const VariationItem& order = game->GetVariationData();
        json wantedColours = json::array();
        for (const Color32& c : order.rihgtColors) wantedColours.push_back({c.r, c.g, c.b, c.a});
        state["wanted"] = {{"frameId", order.shapeId},
                           {"colors", wantedColours},
                           {"decorations", order.rightShapesID},
                           {"glitter", order.containsGlitter}};
      }
    }
    const SelectingFrame_Manager* frame = level->selectingFrame_Manager.get();
    // A negative id means that no frame is chosen. 0 is a real choice and is reported as such.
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
    // Below zero means not rated yet and becomes null, which keeps it apart from a rating of 0.
    state["rating"] = level->lastRatingPercent >= 0 ? json(level->lastRatingPercent) : json(nullptr);
    state["breakdown"] = BreakdownJson(level->lastBreakdown);
    report["level"] = state;
  }
  return report;
}

// Settings are fixed before the session is built: a recording's header may replace the options,
// and flags tell which values the caller gave. Errors before the loop return at once; a script or
// bot that fails inside it only ends the loop, so the recorder is still stopped and the report
// still written.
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

  // A recorded session replays as it ran, in a folder of its own unless told otherwise.
  SessionOptions sessionOptions = options.session;
  float dt = options.dt;
  double seconds = options.seconds;
  // Points into script, which therefore must not be moved or replaced for the rest of the run.
  const ScriptHeader* recorded = script && script->Header() ? &*script->Header() : nullptr;
  std::optional<ReplayFolder> replayFolder;
  if (recorded) {
    ApplyRecordingHeader(*recorded, sessionOptions, dt, options.seedGiven, options.dtGiven);
    // The run lasts until the last listed action plus a tail: an action at 12.5 gives 12.5 +
    // kReplayTail. A script without actions runs for the tail alone, as back() must not be called
    // on an empty list.
    if (!options.secondsGiven)
      seconds = (script->Actions().empty() ? 0.0 : script->Actions().back().t) + kReplayTail;
    if (recorded->store && !sessionOptions.dataDir) {
      // The recorded store is written into a separate folder, so the player's own saved game is
      // not overwritten. The folder object is declared before the session and so outlives it,
      // which matters because the session's destructor saves the store there.
      replayFolder.emplace();
      if (replayFolder->path().empty()) {
        std::fputs("lustrabee: cannot make a folder for the replay under the temporary folder\n", stderr);
        return kExitBadInput;
      }
      sessionOptions.dataDir = replayFolder->path();
    }
  }

  GameSession session(sessionOptions);
  if (!session.ok()) {
    std::fprintf(stderr, "lustrabee: %s\n", session.error().c_str());
    return kExitBadInput;
  }
  // Restored before a new recorder takes its header and before the first scene loads, so that both
  // see the store as it was recorded.
  if (recorded) RestoreRecordedStore(*recorded, session.engine().store());

  std::unique_ptr<InputRecorder> recorder;
  if (options.record) {
    std::string error;
    recorder = InputRecorder::Create(*options.record, RecordingHeader(sessionOptions, dt, session.engine().store()), error);
    if (!recorder) {
      std::fprintf(stderr, "lustrabee: %s\n", error.c_str());
      return kExitBadInput;
    }
    recorder->Listen(session.engine().input(), session.engine().app());
    if (script)
      script->SetAnswerObserver(
          [&recorder](ScriptAction::Kind kind, const std::string& file) { recorder->Answer(kind, file); });
  }
  std::optional<Autoplayer> bot;
  if (options.autoplay) {
    // The bot gets the session's seed, after a recording's header has been applied to it.
    bot.emplace(session, AutoplayOptions{*options.autoplay, options.botAccuracy, sessionOptions.seed});
    // However long the levels take, a run that never finishes one stops.
    if (!options.secondsGiven) seconds = kAutoplaySecondsPerLevel * std::max(1, *options.autoplay);
  }
  session.Start();

  int status = kExitOk;
  FrameProfile profile(FrameProfile::Measures::logic);
  // Rounded, not cut off: 1.0f / 60 is slightly more than a sixtieth, so one second divided by it
  // is about 59.999997, which would lose the last frame. Counting whole frames also keeps the
  // length free of the rounding in summed times.
  const auto frames = static_cast<long long>(std::llround(seconds / dt));
  const TargetResolver resolve = [&session](std::string_view name) { return session.ScreenPointOf(name); };
  for (long long i = 0; i < frames && !session.engine().app().QuitRequested(); ++i) {
    if (script) {
      // Input goes in before the session steps, so that the frame about to run sees it.
      script->Feed(session.engine(), dt, resolve);
      if (script->Failed()) {
        session.engine().log().Error(script->Error());
        status = kExitScriptFailed;
        break;
      }
    }
    if (bot) {
      bot->Feed(dt);
      if (!bot->Error().empty()) {
        session.engine().log().Error(bot->Error());
        status = kExitScriptFailed;
        break;
      }
      // Tested before the step, so no further frame runs once the bot has played its levels.
      if (bot->Done()) break;
    }
    // Waits before BeginFrame, which keeps this work out of the frame's measured cost.
    session.WaitForWebReplies();
    if (options.profile) profile.BeginFrame();
    session.Frame(dt);
    if (options.profile) profile.EndFrame(session.engine());
    if (recorder) RecordFrame(*recorder, session.engine());
  }
  // The status test keeps a run whose script or bot has already failed from being given a second
  // error.
  if (bot && !bot->Done() && status == kExitOk) {
    session.engine().log().Error("autoplay: " + std::to_string(bot->Levels().size()) + " of " +
                                 std::to_string(*options.autoplay) + " levels played when the run's time ran out");
    status = kExitScriptFailed;
  }
  if (recorder) recorder->Stop();

  if (options.report) {
    // Binary mode keeps line ends as written on every platform, and trunc drops an earlier report
    // of the same name.
    std::ofstream out(*options.report, std::ios::binary | std::ios::trunc);
    // Log lines and stored texts carry outside bytes (a folder's name, a server's reply)
    // that need not be UTF-8; they are written replaced rather than refusing the report.
    nlohmann::json report = session.Report();
    // These keys exist only when a bot played or a profile was asked for.
    if (bot) report["levels"] = bot->Levels();
    if (options.profile) report["profile"] = profile.Report();
    out << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    // A file that could not be opened leaves the stream failed, so this check covers that too. The
    // status returned here takes the place of the run's own.
    if (!out) {
      std::fprintf(stderr, "lustrabee: cannot write the report to %s\n", options.report->c_str());
      return kExitBadInput;
    }
  }
  return status;
}

}  // namespace lb
