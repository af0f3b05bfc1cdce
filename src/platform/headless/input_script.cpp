#include "platform/headless/input_script.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/native_gallery.h"
#include "platform/ui.h"

namespace lb {
namespace {

using Json = nlohmann::json;

constexpr double kTimeTolerance = 1e-6;

struct KindName {
  ScriptAction::Kind kind;
  const char* name;
};
constexpr KindName kKinds[] = {
    {ScriptAction::Kind::tap, "tap"},   {ScriptAction::Kind::down, "down"}, {ScriptAction::Kind::move, "move"},
    {ScriptAction::Kind::up, "up"},     {ScriptAction::Kind::hold, "hold"}, {ScriptAction::Kind::drag, "drag"},
    {ScriptAction::Kind::key, "key"},   {ScriptAction::Kind::pick, "pick"}, {ScriptAction::Kind::picture, "picture"},
};

const KindName* FindKind(std::string_view name) {
  for (const KindName& k : kKinds)
    if (name == k.name) return &k;
  return nullptr;
}

// A fault in one action; the caller adds the file and the index.
struct Fault {
  std::string what;
};

std::string Quoted(std::string_view text) { return Json(std::string(text)).dump(); }

ScriptTarget ReadTarget(const Json& value, const std::string& where) {
  if (value.is_string()) {
    std::string name = value.get<std::string>();
    if (name.empty()) throw Fault{where + ": empty object name"};
    return {std::nullopt, std::move(name)};
  }
  if (value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number())
    return {Vector2(value[0].get<float>(), value[1].get<float>()), {}};
  throw Fault{where + ": expected [x, y] or an object name, got " + value.dump()};
}

double ReadDuration(const Json& body, const std::string& kind) {
  if (!body.contains("for")) throw Fault{kind + ": \"for\" missing"};
  const Json& value = body["for"];
  if (!value.is_number()) throw Fault{kind + ": \"for\" is not a number"};
  const double duration = value.get<double>();
  if (duration < 0) throw Fault{kind + ": negative duration " + value.dump()};
  return duration;
}

void RequireOnlyFields(const Json& body, const std::string& kind, std::initializer_list<std::string_view> fields) {
  for (const auto& [field, value] : body.items())
    if (std::find(fields.begin(), fields.end(), field) == fields.end())
      throw Fault{kind + ": unknown field " + Quoted(field)};
}

ScriptAction ReadAction(const Json& entry, int index) {
  if (!entry.is_object()) throw Fault{"not an object"};
  ScriptAction action;
  action.index = index;

  // Exactly one action key besides "t"; anything else is a misspelt or unknown action.
  const KindName* kind = nullptr;
  std::string kindKey;
  for (const auto& [field, value] : entry.items()) {
    if (field == "t") continue;
    const KindName* found = FindKind(field);
    if (!found) throw Fault{"unknown action " + Quoted(field)};
    if (kind) throw Fault{"more than one action (" + Quoted(kindKey) + " and " + Quoted(field) + ")"};
    kind = found;
    kindKey = field;
  }
  if (!kind) throw Fault{"no action (expected one of tap, down, move, up, hold, drag, key)"};
  action.kind = kind->kind;

  if (!entry.contains("t")) throw Fault{"\"t\" missing"};
  const Json& t = entry["t"];
  if (!t.is_number()) throw Fault{"\"t\" is not a number"};
  action.t = t.get<double>();
  if (action.t < 0) throw Fault{"\"t\" is negative"};

  const Json& body = entry[kindKey];
  switch (action.kind) {
    case ScriptAction::Kind::tap:
    case ScriptAction::Kind::down:
    case ScriptAction::Kind::move:
    case ScriptAction::Kind::up:
      action.targets.push_back(ReadTarget(body, kindKey));
      break;
    case ScriptAction::Kind::hold:
      if (!body.is_object()) throw Fault{"hold: expected {\"at\": target, \"for\": seconds}"};
      RequireOnlyFields(body, "hold", {"at", "for"});
      if (!body.contains("at")) throw Fault{"hold: \"at\" missing"};
      action.targets.push_back(ReadTarget(body["at"], "hold"));
      action.duration = ReadDuration(body, "hold");
      break;
    case ScriptAction::Kind::drag: {
      if (!body.is_object()) throw Fault{"drag: expected {\"path\": [target, ...], \"for\": seconds}"};
      RequireOnlyFields(body, "drag", {"path", "for"});
      if (!body.contains("path")) throw Fault{"drag: \"path\" missing"};
      const Json& path = body["path"];
      if (!path.is_array()) throw Fault{"drag: \"path\" is not an array"};
      if (path.empty()) throw Fault{"drag: empty path"};
      for (size_t i = 0; i < path.size(); ++i)
        action.targets.push_back(ReadTarget(path[i], "drag path point " + std::to_string(i)));
      action.duration = ReadDuration(body, "drag");
      break;
    }
    case ScriptAction::Kind::pick:
    case ScriptAction::Kind::picture:
      // The answer of the open gallery pick or camera shot: a picture file, or "" to cancel.
      if (!body.is_string()) throw Fault{std::string(kindKey) + ": expected a file path, or \"\" to cancel"};
      action.file = body.get<std::string>();
      break;
    case ScriptAction::Kind::key:
      if (!body.is_string()) throw Fault{"key: expected a key name"};
      action.key = body.get<std::string>();
      if (action.key != "back") throw Fault{"unknown key " + Quoted(action.key)};
      break;
  }
  return action;
}

// The point a fraction of the way along the polyline, by length.
Vector2 AlongPath(const std::vector<Vector2>& points, double fraction) {
  if (points.size() == 1 || fraction <= 0) return points.front();
  if (fraction >= 1) return points.back();
  double total = 0;
  for (size_t i = 1; i < points.size(); ++i) total += glm::length(points[i] - points[i - 1]);
  if (total <= 0) return points.back();
  double remaining = fraction * total;
  for (size_t i = 1; i < points.size(); ++i) {
    const double segment = glm::length(points[i] - points[i - 1]);
    if (remaining <= segment && segment > 0) {
      const float u = static_cast<float>(remaining / segment);
      return points[i - 1] + (points[i] - points[i - 1]) * u;
    }
    remaining -= segment;
  }
  return points.back();
}

}  // namespace

InputScriptResult InputScript::Load(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return {std::nullopt, file.string() + ": cannot read: " + std::strerror(errno)};
  std::ostringstream text;
  text << stream.rdbuf();
  if (stream.bad()) return {std::nullopt, file.string() + ": cannot read: " + std::strerror(errno)};
  return Parse(text.str(), file.string());
}

InputScriptResult InputScript::Parse(std::string_view json, std::string_view label) {
  const std::string prefix = std::string(label) + ": ";
  Json root;
  try {
    root = Json::parse(json.begin(), json.end());
  } catch (const Json::parse_error& e) {
    // Drop the library's "[json.exception.parse_error.101] " tag; keep where and why.
    std::string what = e.what();
    if (const size_t tag = what.find("] "); what.starts_with("[json.exception") && tag != std::string::npos)
      what.erase(0, tag + 2);
    return {std::nullopt, prefix + "not valid JSON: " + what};
  }
  if (!root.is_array()) return {std::nullopt, prefix + "expected a JSON array of actions"};

  InputScript script;
  script.label = label;
  for (size_t i = 0; i < root.size(); ++i) {
    try {
      script.actions.push_back(ReadAction(root[i], static_cast<int>(i)));
    } catch (const Fault& fault) {
      return {std::nullopt, prefix + "action " + std::to_string(i) + ": " + fault.what};
    }
  }
  std::stable_sort(script.actions.begin(), script.actions.end(),
                   [](const ScriptAction& a, const ScriptAction& b) { return a.t < b.t; });
  return {std::move(script), {}};
}

void InputScript::Fail(const ScriptAction& action, const std::string& fault) {
  failed = true;
  error = label + ": action " + std::to_string(action.index) + ": " + fault;
}

void InputScript::Feed(Engine& engine, float dt, const TargetResolver& resolve) {
  if (failed) return;
  // The time the coming Step will reach, worked out the way Engine::Step does it.
  const Time& clock = engine.time();
  const float step = std::min(std::max(0.0f, dt), clock.maximumDeltaTime) * clock.timeScale;
  const double reached = clock.time + step;
  Input& input = engine.input();

  std::erase_if(running, [&](Running& run) { return Advance(run, reached, input); });

  while (nextAction < actions.size() && actions[nextAction].t <= reached + kTimeTolerance) {
    if (!Start(nextAction, engine, resolve)) return;
    ++nextAction;
  }
}

bool InputScript::Start(size_t actionIndex, Engine& engine, const TargetResolver& resolve) {
  Input& input = engine.input();
  const ScriptAction& action = actions[actionIndex];
  if (action.kind == ScriptAction::Kind::pick || action.kind == ScriptAction::Kind::picture) {
    NativeGallery* gallery = NativeGallery::Of(engine);
    const bool answered = gallery && (action.kind == ScriptAction::Kind::pick ? gallery->AnswerPick(action.file)
                                                                               : gallery->AnswerPicture(action.file));
    if (!answered) Fail(action, action.kind == ScriptAction::Kind::pick ? "no gallery pick is open" : "no camera shot is open");
    return answered;
  }
  Running run{actionIndex, {}, false};
  for (const ScriptTarget& target : action.targets) {
    std::optional<Vector2> point = target.point;
    if (!point && resolve) point = resolve(target.name);
    if (!point) {
      Fail(action, "unknown target " + Quoted(target.name));
      return false;
    }
    run.points.push_back(*point);
  }
  if (!run.points.empty()) ReportRefusedPress(action, run.points.front(), engine);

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

void InputScript::ReportRefusedPress(const ScriptAction& action, Vector2 point, Engine& engine) const {
  const bool presses = action.kind == ScriptAction::Kind::tap || action.kind == ScriptAction::Kind::down ||
                       action.kind == ScriptAction::Kind::hold || action.kind == ScriptAction::Kind::drag;
  const ScriptTarget& target = action.targets.front();
  if (!presses || target.point || !EventSystem::current) return;
  const GameObject* object = engine.Find(target.name);
  if (!object) return;
  const std::string refusal = EventSystem::current->PressRefusal(*object, point);
  if (!refusal.empty())
    engine.log().Debug(label + ": action " + std::to_string(action.index) + ": " + Quoted(target.name) + " " +
                       refusal + ", the press goes to what is there");
}

bool InputScript::Advance(Running& run, double reached, Input& input) const {
  const ScriptAction& action = actions[run.action];
  const bool durationReached = reached + kTimeTolerance >= action.t + action.duration;
  switch (action.kind) {
    case ScriptAction::Kind::tap:
      input.PointerUp(run.points[0]);
      return true;
    case ScriptAction::Kind::hold:
      if (!durationReached) return false;
      input.PointerUp(run.points[0]);
      return true;
    case ScriptAction::Kind::drag: {
      if (run.arrived) {
        input.PointerUp(run.points.back());
        return true;
      }
      double fraction = 1;
      if (!durationReached) fraction = std::clamp((reached - action.t) / action.duration, 0.0, 1.0);
      input.PointerMove(AlongPath(run.points, fraction));
      run.arrived = durationReached;
      return false;
    }
    default:
      return true;  // single events finish when they start
  }
}

}  // namespace lb
