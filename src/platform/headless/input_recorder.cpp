/*
 * Appends a session's input to a JSON array on disk, one frame at a time. Create opens the file
 * and writes the header entry, and Listen hooks the Input's feed observer. Observed events and
 * Answer's picks only join the pending queue; EndFrame stamps the whole queue with one time,
 * writes it and empties it. The first failed write sets failed for good, and from then on EndFrame
 * just discards what was queued.
 */
#include "platform/headless/input_recorder.h"

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/app.h"

namespace lb {
namespace {

// What follows the last entry: the array's end, overwritten by the next frame's entries.
constexpr char kClosing[] = "\n]\n";
// sizeof counts the terminating zero too: 4 bytes in memory, 3 in the file.
constexpr long kClosingLength = sizeof(kClosing) - 1;

// Optional parts are written only when they hold a value, so ReadHeader can tell "not recorded"
// from a camera that is false or a store that is empty.
nlohmann::json HeaderJson(const ScriptHeader& header) {
  nlohmann::json body = {{"seed", header.seed}, {"dt", header.dt}, {"screen", {header.screenWidth, header.screenHeight}}};
  if (header.camera) body["camera"] = *header.camera;
  if (header.gallery) body["gallery"] = header.gallery->string();
  if (header.store) {
    // Starts as an explicit array: a default json value is null, and an empty store would be
    // written as null instead of [].
    nlohmann::json store = nlohmann::json::array();
    for (const PersistentStore::Entry& entry : *header.store) {
      // The value's field name carries its type, as in {"key": "level", "int": 7}; ReadStoreEntry
      // picks the type back from that name.
      switch (entry.type) {
        case PersistentStore::Entry::Type::integer: store.push_back({{"key", entry.key}, {"int", entry.intValue}}); break;
        case PersistentStore::Entry::Type::floating:
          store.push_back({{"key", entry.key}, {"float", entry.floatValue}});
          break;
        case PersistentStore::Entry::Type::text: store.push_back({{"key", entry.key}, {"text", entry.textValue}}); break;
      }
    }
    body["store"] = std::move(store);
  }
  return {{"header", std::move(body)}};
}

// These words must match the names in kKinds of input_script.cpp, since ReadAction rejects an
// action it does not find there.
const char* ActionName(ScriptAction::Kind kind) {
  switch (kind) {
    case ScriptAction::Kind::down: return "down";
    case ScriptAction::Kind::move: return "move";
    case ScriptAction::Kind::up: return "up";
    case ScriptAction::Kind::key: return "key";
    case ScriptAction::Kind::pick: return "pick";
    case ScriptAction::Kind::picture: return "picture";
    default: return "tap";  // never recorded: taps are fed as a down and an up
  }
}

}  // namespace

std::unique_ptr<InputRecorder> InputRecorder::Create(const std::filesystem::path& file, const ScriptHeader& header,
                                                     std::string& error) {
  // Binary mode keeps each newline a single byte, which the seek by kClosingLength in EndFrame
  // counts on.
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) {
    error = file.string() + ": cannot write the recording: " + std::strerror(errno);
    return nullptr;
  }
  // Text the store holds need not be UTF-8; the file stays valid JSON either way.
  const std::string text =
      "[\n" + HeaderJson(header).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + kClosing;
  // The flush brings a full disk to light here, before the session starts, and not at the first
  // recorded frame.
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
    // The message is built before fclose, which could change errno.
    error = file.string() + ": cannot write the recording: " + std::strerror(errno);
    std::fclose(out);
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot call it. From here the recorder owns
  // the open file.
  return std::unique_ptr<InputRecorder>(new InputRecorder(out, file, header));
}

InputRecorder::InputRecorder(std::FILE* out, std::filesystem::path file, const ScriptHeader& header)
    : out(out), file(std::move(file)), screenWidth(header.screenWidth), screenHeight(header.screenHeight) {
  pending.reserve(16);
}

