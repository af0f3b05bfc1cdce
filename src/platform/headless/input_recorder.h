#pragma once
// `--record FILE`: the session's input written as an input script (input_script.h) that
// `lustrabee --headless --script FILE` plays back to the same game: a header with the seed,
// the frame time, the screen and the store as the session opened it, then every event the
// backend fed, stamped with the game time of the frame that saw it.
//
// The file is a complete JSON array after every frame that fed something: the closing
// bracket is written each time and overwritten by the next frame's events, so a session
// that crashes or is killed still leaves a script up to its last frame.
//
// Points are written in the header's screen. A window resized during the session is
// recorded in the screen it started with, scaled, so the replay's one screen fits them all.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/input_script.h"
#include "platform/input.h"

namespace lb {

class AppServices;

class InputRecorder {
 public:
  // Creates the file (replacing one already there) and writes the header. Null, with error
  // naming the file and the fault, when it cannot be written.
  static std::unique_ptr<InputRecorder> Create(const std::filesystem::path& file, const ScriptHeader& header,
                                               std::string& error);
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  // Hears every event fed into input from now on, in the screen app reports. Both must
  // outlive the recorder or call Stop first.
  void Listen(Input& input, const AppServices& app);
  void Stop();

  // A gallery pick or camera shot answered by the run's own script (a window's in-game
  // picker is answered by taps, which are recorded as taps).
  void Answer(ScriptAction::Kind kind, const std::string& file);

  // After the frame's step: writes what was fed for it, at the game time it reached.
  void EndFrame(double reached);

  // A write that failed (a full disk): the recording stops, the game goes on.
  bool Failed() const { return failed; }
  const std::string& Error() const { return error; }

 private:
  struct Pending {
    ScriptAction::Kind kind;
    Vector2 point{0.0f};
    std::string file;  // a pick or picture
  };

  InputRecorder(std::FILE* out, std::filesystem::path file, const ScriptHeader& header);
  void Fail(const char* what);

  std::FILE* out;
  std::filesystem::path file;
  int screenWidth;
  int screenHeight;
  Input* listening = nullptr;
  const AppServices* app = nullptr;
  std::vector<Pending> pending;
  bool failed = false;
  std::string error;
};

}  // namespace lb
