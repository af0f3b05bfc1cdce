// A headless run's --script file: any bytes as the script, then played into an engine the
// way the headless loop plays it, for as many frames as a short run has.
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "platform/engine.h"
#include "platform/headless/input_script.h"

namespace lb::fuzz {

namespace {
constexpr std::string_view kLabel = "fuzz.json";
constexpr int kFrames = 600;      // with the longest frame the engine takes, 200 s of script
constexpr float kDt = 1.0f / 3.0f;

bool OneLineAbout(const std::string& error) {
  return error.starts_with(std::string(kLabel) + ": ") && error.find('\n') == std::string::npos;
}
}  // namespace

int FuzzInputScript(const std::uint8_t* data, std::size_t size) {
  InputScriptResult result = InputScript::Parse({reinterpret_cast<const char*>(data), size}, kLabel);
  FUZZ_CHECK(result.script.has_value() == result.error.empty(), result.error);
  if (!result.script) {
    FUZZ_CHECK(OneLineAbout(result.error), result.error);
    return 0;
  }
  InputScript& script = *result.script;
  // Every name but those starting "Missing" stands for an object in the middle of the screen.
  const TargetResolver resolve = [](std::string_view name) -> std::optional<Vector2> {
    if (name.starts_with("Missing")) return std::nullopt;
    return Vector2(540.0f, 960.0f);
  };
  Engine engine{EngineOptions{.echoLog = false}};
  for (int frame = 0; frame < kFrames && !script.Finished() && !script.Failed(); ++frame) {
    script.Feed(engine, kDt, resolve);
    engine.Step(kDt);
  }
  if (script.Failed()) FUZZ_CHECK(OneLineAbout(script.Error()), script.Error());
  return 0;
}

}  // namespace lb::fuzz
