#pragma once
// Recording a session and replaying it: the header a recording starts with, and what a run
// that plays a recorded script takes from it.

#include <filesystem>
#include <optional>

#include "app/game_session.h"
#include "platform/headless/input_recorder.h"
#include "platform/headless/input_script.h"

namespace lb {

// How this session runs, as a replay must run it: the seed, the frame time, the screen, the
// gallery and the store as it opened (call before the first scene loads).
ScriptHeader RecordingHeader(const SessionOptions& options, float dt, const PersistentStore& store);

// The run's options as the recorded session had them. What the command line gave
// explicitly stays (a seed, a frame time, a data folder); the screen and the gallery are
// always the recording's, since its points and picks were made on them.
void ApplyRecordingHeader(const ScriptHeader& header, SessionOptions& session, float& dt, bool seedGiven,
                          bool dtGiven);

// A replay given no game time runs this long past its last action, so that what the last
// press started (a reward's saves, a fade) has happened when the report is written.
inline constexpr double kReplayTail = 1.0;

// After each frame's step: the events fed for it go into the recording; a write that fails
// is logged once and ends the recording, never the game.
void RecordFrame(InputRecorder& recorder, Engine& engine);

// Replaces whatever the store holds with the recorded store and saves it.
void RestoreRecordedStore(const ScriptHeader& header, PersistentStore& store);

// A folder of its own for a replay given no data folder: a recording's store must never
// replace the player's. Removed with the object.
class ReplayFolder {
 public:
  ReplayFolder();
  ~ReplayFolder();
  ReplayFolder(const ReplayFolder&) = delete;
  ReplayFolder& operator=(const ReplayFolder&) = delete;
  // Empty when no folder could be made under the temporary folder.
  const std::filesystem::path& path() const { return folder; }

 private:
  std::filesystem::path folder;
};

}  // namespace lb
