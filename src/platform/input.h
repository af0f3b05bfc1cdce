#pragma once
// Touch input as the game reads it: touches with a phase, the primary pointer and the back
// key. A backend (the desktop's mouse, the headless script) reports pointer events between
// frames; at the start of each frame the engine turns them into this frame's touches, one
// phase change per frame, so a press and release between two frames still gives a frame
// with a began touch and a later frame with an ended one.
//
// A dialog shown over the game can hold the scene's input while it shows (a ModalBlocker
// on it does, see ui.h): what lies under the UI then hears nothing of the finger, as a
// phone's system dialog takes the touch from the app. The touches above stay as they are
// for the UI, so the dialog's own buttons take their presses; the scene's readers go
// through SceneTouch and SceneInputBlocked instead.

#include <deque>
#include <functional>
#include <vector>

#include "platform/math.h"

namespace lb {

enum class TouchPhase { began, moved, stationary, ended, canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0.0f};       // screen pixels, origin bottom left
  Vector2 deltaPosition{0.0f};  // since the previous frame
  TouchPhase phase = TouchPhase::began;
};

class Input {
 public:
  // The game's side.
  int touchCount() const { return static_cast<int>(touches.size()); }
  const Touch& GetTouch(int index) const { return touches[static_cast<size_t>(index)]; }
  // The primary pointer, read the way a mouse is: pressed this frame, held, released.
  bool GetMouseButtonDown(int button) const { return button == 0 && pressedThisFrame; }
  bool GetMouseButton(int button) const { return button == 0 && held; }
  bool GetMouseButtonUp(int button) const { return button == 0 && releasedThisFrame; }
  Vector2 mousePosition() const { return pointer; }
  bool BackPressed() const { return backThisFrame; }

  // The first touch as the scene under the UI may act on it: null when there is none or
  // while it belongs to a dialog. A touch that begins while a hold stands belongs to the
  // dialog until it lifts, even once the dialog has closed; the touch already down when a
  // hold begins reads as cancelled for one frame (the scene lets go of it as on a release)
  // and belongs to the dialog from then on.
  const Touch* SceneTouch() const;
  // Whether the scene must leave the finger alone now: a hold stands, or the finger down
  // is one a hold took. For readers of the primary pointer, which has no cancelled state.
  bool SceneInputBlocked() const;
  // Counted: the scene's input is held while any holder holds it.
  void HoldSceneInput() { ++sceneHolds; }
  void ReleaseSceneInput();

  // The backend's side: events since the last frame, in order.
  void PointerDown(Vector2 screen);
  void PointerMove(Vector2 screen);
  void PointerUp(Vector2 screen);
  void PressBack();
  // Something the platform draws over the game in place of a system screen (the desktop's
  // photo picker) closes on the back key first, as the system screen would, and the game
  // never hears that press: when the interceptor returns true the press is used up. Empty
  // to remove it.
  void SetBackInterceptor(std::function<bool()> interceptor) { backInterceptor = std::move(interceptor); }
  bool PointerHeld() const { return downQueuedOrHeld; }

  // What the backend fed, as it fed it: a session being recorded hears every event here, so
  // playing the events back in the same frames replays the session.
  enum class FedEvent { down, move, up, back };
  using FeedObserver = std::function<void(FedEvent event, Vector2 screen)>;
  void SetFeedObserver(FeedObserver observer) { feedObserver = std::move(observer); }

  // Called by the engine at the start of each frame.
  void BeginFrame();

 private:
  struct Event {
    enum class Kind { down, move, up } kind;
    Vector2 position;
  };

  void TakeQueuedEvents();
  // Hands the finger down to a hold that stands; run once the frame's touches are known.
  void UpdateSceneTouch();

  std::deque<Event> queued;
  std::vector<Touch> touches;
  Vector2 pointer{0.0f};
  Vector2 lastTouchPosition{0.0f};
  bool held = false;
  bool pressedThisFrame = false;
  bool releasedThisFrame = false;
  bool backQueued = false;
  std::function<bool()> backInterceptor;
  FeedObserver feedObserver;
  bool backThisFrame = false;
  bool downQueuedOrHeld = false;
  int nextFingerId = 0;
  int fingerId = 0;

  int sceneHolds = 0;
  int heldFinger = -1;      // the finger a hold took; the scene hears no more of it
  bool sceneCancel = false;  // this frame the scene hears the taken finger cancelled
  Touch cancelledTouch;
};

}  // namespace lb
