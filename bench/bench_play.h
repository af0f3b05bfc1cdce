#pragma once
// Playing the game from a benchmark the way the input script does: taps on named objects
// and waits, each frame run by the caller's own frame function (a headless step, or a
// step drawn and shown in a window).

#include <optional>
#include <string_view>

#include "app/game_session.h"

namespace lb::bench {

inline constexpr float kDt = 1.0f / 60.0f;

// Press, a frame, release, a frame. False when nothing by that name is on screen.
template <typename FrameFn>
bool Tap(GameSession& session, std::string_view name, FrameFn&& frame) {
  const std::optional<Vector2> at = session.ScreenPointOf(name);
  if (!at) return false;
  session.engine().input().PointerDown(*at);
  frame();
  session.engine().input().PointerUp(*at);
  frame();
  return true;
}

template <typename FrameFn>
void Wait(float seconds, FrameFn&& frame) {
  for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) frame();
}

// From the start screen to a finger held on the pendant, past the rim: frame 1 chosen,
// the next button pressed, three seconds of pouring and one more, so the one-off showing
// of the next button is behind and every buffer has its size. False when a step could
// not be reached.
template <typename FrameFn>
bool HoldFingerOnFullPendant(GameSession& session, FrameFn&& frame) {
  if (!Tap(session, "StartButton", frame)) return false;
  Wait(2, frame);
  if (!Tap(session, "FrameButton1", frame)) return false;
  Wait(1, frame);
  if (!Tap(session, "NextButton", frame)) return false;
  Wait(1, frame);
  const std::optional<Vector2> pendant = session.ScreenPointOf("Pendant");
  if (!pendant) return false;
  session.engine().input().PointerDown(*pendant);
  Wait(4, frame);
  return true;
}

// Whether the last frame poured: each frame of pouring asks for a 4 ms pulse.
inline bool StillPouring(GameSession& session, size_t pulsesBefore) {
  const Haptics& haptics = session.engine().app().haptics();
  return !haptics.Requests().empty() && haptics.Requests().back().milliseconds == 4 &&
         (haptics.Requests().size() != pulsesBefore || haptics.Dropped() > 0);
}

}  // namespace lb::bench
