/*
 * Opens an SDL window with an OpenGL context, turns SDL events into the game's own, and computes
 * which part of the drawable the game draws in. Open tries one kind of context and then the other,
 * and gives up by dropping a partly filled Window whose destructor undoes just what was reached.
 * The drawable and window sizes are cached together: Open and size events refresh them, and
 * PollEvents uses their ratio to place the pointer. The view functions are pure arithmetic on a
 * drawable size and need no window.
 */
#include "platform/desktop/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lb {

PixelRect LetterboxedView(int drawableWidth, int drawableHeight, int aspectWidth, int aspectHeight) {
  // An empty drawable, which has no shape to fit, gives an empty rectangle.
  if (drawableWidth <= 0 || drawableHeight <= 0) return {};
  PixelRect view;
  // Integer comparison, so an exact 9:16 drawable is filled to the last pixel.
  if (static_cast<long long>(drawableWidth) * aspectHeight > static_cast<long long>(drawableHeight) * aspectWidth) {
    // Too wide, so the height is kept: 1920x1080 at 9:16 gives 1080 * 9 / 16 = 607.5, rounded to
    // 608, and x = (1920 - 608) / 2 = 656.
    view.height = drawableHeight;
    view.width = static_cast<int>(std::lround(static_cast<double>(drawableHeight) * aspectWidth / aspectHeight));
  } else {
    view.width = drawableWidth;
    view.height = static_cast<int>(std::lround(static_cast<double>(drawableWidth) * aspectHeight / aspectWidth));
  }
  // Rounding can reach 0, as 1:16 in a drawable 1 pixel high does (0.0625); the clamp lifts that
  // to 1.
  view.width = std::clamp(view.width, 1, drawableWidth);
  view.height = std::clamp(view.height, 1, drawableHeight);
  view.x = (drawableWidth - view.width) / 2;
  view.y = (drawableHeight - view.height) / 2;
  return view;
}

PixelRect FittedView(int drawableWidth, int drawableHeight) {
  if (drawableWidth <= 0 || drawableHeight <= 0) return {};
  const long long w = drawableWidth, h = drawableHeight;
  // Cross-multiplied to stay in integers, and strict, so exactly 9:16 or 9:21 keeps the whole
  // drawable. 1080x2400 passes both tests (17280 is not above 21600, 22680 is not below it) and is
  // used whole; 1080x2640 is too tall (22680 < 23760) and gets 1080x2520 with y = 60.
  if (w * 16 > h * 9) return LetterboxedView(drawableWidth, drawableHeight, 9, 16);   // wider than 9:16
  if (w * 21 < h * 9) return LetterboxedView(drawableWidth, drawableHeight, 9, 21);   // taller than 9:21
  return {0, 0, drawableWidth, drawableHeight};
}

namespace {

bool IsInvisibleDriver(const char* name) {
  return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as not set.
  return value && *value;
}

void AskForContext(bool gles) {
  // Attributes persist between calls, so the reset keeps the first attempt's from leaking into the
  // second. They must be set before the window is created, because SDL chooses its pixel format
  // then.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // Without any display SDL would probe Wayland (which prints its own complaint) and then
  // fall back to an invisible window; say plainly what is missing instead.
  if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
    error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> self(new Window());
  // Set as soon as the video system runs, so that each early return below shuts it down again
  // through the destructor.
  self->ownsVideo = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  self->driver = driver ? driver : "";
  if (IsInvisibleDriver(driver) && !(asked && IsInvisibleDriver(asked)) && !options.allowInvisible) {
    error = "no display to open a window on (SDL fell back to the \"" + self->driver + "\" video driver)";
    return nullptr;
  }

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Core first; a driver without 3.3 core may still offer ES 3.0, which the shaders accept.
  for (const bool gles : {options.gles, !options.gles}) {
    AskForContext(gles);
    self->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(1, options.width), std::max(1, options.height), flags);
    if (!self->window) {
      error = std::string("cannot create the window: ") + SDL_GetError();
      return nullptr;
    }
    self->context = SDL_GL_CreateContext(self->window);
    if (self->context) {
      // Asked of the context really obtained, not taken from the loop variable;
      // SDL_GL_CreateContext has already made it current, which epoxy needs to answer.
      self->isGles = !epoxy_is_desktop_gl();
      break;
    }
    error = std::string("cannot create an OpenGL 3.3 or OpenGL ES 3.0 context: ") + SDL_GetError();
    // The other kind of context may need another pixel format, so the next round makes a new
    // window. The pointer is cleared so that the destructor does not destroy this one twice when
    // both rounds fail.
    SDL_DestroyWindow(self->window);
    self->window = nullptr;
  }
  if (!self->context) return nullptr;
  // A second attempt that succeeds would otherwise leave the first one's message behind.
  error.clear();
  SDL_GL_MakeCurrent(self->window, self->context);
  self->RefreshDrawableSize();
  return self;
}

