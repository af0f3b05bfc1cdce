#pragma once
// The desktop backend without a display: SDL's offscreen video driver with Mesa's software
// GL, so the real window, context and renderer run in CI. A test that cannot get any GL
// context at all is skipped with the reason.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/color.h"
#include "platform/desktop/desktop_app.h"
#include "platform/texture.h"

namespace lb::testing {

enum class GlFlavour { core, es };

inline const char* FlavourName(GlFlavour flavour) { return flavour == GlFlavour::core ? "Core33" : "Es30"; }

// No display and no sound device in CI: draw offscreen, mix into nothing.
inline void UseOffscreenDrivers() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
}

// An offscreen window of the given size, or null with the reason in skipReason.
inline std::unique_ptr<DesktopApp> OpenOffscreen(int width, int height, GlFlavour flavour, std::string& skipReason) {
  UseOffscreenDrivers();
  WindowOptions options;
  options.width = width;
  options.height = height;
  options.gles = flavour == GlFlavour::es;
  std::string error;
  std::unique_ptr<DesktopApp> app = DesktopApp::Open(options, error);
  if (!app) {
    skipReason = "no GL context offscreen: " + error;
    return nullptr;
  }
  if (app->window().gles() != (flavour == GlFlavour::es)) {
    skipReason = std::string("the driver offers no ") +
                 (flavour == GlFlavour::es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " context";
    return nullptr;
  }
  return app;
}

// Channels within tolerance of each other (different GL routes differ by a unit or two).
inline ::testing::AssertionResult Near(const Color32& actual, const Color32& expected, int tolerance = 3) {
  const auto off = [tolerance](int a, int b) { return std::abs(a - b) > tolerance; };
  if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b))
    return ::testing::AssertionFailure() << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                         << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
                                         << int(expected.b) << ") within " << tolerance;
  return ::testing::AssertionSuccess();
}

inline Color32 Opaque(const Color& c) {
  Color32 out = ToColor32(c);
  out.a = 255;
  return out;
}

// A colour over a background with straight alpha, as the blend unit does it.
inline Color Over(const Color& top, const Color& below) {
  const float a = top.a;
  return {top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a), top.b * a + below.b * (1 - a), 1};
}

// A pixel of a picture at fractions of its size (0,0 bottom left).
inline Color32 PixelAt(const Texture& picture, float fx, float fy) {
  const int x = std::min(picture.width - 1, static_cast<int>(fx * static_cast<float>(picture.width)));
  const int y = std::min(picture.height - 1, static_cast<int>(fy * static_cast<float>(picture.height)));
  return picture.At(x, y);
}

// Where pictures the tests draw are kept for a person to look at: a folder beside the
// test binary, in the build tree.
inline std::filesystem::path ArtefactFolder() {
  std::error_code ignored;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
  const std::filesystem::path dir =
      (exe.empty() ? std::filesystem::temp_directory_path() : exe.parent_path()) / "render_artefacts";
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

}  // namespace lb::testing
