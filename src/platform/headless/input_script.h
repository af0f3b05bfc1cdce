#pragma once
// The headless backend's scripted finger: `lustrabee --headless --script FILE` plays a JSON
// file of timed input actions into the engine's Input, so a run replays a player's session
// frame for frame.
//
// The file is a JSON array; each element is an object {"t": seconds, ACTION: ...} with
// exactly one ACTION:
//   "tap":  target                               press, and release the frame after
//   "down": target, "move": target, "up": target one pointer event each
//   "hold": {"at": target, "for": seconds}       press, stay still, release
//   "drag": {"path": [target, ...], "for": seconds}
//                                                press at the first point, one move a frame
//                                                along the straight segments at an even
//                                                speed, release at the last point
//   "key":  "back"                               the back key
//   "pick": "FILE", "picture": "FILE"            answer the open gallery pick or camera
//                                                shot with that picture ("" cancels it)
// The first element may instead be the header of a recorded session (InputRecorder writes
// it), {"header": {...}}, with what a run needs to replay the session exactly:
//   "seed": N, "dt": seconds        the random seed and the fixed frame time it ran with
//   "screen": [width, height]       the screen the points were recorded on (pixels)
//   "camera": bool                  whether the device had a camera (optional)
//   "gallery": "DIR"                the folder its in-game photo picker showed (optional)
//   "store": [{"key": K, "int"|"float"|"text": V}, ...]
//                                   the store as the session opened it (optional)
// A target is [x, y] (screen pixels, origin bottom left) or the name of an object; names
// are resolved by the caller's resolver when the action starts, because objects appear and
// move while the game runs. A press (tap, down, hold, drag) on the name of an object of the
// scene that cannot take a press there (hidden under another element, not interactable,
// masked out) is still sent, and the debug log says so:
//   "levels.json: action 4: \"StartButton\" is under ExitPanel, the press goes to what is there". "t" is game time (Time::time) since the start of the run.
// Actions may be listed in any order; they run in order of t, and in file order for equal t.
// An action's index is its position in the file's array, counting from 0.
//
// Timing, frame by frame. Feed() is called before each Engine::Step() and knows the game
// time T the coming frame will reach (the engine's clamp and time scale applied); the
// previous frame reached P (0 before the first frame). Every event below is fed in the
// frame in which the game sees it:
//   - an action starts in the frame with P < t <= T (t = 0 in the first frame; an action
//     whose time has already passed when feeding begins starts at once) and sends its first
//     event there: the press of a tap, hold or drag, or its single event or key;
//   - a tap releases in the next frame;
//   - a hold releases in the first frame after the press whose T reaches t + for; the
//     frames between show a stationary touch;
//   - a drag moves once in every frame after the press, to the point a fraction
//     clamp((T - t) / for, 0, 1) of the path's length along it; the frame whose T reaches
//     t + for moves onto the last point, and the next frame releases there, so the game sees
//     the finger arrive before it lifts.
// Times are compared with a tolerance of a microsecond, so a frame time that rounds just
// short of a script time still reaches it.
//
// There is one finger. Actions that overlap send their events into the same pointer: in
// each frame the running actions send theirs first (in the order they started), then the
// actions falling due start, in order of t. Input turns them into touches as a mouse
// would (a press while held is a move, a release while up is ignored).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/store.h"

namespace lb {

class Engine;
class Input;

// Resolves an object name to the centre of its screen rectangle; nothing when unknown.
using TargetResolver = std::function<std::optional<Vector2>(std::string_view name)>;

struct ScriptTarget {
  std::optional<Vector2> point;  // given in the file; otherwise resolved from name
  std::string name;
};

struct ScriptAction {
  enum class Kind { tap, down, move, up, hold, drag, key, pick, picture };
  Kind kind = Kind::tap;
  double t = 0;
  std::vector<ScriptTarget> targets;  // one, or a drag's whole path; none for a key
  double duration = 0;                // hold and drag
  std::string key;                    // "back"
  std::string file;                   // pick and picture: the picture chosen; empty cancels
  int index = 0;                      // position in the file's array
};

// How a recorded session ran, so a replay runs the same way.
struct ScriptHeader {
  std::uint32_t seed = 1;
  float dt = 1.0f / 60.0f;
  int screenWidth = 1080;
  int screenHeight = 1920;
  std::optional<bool> camera;
  std::optional<std::filesystem::path> gallery;
  std::optional<std::vector<PersistentStore::Entry>> store;
};

struct InputScriptResult;

class InputScript {
 public:
  // Reads and validates the file. An unreadable or malformed file gives no script and one
  // line naming the file and, for a bad action, its index, the field and the fault:
  //   "levels.json: action 3: hold.for: expected a number, found a string".
  // The text is read as strictly as the data assets (platform/json_reader.h): a number
  // beyond a double, a repeated key or anything after the array is a fault too.
  static InputScriptResult Load(const std::filesystem::path& file);
  // The same from the file's bytes; label stands for the file in messages. Never throws.
  static InputScriptResult Parse(std::string_view json, std::string_view label);

  // Called once per frame, right before engine.Step(dt): feeds into engine.input() the
  // events that fall due in the coming frame (see the timing above), resolving the names of
  // the actions that start. An unknown name fails the script: Error() reads
  // "<label>: action N: unknown target \"Name\"" and nothing more is fed.
  void Feed(Engine& engine, float dt, const TargetResolver& resolve);

  bool Failed() const { return failed; }
  const std::string& Error() const { return error; }
  // Hears each pick or picture the script answered (a recording of a scripted run keeps
  // them, since they are no pointer events).
  void SetAnswerObserver(std::function<void(ScriptAction::Kind kind, const std::string& file)> observer) {
    answerObserver = std::move(observer);
  }
  // Every action has started and sent its last event.
  bool Finished() const { return !failed && nextAction == actions.size() && running.empty(); }
  // In the order they run (by t, then file order).
  const std::vector<ScriptAction>& Actions() const { return actions; }
  // The recorded session's header, when the file starts with one.
  const std::optional<ScriptHeader>& Header() const { return header; }

 private:
  // An action that has pressed and still has events to send.
  struct Running {
    size_t action;                // into actions
    std::vector<Vector2> points;  // resolved targets
    bool arrived = false;         // a drag that has moved onto its last point
  };

  void Fail(const ScriptAction& action, const std::string& fault);
  // Resolves the action's targets and sends its first event; false when a name is unknown.
  bool Start(size_t actionIndex, Engine& engine, const TargetResolver& resolve);
  // Sends the frame's events of a running action; true once it has sent its last.
  bool Advance(Running& run, double reached, Input& input) const;
  // Logs a press on a named object of the scene that the object cannot take there.
  void ReportRefusedPress(const ScriptAction& action, Vector2 point, Engine& engine) const;

  std::string label;
  std::optional<ScriptHeader> header;
  std::vector<ScriptAction> actions;
  size_t nextAction = 0;
  std::vector<Running> running;
  bool failed = false;
  std::string error;
  std::function<void(ScriptAction::Kind, const std::string&)> answerObserver;
};

struct InputScriptResult {
  std::optional<InputScript> script;
  std::string error;  // empty when script holds a value
};

}  // namespace lb