Window::~Window() {
  // The context goes before its window, and both before the video system they depend on. Each step
  // is checked because Open also drops half-built windows here.
  if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
  if (window) SDL_DestroyWindow(window);
  if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::RefreshDrawableSize() {
  SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
  SDL_GetWindowSize(window, &windowW, &windowH);
}

void Window::PollEvents(std::vector<WindowEvent>& out) {
  // Mouse positions come in window coordinates, top-down; the drawable may be larger on a
  // high-density display.
  const auto toPixels = [this](int x, int y) {
    const float sx = windowW > 0 ? static_cast<float>(drawableW) / static_cast<float>(windowW) : 1.0f;
    const float sy = windowH > 0 ? static_cast<float>(drawableH) / static_cast<float>(windowH) : 1.0f;
    // The half aims at the middle of a window unit, and y is flipped to count from the bottom.
    // With a 540x960 window on a 1080x1920 drawable, (0, 0) becomes (1, 1919) and y = 959 becomes
    // 1.
    return Vector2((static_cast<float>(x) + 0.5f) * sx,
                   static_cast<float>(drawableH) - (static_cast<float>(y) + 0.5f) * sy);
  };
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: out.push_back({WindowEvent::Kind::quit}); break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // Refreshed before the event is passed on, so pointer events later in the queue are
          // scaled by the new sizes.
          RefreshDrawableSize();
          out.push_back({WindowEvent::Kind::resized});
        }
        break;
      case SDL_KEYDOWN:
        // Holding Escape sends repeated key-downs; only the first counts as back.
        if (event.key.keysym.sym == SDLK_ESCAPE && !event.key.repeat) out.push_back({WindowEvent::Kind::back});
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
          pointerHeld = true;
          out.push_back({WindowEvent::Kind::pointerDown, toPixels(event.button.x, event.button.y)});
        }
        break;
      case SDL_MOUSEMOTION:
        // Moves count only during a left-button drag, much as a finger reports them. The flag
        // outlives the call, so a drag can span many frames.
        if (pointerHeld) out.push_back({WindowEvent::Kind::pointerMove, toPixels(event.motion.x, event.motion.y)});
        break;
      case SDL_MOUSEBUTTONUP:
        // A release is reported only after a reported press, so the game gets no pointerUp without
        // its pointerDown.
        if (event.button.button == SDL_BUTTON_LEFT && pointerHeld) {
          pointerHeld = false;
          out.push_back({WindowEvent::Kind::pointerUp, toPixels(event.button.x, event.button.y)});
        }
        break;
      default: break;
    }
  }
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window); }

void Window::SetSize(int width, int height) { SDL_SetWindowSize(window, std::max(1, width), std::max(1, height)); }

int Window::displayRefreshRate() const {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window);
  // A negative index means SDL could not tell the window's display, so the first display is asked
  // instead.
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
  return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

bool Window::SetSwapInterval(int value) {
  // The stored interval changes only on success, so after a refusal swapInterval() still gives the
  // last accepted value.
  if (SDL_GL_SetSwapInterval(value) != 0) return false;
  interval = value;
  return true;
}

std::string Window::Description() const {
  // glGetString needs the context current and may return null, which becomes "?" rather than being
  // passed to std::string.
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return std::string(version ? version : "?") + " on " + (renderer ? renderer : "?") + " (" + driver + ")";
}

}  // namespace lb
