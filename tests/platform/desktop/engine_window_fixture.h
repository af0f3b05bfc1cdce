#pragma once
// A bare engine (no game) drawn by the real renderer into an offscreen window, for tests of
// the desktop backend itself, and the flat quad such tests draw.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/desktop/desktop_app.h"
#include "platform/desktop/desktop_fixture.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace lb::testing {

// A size x-by-y quad centred on its origin, facing a camera that looks along +z.
inline MeshRef QuadMesh(Vector2 size) {
  auto mesh = std::make_shared<Mesh>();
  const float hx = size.x / 2, hy = size.y / 2;
  mesh->positions = {{-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0}};
  mesh->normals.assign(4, Vector3(0, 0, -1));  // towards a camera looking along +z
  mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh->indices = {0, 1, 2, 0, 2, 3};
  mesh->version = 1;
  return mesh;
}

template <class Base>
class EngineWindowFixture : public Base {
 protected:
  // Opens the window with a fresh engine attached to it; without any GL context the test is
  // skipped and engine stays empty, so SetUp goes no further.
  void OpenEngineWindow(int width, int height, GlFlavour flavour) {
    std::string reason;
    app = OpenOffscreen(width, height, flavour, reason);
    if (!app) GTEST_SKIP() << reason;
    EngineOptions options;
    options.echoLog = false;
    engine = std::make_unique<Engine>(std::move(options));
    app->Attach(*engine);
  }
  void TearDown() override {
    if (app) app->Detach();
    engine.reset();
    app.reset();
  }

  std::unique_ptr<DesktopApp> app;
  std::unique_ptr<Engine> engine;
};

}  // namespace lb::testing
