#pragma once
// One run of the game without a window: the content, the data assets, the engine with its
// store and log, the two scenes, and the report a headless run writes at its end. The
// executable, the integration tests and the benchmarks all drive the game through this.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/level_data.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/native_gallery.h"
#include "platform/share_sheet.h"
#include "screens/end_screen.h"
#include "screens/gallery.h"
#include "platform/physics.h"
#include "scenes/content.h"

namespace lb {

struct SessionOptions {
  std::optional<std::filesystem::path> dataDir;  // default: the user's data folders
  std::filesystem::path assetsDir;                // the data assets (JSON)
  std::uint32_t seed = 1;
  bool echoLog = true;
  int screenWidth = 1080;
  int screenHeight = 1920;
  // The gallery and camera: answered by tests and scripts, or by a pictures folder.
  NativeGalleryOptions gallery;
  // Set: the end screen saves photos there as the player's own pictures, never replacing a
  // file already in it (the desktop's pictures folder). Unset: the game's data folder.
  std::optional<std::filesystem::path> playerPhotoFolder;
  // Whether the game may reach the network (the time server). Headless runs and tests stay
  // off it, so a seed gives the same run anywhere; the daily reward then waits as on a
  // phone without a connection.
  bool network = false;
  // Set: the time server's base address instead of the build setting's (the game adds the
  // path). Must be an https address, or http to this machine.
  std::optional<std::string> timeEndpoint;
};

class GameSession {
 public:
  // Loads the content and the data assets and opens the store. On bad data assets the
  // session is not started and error() says which file, field and fault.
  explicit GameSession(const SessionOptions& options);
  // Saves the store: whatever was written and not yet saved reaches disk however the run
  // ended (the window closed, the game quit, the game time ran out).
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  Engine& engine() { return *engine_; }
  const FileFolders& folders() const { return folders_; }
  const GameContent& content() const { return *content_; }
  const std::shared_ptr<const GameData>& data() const { return data_; }

  // Loads the splash scene; the game scene follows by itself.
  void Start();
  // Loads the game scene directly (tests and benchmarks that skip the splash).
  void StartAtGameScene();
  // One frame, then the sound moves on by the same time.
  void Frame(float dt);
  // Waits for the web requests still open (a run that steps game time faster than the
  // clock calls it between frames, so replies land on the same frame every run).
  void WaitForWebReplies();
  AudioSystem& audio() { return *audio_; }
  NativeGallery& gallery() { return *gallery_; }
  PhysicsWorld& physics() { return *physics_; }
  PieceGallery& pieces() { return *pieces_; }

  // The screen point of a named object: the centre of a UI rectangle, or where the main
  // camera sees a scene object. Nothing for an unknown or hidden object.
  std::optional<Vector2> ScreenPointOf(std::string_view name) const;

  nlohmann::json Report() const;

 private:
  std::string error_;
  FileFolders folders_;
  std::shared_ptr<const GameContent> content_;
  std::shared_ptr<const GameData> data_;
  std::unique_ptr<AudioSystem> audio_;  // outlives the engine, whose sources stop through it
  std::unique_ptr<NativeGallery> gallery_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<ShareSheet> share_;
  std::unique_ptr<HttpClient> http_;  // only with SessionOptions::network
  std::unique_ptr<PhotoAlbum> album_;
  std::unique_ptr<PieceGallery> pieces_;  // the gallery of past creations
  std::unique_ptr<Engine> engine_;
};

struct HeadlessOptions {
  SessionOptions session;
  float dt = 1.0f / 60.0f;
  double seconds = 10;
  std::optional<std::filesystem::path> script;
  std::optional<std::filesystem::path> report;
  std::optional<std::filesystem::path> record;  // the run's input, written as a script
  std::optional<int> autoplay;                  // levels for the bot to play (autoplay.h)
  double botAccuracy = 1;
  // Given on the command line: these win over a recorded script's header.
  bool seedGiven = false;
  bool dtGiven = false;
  bool secondsGiven = false;
  // Adds `profile` to the report: each frame's logic in CPU time and allocations, by phase.
  bool profile = false;
};

// Exit statuses of a headless run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitScriptFailed = 1;  // an action named an object that was not there
inline constexpr int kExitBadInput = 2;      // bad data assets, script file or options

// Runs the game for the given game time and writes the report; returns the exit status.
int RunHeadless(const HeadlessOptions& options);

}  // namespace lb