// Stop comes first because the observer captured this. Events still queued without an EndFrame are
// not written.
InputRecorder::~InputRecorder() {
  Stop();
  if (out) std::fclose(out);
}

// Detaches from an earlier input first, so one recorder hears one Input at a time.
void InputRecorder::Listen(Input& input, const AppServices& services) {
  Stop();
  listening = &input;
  app = &services;
  input.SetFeedObserver([this](Input::FedEvent event, Vector2 screen) {
    if (event == Input::FedEvent::back) {
      pending.push_back({ScriptAction::Kind::key, Vector2(0.0f), {}});
      return;
    }
    // Into the screen the recording started with, should the window have been resized.
    const float scaleX = app->screenWidth() > 0 ? static_cast<float>(screenWidth) / app->screenWidth() : 1.0f;
    // The size is read at each event, so a resize counts from the next one. Started at 1080x1920
    // and now 540x960, both scales are 2 and (100, 200) is recorded as (200, 400). A size of zero
    // leaves the point unscaled.
    const float scaleY = app->screenHeight() > 0 ? static_cast<float>(screenHeight) / app->screenHeight() : 1.0f;
    const Vector2 point(screen.x * scaleX, screen.y * scaleY);
    const ScriptAction::Kind kind = event == Input::FedEvent::down ? ScriptAction::Kind::down
                                    : event == Input::FedEvent::move ? ScriptAction::Kind::move
                                                                     : ScriptAction::Kind::up;
    pending.push_back({kind, point, {}});
  });
}

// Events already queued stay in pending and are still written by the next EndFrame.
void InputRecorder::Stop() {
  if (listening) listening->SetFeedObserver(nullptr);
  listening = nullptr;
  app = nullptr;
}

// Shares the queue with the pointer events, so the order within a frame is kept. An empty picture
// is written as "", which cancels on replay.
void InputRecorder::Answer(ScriptAction::Kind kind, const std::string& picture) {
  pending.push_back({kind, Vector2(0.0f), picture});
}

void InputRecorder::EndFrame(double reached) {
  // The queue is emptied even after a failure, since the observer goes on filling it.
  if (pending.empty() || failed) {
    pending.clear();
    return;
  }
  // Lands on the newline before the bracket. Each entry starts with a comma, which is valid
  // because the header is already in the array, and even the shortest entry is longer than the 3
  // bytes it covers.
  if (std::fseek(out, -kClosingLength, SEEK_END) != 0) return Fail("cannot seek");
  for (const Pending& event : pending) {
    // %.17g and %.9g give back the very double and float when read: the replay's frame
    // reaches the same time and its finger the same pixel.
    int written = 0;
    switch (event.kind) {
      case ScriptAction::Kind::key:
        written = std::fprintf(out, ",\n{\"t\": %.17g, \"key\": \"back\"}", reached);
        break;
      case ScriptAction::Kind::pick:
      case ScriptAction::Kind::picture:
        // Passing the path through json adds the quotes and escapes. Without the replace handler,
        // dump would throw on bytes that are not UTF-8.
        written = std::fprintf(
            out, ",\n{\"t\": %.17g, \"%s\": %s}", reached, ActionName(event.kind),
            nlohmann::json(event.file).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        break;
      default:
        written = std::fprintf(out, ",\n{\"t\": %.17g, \"%s\": [%.9g, %.9g]}", reached, ActionName(event.kind),
                               static_cast<double>(event.point.x), static_cast<double>(event.point.y));
        break;
    }
    if (written < 0) return Fail("cannot write");
  }
  pending.clear();
  // Output is buffered, so a full disk may show only at this flush, after every fprintf has
  // succeeded.
  if (std::fputs(kClosing, out) < 0 || std::fflush(out) != 0) return Fail("cannot write");
}

// Must run right after the failing call, because it reads errno. The file stays open until the
// destructor closes it.
void InputRecorder::Fail(const char* what) {
  failed = true;
  error = file.string() + ": " + what + " the recording: " + std::strerror(errno) + "; recording stopped";
  pending.clear();
}

}  // namespace lb
