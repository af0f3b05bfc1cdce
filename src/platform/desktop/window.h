#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context (or OpenGL ES 3.0 where asked
// for or where core is not offered), its events, and the portrait game view inside it.
//
// The game sees a portrait view shaped like a phone: a window from 9:16 to 9:21 is the view
// whole; a wider one gets the largest 9:16 rectangle centred in it and a taller one the
// largest 9:21 (bars fill the rest). The engine's screen size is that view's size in pixels.

#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

struct SDL_Window;

namespace lb {

struct WindowOptions {
  std::string title = "Lustrabee";
  int width = 540;  // window size in screen coordinates
  int height = 960;
  bool fullscreen = false;  // borderless on the whole display
  bool resizable = true;
  bool gles = false;  // ask for OpenGL ES 3.0 instead of 3.3 core (phones; a CI check)
  // The offscreen and dummy video drivers open no visible window. They are taken only when
  // SDL_VIDEODRIVER names them; SDL's silent fallback to them counts as "no display".
  bool allowInvisible = false;
};

// A rectangle of the drawable in pixels, origin bottom left (as GL counts).
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest aspectWidth:aspectHeight rectangle centred in a drawable of the given size
// (rounded to whole pixels, never empty for a non-empty drawable).
PixelRect LetterboxedView(int drawableWidth, int drawableHeight, int aspectWidth = 9, int aspectHeight = 16);
// The game's view in a drawable: the whole of it from 9:16 to 9:21, else the largest 9:16
// (a wider drawable) or 9:21 (a taller one) rectangle centred in it.
PixelRect FittedView(int drawableWidth, int drawableHeight);

// What the window reports between frames, in the order it happened. Pointer positions
// are drawable pixels with the origin at the bottom left.
struct WindowEvent {
  enum class Kind { pointerDown, pointerMove, pointerUp, back, quit, resized };
  Kind kind = Kind::quit;
  Vector2 position{0.0f};
};

class Window {
 public:
  // Opens the window and makes its GL context current. Null when there is no display or
  // no suitable GL context; error then says why in one line.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Appends this frame's events to out (which the caller reuses, so nothing allocates
  // once it has grown).
  void PollEvents(std::vector<WindowEvent>& out);
  void SwapBuffers();
  // Asks for a new window size in screen coordinates; the resized event follows.
  void SetSize(int width, int height);

  int drawableWidth() const { return drawableW; }
  int drawableHeight() const { return drawableH; }
  PixelRect view() const { return FittedView(drawableW, drawableH); }
  // True for an OpenGL ES context (shaders take the "#version 300 es" prefix).
  bool gles() const { return isGles; }
  // The display's refresh rate in Hz; 0 when it does not say.
  int displayRefreshRate() const;
  // Swap interval: 0 off, n waits for n vertical blanks. False when the driver refuses.
  bool SetSwapInterval(int interval);
  int swapInterval() const { return interval; }
  // The SDL video driver in use ("x11", "wayland", "offscreen", ...).
  const std::string& videoDriver() const { return driver; }
  // The GL_VERSION and GL_RENDERER strings, for the log.
  std::string Description() const;

 private:
  Window() = default;
  void RefreshDrawableSize();

  SDL_Window* window = nullptr;
  void* context = nullptr;  // SDL_GLContext
  int drawableW = 0, drawableH = 0;
  int windowW = 0, windowH = 0;  // screen coordinates, where mouse events are given
  bool isGles = false;
  bool pointerHeld = false;
  int interval = 0;
  std::string driver;
  bool ownsVideo = false;
};

}  // namespace lb
