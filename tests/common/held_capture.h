#pragma once
// A screen capture that answers as the window's does, on a later frame: every grab is held
// until the test hands its frame over (or says it could not be read), so a test can end
// whatever waits for it first. Installed on the engine for its lifetime.

#include <functional>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/share_sheet.h"
#include "platform/texture.h"

namespace lb::testing {

class HeldCapture {
 public:
  // frame: what the screen shows when a held grab is handed over.
  HeldCapture(const Engine& engine, std::function<Texture()> frame) : engine(engine), frame(std::move(frame)) {
    ScreenCapture::InstallGrabber(
        engine,
        [this](ScreenCapture::Delivery deliver) {
          ++asked;
          held.push_back(std::move(deliver));
        },
        [this] { ++prepared; });
  }
  ~HeldCapture() { ScreenCapture::Remove(engine); }
  HeldCapture(const HeldCapture&) = delete;
  HeldCapture& operator=(const HeldCapture&) = delete;

  // Every held grab gets its frame (or, unreadable, an empty one), in the order asked.
  void Deliver(bool readable = true) {
    std::vector<ScreenCapture::Delivery> due;
    due.swap(held);
    for (ScreenCapture::Delivery& deliver : due) deliver(readable ? frame() : Texture());
  }

  int asked = 0;
  int prepared = 0;
  std::vector<ScreenCapture::Delivery> held;

 private:
  const Engine& engine;
  std::function<Texture()> frame;
};

}  // namespace lb::testing
