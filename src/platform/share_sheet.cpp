#include "platform/share_sheet.h"

#include <algorithm>
#include <utility>

#include "platform/engine.h"
#include "platform/engine_slot.h"
#include "platform/texture.h"

namespace lb {

namespace {

// The captures live here rather than in their backends, so a backend only has to hand over
// a function when it attaches.
std::vector<std::pair<const Engine*, ScreenCapture::Reader>>& Captures() {
  static std::vector<std::pair<const Engine*, ScreenCapture::Reader>> captures;
  return captures;
}

}  // namespace

void ScreenCapture::Install(const Engine& engine, Reader reader) {
  Remove(engine);
  if (reader) Captures().emplace_back(&engine, std::move(reader));
}

void ScreenCapture::Remove(const Engine& engine) {
  std::erase_if(Captures(), [&engine](const auto& entry) { return entry.first == &engine; });
}

bool ScreenCapture::Available(const Engine& engine) {
  return std::any_of(Captures().begin(), Captures().end(),
                     [&engine](const auto& entry) { return entry.first == &engine; });
}

bool ScreenCapture::Read(const Engine& engine, Texture& out) {
  for (const auto& [attached, reader] : Captures()) {
    if (attached != &engine) continue;
    reader(out);
    for (Color32& pixel : out.pixels) pixel.a = 255;
    ++out.version;
    return true;
  }
  return false;
}

const char* ShareResultName(ShareResult result) {
  switch (result) {
    case ShareResult::shared: return "Shared";
    case ShareResult::notShared: return "NotShared";
    case ShareResult::unknown: break;
  }
  return "Unknown";
}

ShareSheet::ShareSheet(ShareSheetOptions options) : options(std::move(options)) {}

ShareSheet::~ShareSheet() { Detach(); }

void ShareSheet::Attach(Engine& engine) {
  Detach();
  if (ShareSheet* previous = Of(engine)) previous->Detach();
  EngineSlot<ShareSheet>::Put(engine, *this);
  attachedTo = &engine;
}

void ShareSheet::Detach() {
  if (!attachedTo) return;
  EngineSlot<ShareSheet>::Remove(*this);
  attachedTo = nullptr;
}

ShareSheet* ShareSheet::Of(const Engine& engine) { return EngineSlot<ShareSheet>::Of(engine); }

void ShareSheet::Share(ShareRequest request, const ShareCallback& callback) {
  if (options.desktop && attachedTo) attachedTo->log().Debug("Share sheet: " + request.file.string());
  requests.push_back(std::move(request));
  if (callback) callback(ShareResult::unknown, std::string());
}

}  // namespace lb
