/*
 * Plays a JSON list of timed actions into the engine's Input as pointer and key events. Parse
 * checks the whole text first, turning the faults its readers throw into one line of text, and
 * sorts the actions by time. Feed then runs before each engine step: it works out the time the
 * step will reach, lets Advance send the next event of presses under way, and has Start begin the
 * actions now due. nextAction walks the sorted list once, while running holds the presses that
 * still owe events. A fault during play sets failed, and nothing more is fed.
 */
#include "platform/headless/input_script.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/engine.h"
#include "platform/json_reader.h"
#include "platform/native_gallery.h"
#include "platform/ui.h"

namespace lb {
namespace {

// In seconds, added to the reached time both when an action starts and when its duration ends. An
// action at t = 0.5 thus starts in a frame that reaches 0.4999995.
constexpr double kTimeTolerance = 1e-6;

struct KindName {
  ScriptAction::Kind kind;
  const char* name;
};
// Serves both the lookup and the list in error messages. A new kind needs a row here as well as
// its cases in ReadAction, Start and Advance.
constexpr KindName kKinds[] = {
    {ScriptAction::Kind::tap, "tap"},   {ScriptAction::Kind::down, "down"}, {ScriptAction::Kind::move, "move"},
    {ScriptAction::Kind::up, "up"},     {ScriptAction::Kind::hold, "hold"}, {ScriptAction::Kind::drag, "drag"},
    {ScriptAction::Kind::key, "key"},   {ScriptAction::Kind::pick, "pick"}, {ScriptAction::Kind::picture, "picture"},
};

// The pointer is into the constant table, so it stays valid; null means the name is no action.
const KindName* FindKind(std::string_view name) {
  for (const KindName& k : kKinds)
    if (name == k.name) return &k;
  return nullptr;
}

// "tap, down, ..., picture": what an action may be, for the messages that list them.
std::string KindList() {
  std::string list;
  for (const KindName& k : kKinds) list += (list.empty() ? "" : ", ") + std::string(k.name);
  return list;
}

// Gives exactly one of point and name, and Start relies on that: it resolves the name only when
// there is no point. Whether the object exists is not checked here, as it may appear later in the
// run. Both calls to Fail end the read by throwing.
ScriptTarget ReadTarget(const JsonNode& node) {
  const Json& value = node.value();
  if (value.is_string()) {
    std::string name = value.get<std::string>();
    if (name.empty()) node.Fail("empty object name");
    return {std::nullopt, std::move(name)};
  }
  if (value.is_array() && value.size() == 2) return {Vector2(ReadFloat(node[0]), ReadFloat(node[1])), {}};
  node.Fail("expected [x, y] or an object name, found " +
            (value.is_array() ? "an array of " + CountOf(long(value.size()), "entry", "entries") : JsonKind(value)));
}

// Zero is allowed: a hold "for": 0 presses in one frame and releases in the next.
double ReadNonNegative(const JsonNode& node) {
  const double number = ReadNumber(node);
  if (number < 0) node.Fail(node.value().dump() + " is negative");
  return number;
}

// An entry's path counts from the action, so faults read "action 3: hold.for: ...".
ScriptAction ReadAction(const JsonNode& entry, int index) {
  if (!entry.value().is_object()) entry.Fail("expected an object, found " + JsonKind(entry.value()));
  ScriptAction action;
  action.index = index;

  // Exactly one action key besides "t"; anything else is a misspelt or unknown action.
  const KindName* kind = nullptr;
  std::string kindKey;
  // The action's name has to be found before the entry can be read as an object, because the
  // allowed fields are "t" and that one name.
  for (const auto& [field, value] : entry.value().items()) {
    if (field == "t") continue;
    const KindName* found = FindKind(field);
    if (!found) entry.Fail("unknown action " + JsonQuoted(field) + " (expected one of " + KindList() + ")");
    // An entry with both "tap" and "up" is refused here with both names in the message, rather
    // than one being picked silently.
    if (kind) entry.Fail("more than one action (" + JsonQuoted(kindKey) + " and " + JsonQuoted(field) + ")");
    kind = found;
    kindKey = field;
  }
  if (!kind) entry.Fail("no action (expected one of " + KindList() + ")");
  action.kind = kind->kind;

  const JsonObject object(entry, {"t", kindKey});
  action.t = ReadNonNegative(object.Field("t"));

  const JsonNode body = object.Field(kindKey);
  switch (action.kind) {
    case ScriptAction::Kind::tap:
    case ScriptAction::Kind::down:
    case ScriptAction::Kind::move:
    case ScriptAction::Kind::up:
      action.targets.push_back(ReadTarget(body));
      break;
    case ScriptAction::Kind::hold: {
      // The body is an object of its own, so a fault inside it is reported with its path, such as
      // hold.for.
      const JsonObject hold(body, {"at", "for"});
      action.targets.push_back(ReadTarget(hold.Field("at")));
      action.duration = ReadNonNegative(hold.Field("for"));
      break;
    }
    case ScriptAction::Kind::drag: {
      const JsonObject drag(body, {"path", "for"});
      const JsonNode path = drag.Field("path");
      action.targets = ReadArray(path, ReadTarget);
      // Start reads points[0] and Advance reads points.back() without a check, so an empty path
      // must be refused here. One point is enough: the finger then presses, stays there and lifts.
      if (action.targets.empty()) path.Fail("empty path (a drag needs at least one point)");
      action.duration = ReadNonNegative(drag.Field("for"));
      break;
    }
    case ScriptAction::Kind::pick:
    case ScriptAction::Kind::picture:
      // The answer of the open gallery pick or camera shot: a picture file, or "" to cancel.
      if (!body.value().is_string()) body.Fail("expected a file path, or \"\" to cancel, found " + JsonKind(body.value()));
      action.file = body.value().get<std::string>();
      break;
    case ScriptAction::Kind::key:
      if (!body.value().is_string()) body.Fail("expected a key name, found " + JsonKind(body.value()));
      action.key = body.value().get<std::string>();
      // Start presses back for every key action without looking at this string, so any other name
      // has to be refused while reading.
      if (action.key != "back") body.Fail("unknown key " + JsonQuoted(action.key) + " (the one key is \"back\")");
      break;
  }
  return action;
}

// Reads what HeaderJson writes: a "key" and exactly one value whose field name gives the type.
// {"key": "coins", "int": 5} becomes an integer entry with intValue 5.
PersistentStore::Entry ReadStoreEntry(const JsonNode& node) {
  if (!node.value().is_object()) node.Fail("expected an object, found " + JsonKind(node.value()));
  PersistentStore::Entry entry;
  std::string typeKey;
  for (const auto& [field, value] : node.value().items()) {
    if (field == "key") continue;
    if (field != "int" && field != "float" && field != "text")
      node.Fail("unknown field " + JsonQuoted(field) + " (expected \"int\", \"float\" or \"text\")");
    if (!typeKey.empty()) node.Fail("more than one value (" + JsonQuoted(typeKey) + " and " + JsonQuoted(field) + ")");
    typeKey = field;
  }
  if (typeKey.empty()) node.Fail("no value (expected \"int\", \"float\" or \"text\")");
  // Built only now, because the allowed fields depend on which value name the loop found.
  const JsonObject object(node, {"key", typeKey});
  entry.key = ReadString(object.Field("key"));
  if (entry.key.empty()) object.Field("key").Fail("empty key");
  const JsonNode value = object.Field(typeKey);
  if (typeKey == "int") {
    entry.type = PersistentStore::Entry::Type::integer;
    entry.intValue = ReadInt(value);
  } else if (typeKey == "float") {
    entry.type = PersistentStore::Entry::Type::floating;
    entry.floatValue = ReadFloat(value);
  } else {
    entry.type = PersistentStore::Entry::Type::text;
    entry.textValue = ReadString(value);
  }
  return entry;
}

// Checks every number's range here, so whoever uses the header gets a usable seed, frame time and
// screen.
ScriptHeader ReadHeader(const JsonNode& node) {
  const JsonObject object(node, {"seed", "dt", "screen", "camera", "gallery", "store"});
  ScriptHeader header;
  const JsonNode seed = object.Field("seed");
  const double seedValue = ReadNumber(seed);
  // Read as a double because an int cannot hold the upper half of the range. The range tests come
  // first, so the cast to an integer is defined; the cast then exposes fractions, as 1.5 becomes 1
  // and no longer matches.
  if (seedValue < 0 || seedValue > 4294967295.0 || seedValue != static_cast<double>(static_cast<std::uint64_t>(seedValue)))
    seed.Fail(seed.value().dump() + " is not a whole number from 0 to 4294967295");
  header.seed = static_cast<std::uint32_t>(seedValue);
  const JsonNode dt = object.Field("dt");
  header.dt = ReadFloat(dt);
  // Written as a negated "within range" so that a NaN, for which every comparison is false, would
  // be refused too.
  if (!(header.dt >= 0.001f && header.dt <= 0.25f)) dt.Fail(dt.value().dump() + " is not a frame time from 0.001 to 0.25 s");
  const JsonNode screen = object.Field("screen");
  if (!screen.value().is_array() || screen.value().size() != 2) screen.Fail("expected [width, height], found " + JsonKind(screen.value()));
  for (std::size_t i = 0; i < 2; ++i) {
    const int side = ReadInt(screen[i]);
    if (side < 64 || side > 16384) screen[i].Fail(std::to_string(side) + " is not a screen side from 64 to 16384");
    (i == 0 ? header.screenWidth : header.screenHeight) = side;
  }
  // A field left out leaves the member empty, which is not the same as false here, or as an empty
  // list for the store below.
  if (const auto camera = object.OptionalField("camera")) header.camera = ReadBool(*camera);
  if (const auto gallery = object.OptionalField("gallery")) {
    const std::string folder = ReadString(*gallery);
    if (folder.empty()) gallery->Fail("empty folder");
    header.gallery = std::filesystem::path(folder);
  }
  if (const auto store = object.OptionalField("store")) header.store = ReadArray(*store, ReadStoreEntry);
  return header;
}

// A fault the parser found inside an action names the action, as the readers do.
std::string ScriptFaultText(const JsonFault& fault) {
  // Only a path that begins with an array index lies inside an action; any other fault is shown as
  // it stands.
  if (fault.path.empty() || !std::holds_alternative<std::size_t>(fault.path.front())) return fault.Text();
  // Drops the leading index, which moves into the "action N" prefix: the path 3, hold, for reads
  // "action 3: hold.for: ...".
  const JsonFault inside{JsonPath(fault.path.begin() + 1, fault.path.end()), fault.message};
  return "action " + std::to_string(std::get<std::size_t>(fault.path.front())) + ": " + inside.Text();
}

// The point a fraction of the way along the polyline, by length.
Vector2 AlongPath(const std::vector<Vector2>& points, double fraction) {
  // points must not be empty. The ends are returned exactly, without interpolation.
  if (points.size() == 1 || fraction <= 0) return points.front();
  if (fraction >= 1) return points.back();
  double total = 0;
  for (size_t i = 1; i < points.size(); ++i) total += glm::length(points[i] - points[i - 1]);
  // All points coincide, so there is no length to divide up.
  if (total <= 0) return points.back();
  double remaining = fraction * total;
  for (size_t i = 1; i < points.size(); ++i) {
    const double segment = glm::length(points[i] - points[i - 1]);
    // Walks segment by segment until the remaining length fits. For (0,0), (100,0), (100,50) and
    // fraction 0.8, the total is 150 and 120 remain; the first segment takes 100, leaving 20 of
    // 50, so u is 0.4 and the result (100, 20). The test for a positive length skips repeated
    // points, which would divide by zero.
    if (remaining <= segment && segment > 0) {
      const float u = static_cast<float>(remaining / segment);
      return points[i - 1] + (points[i] - points[i - 1]) * u;
    }
    remaining -= segment;
  }
  // Reached when rounding leaves a sliver of length after the last segment.
  return points.back();
}

}  // namespace

InputScriptResult InputScript::Load(const std::filesystem::path& file) {
  // Binary, so that the parser sees the file's bytes unchanged.
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return {std::nullopt, file.string() + ": cannot read: " + std::strerror(errno)};
  std::ostringstream text;
  text << stream.rdbuf();
  if (stream.bad()) return {std::nullopt, file.string() + ": cannot read: " + std::strerror(errno)};
  return Parse(text.str(), file.string());
}

// Nested handlers give each fault its place: the inner ones know which entry was being read, the
// outer one catches the rest. The first fault ends the parse, so a script comes back whole or not
// at all.
InputScriptResult InputScript::Parse(std::string_view json, std::string_view label) {
  const std::string prefix = std::string(label) + ": ";
  try {
    const JsonParseResult parsed = ParseJson(json);
    if (!parsed.value) return {std::nullopt, prefix + ScriptFaultText(parsed.fault)};
    const Json& root = *parsed.value;
    if (!root.is_array()) return {std::nullopt, prefix + "expected a JSON array of actions, found " + JsonKind(root)};

    InputScript script;
    script.label = label;
    size_t first = 0;
    // Only the first element can be a header; further down, "header" is refused as an unknown
    // action.
    if (!root.empty() && root[0].is_object() && root[0].contains("header")) {
      try {
        // The node's path starts with index 0, so ScriptFaultText reports a header fault as
        // "action 0: header...".
        script.header = ReadHeader(JsonObject(JsonNode(root[0], JsonPath{std::size_t{0}}), {"header"}).Field("header"));
      } catch (...) {
        return {std::nullopt, prefix + ScriptFaultText(FaultOfCurrentException())};
      }
      first = 1;
    }
    // i is the position in the file and is stored before sorting, so messages point to the right
    // entry. With a header, the first action has index 1.
    for (size_t i = first; i < root.size(); ++i) {
      try {
        // This node carries no path of its own, so the handler below adds the action number by
        // hand.
        script.actions.push_back(ReadAction(JsonNode(root[i]), static_cast<int>(i)));
      } catch (...) {
        return {std::nullopt, prefix + "action " + std::to_string(i) + ": " + FaultOfCurrentException().Text()};
      }
    }
    // Has to be stable: a recording gives all events of one frame the same t, and a down must stay
    // ahead of its move and up.
    std::stable_sort(script.actions.begin(), script.actions.end(),
                     [](const ScriptAction& a, const ScriptAction& b) { return a.t < b.t; });
    return {std::move(script), {}};
  } catch (...) {  // out of memory on a huge script
    return {std::nullopt, prefix + FaultOfCurrentException().Text()};
  }
}

// Nothing clears failed again, so the first fault's message is kept: Feed returns at once from
// then on.
void InputScript::Fail(const ScriptAction& action, const std::string& fault) {
  failed = true;
  error = label + ": action " + std::to_string(action.index) + ": " + fault;
}

void InputScript::Feed(Engine& engine, float dt, const TargetResolver& resolve) {
  if (failed) return;
  // The time the coming Step will reach, worked out the way Engine::Step does it.
  const Time& clock = engine.time();
  // With a maximum of 0.1 and a time scale of 1, a dt of 0.5 moves the clock by only 0.1. At a
  // time scale of 0 the reached time stands still.
  const float step = std::min(std::max(0.0f, dt), clock.maximumDeltaTime) * clock.timeScale;
  const double reached = clock.time + step;
  Input& input = engine.input();

  // Must come before the starts below. In the other order a tap would press and release within one
  // Feed, and the game would not see the finger down for a frame. Actions that have sent their
  // last event are removed.
  std::erase_if(running, [&](Running& run) { return Advance(run, reached, input); });

  // The list is sorted, so the first action not yet due ends the search. One long step can start
  // several actions.
  while (nextAction < actions.size() && actions[nextAction].t <= reached + kTimeTolerance) {
    // On failure nextAction stays on the action that failed.
    if (!Start(nextAction, engine, resolve)) return;
    ++nextAction;
  }
}

// Returns false only after calling Fail. The action joins running only if it has more to send than
// its first event.
bool InputScript::Start(size_t actionIndex, Engine& engine, const TargetResolver& resolve) {
  Input& input = engine.input();
  const ScriptAction& action = actions[actionIndex];
  // Handled first, because these actions go to the gallery and send nothing to Input.
  if (action.kind == ScriptAction::Kind::pick || action.kind == ScriptAction::Kind::picture) {
    NativeGallery* gallery = NativeGallery::Of(engine);
    // Having no gallery counts the same as having no pick or shot open: the script fails.
    const bool answered = gallery && (action.kind == ScriptAction::Kind::pick ? gallery->AnswerPick(action.file)
                                                                               : gallery->AnswerPicture(action.file));
    // Told only of answers that were accepted, so a recording does not repeat a failed one.
    if (answered && answerObserver) answerObserver(action.kind, action.file);
    if (!answered) Fail(action, action.kind == ScriptAction::Kind::pick ? "no gallery pick is open" : "no camera shot is open");
    return answered;
  }
  Running run{actionIndex, {}, false};
  // Every target, including a drag's whole path, is resolved before the first event goes out. An
  // unknown name therefore sends nothing, and an object that moves during the drag is not
  // followed.
  for (const ScriptTarget& target : action.targets) {
    std::optional<Vector2> point = target.point;
    // Without a resolver, every named target is unknown and fails the script.
    if (!point && resolve) point = resolve(target.name);
    if (!point) {
      Fail(action, "unknown target " + JsonQuoted(target.name));
      return false;
    }
    run.points.push_back(*point);
  }
  // Asked before the press is sent, while the screen is still as the press will find it. A key has
  // no targets, and the check reads the first one, hence the guard.
  if (!run.points.empty()) ReportRefusedPress(action, run.points.front(), engine);

  // Single events are finished here and return; tap, hold and drag break out to be kept in
  // running.
  switch (action.kind) {
    case ScriptAction::Kind::down: input.PointerDown(run.points[0]); return true;
    case ScriptAction::Kind::move: input.PointerMove(run.points[0]); return true;
    case ScriptAction::Kind::up: input.PointerUp(run.points[0]); return true;
    case ScriptAction::Kind::key: input.PressBack(); return true;
    case ScriptAction::Kind::pick:
    case ScriptAction::Kind::picture: return true;
    case ScriptAction::Kind::tap:
    case ScriptAction::Kind::hold:
    case ScriptAction::Kind::drag:
      input.PointerDown(run.points[0]);
      break;
  }
  running.push_back(std::move(run));
  return true;
}

// Only writes to the debug log and does not affect the press. Targets given as coordinates are
// skipped, since they name no object that could refuse.
void InputScript::ReportRefusedPress(const ScriptAction& action, Vector2 point, Engine& engine) const {
  const bool presses = action.kind == ScriptAction::Kind::tap || action.kind == ScriptAction::Kind::down ||
                       action.kind == ScriptAction::Kind::hold || action.kind == ScriptAction::Kind::drag;
  const ScriptTarget& target = action.targets.front();
  if (!presses || target.point || !EventSystem::current) return;
  const GameObject* object = engine.Find(target.name);
  // The resolver may know names that the engine's Find does not; those pass without a message.
  if (!object) return;
  const std::string refusal = EventSystem::current->PressRefusal(*object, point);
  if (!refusal.empty())
    engine.log().Debug(label + ": action " + std::to_string(action.index) + ": " + JsonQuoted(target.name) + " " +
                       refusal + ", the press goes to what is there");
}

// First called in the Feed after the one that started the action, so each event sent here falls in
// a later frame than the press.
bool InputScript::Advance(Running& run, double reached, Input& input) const {
  const ScriptAction& action = actions[run.action];
  const bool durationReached = reached + kTimeTolerance >= action.t + action.duration;
  switch (action.kind) {
    case ScriptAction::Kind::tap:
      // Does not look at the time, so a tap is released even while the game's clock stands still.
      input.PointerUp(run.points[0]);
      return true;
    case ScriptAction::Kind::hold:
      if (!durationReached) return false;
      input.PointerUp(run.points[0]);
      return true;
    case ScriptAction::Kind::drag: {
      // The last point was sent in the previous frame; now the finger lifts there.
      if (run.arrived) {
        input.PointerUp(run.points.back());
        return true;
      }
      double fraction = 1;
      // For t = 1, a duration of 0.3 and frames of 0.1, the moves at 1.1 and 1.2 go to 1/3 and 2/3
      // of the path, 1.3 reaches the end and 1.4 releases. A zero duration already counts as
      // reached, so it does not get to this division.
      if (!durationReached) fraction = std::clamp((reached - action.t) / action.duration, 0.0, 1.0);
      input.PointerMove(AlongPath(run.points, fraction));
      // Returns false even at the end, which keeps the drag in running for one more frame to send
      // its release.
      run.arrived = durationReached;
      return false;
    }
    default:
      return true;  // single events finish when they start
  }
}

}  // namespace lb
