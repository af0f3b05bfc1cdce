#include "platform/input.h"

namespace lb {

void Input::PointerDown(Vector2 screen) {
  if (feedObserver) feedObserver(FedEvent::down, screen);
  queued.push_back({Event::Kind::down, screen});
  downQueuedOrHeld = true;
}

void Input::PointerMove(Vector2 screen) {
  if (feedObserver) feedObserver(FedEvent::move, screen);
  queued.push_back({Event::Kind::move, screen});
}

void Input::PointerUp(Vector2 screen) {
  if (feedObserver) feedObserver(FedEvent::up, screen);
  queued.push_back({Event::Kind::up, screen});
  downQueuedOrHeld = false;
}

void Input::PressBack() {
  if (feedObserver) feedObserver(FedEvent::back, Vector2(0.0f));
  backQueued = true;
}

void Input::BeginFrame() {
  TakeQueuedEvents();
  UpdateSceneTouch();
}

void Input::ReleaseSceneInput() {
  if (sceneHolds > 0) --sceneHolds;
}

void Input::UpdateSceneTouch() {
  sceneCancel = false;
  if (touches.empty()) {
    heldFinger = -1;
    return;
  }
  const Touch& first = touches[0];
  if (sceneHolds == 0 || first.fingerId == heldFinger) return;
  heldFinger = first.fingerId;
  // A touch the scene heard begin is let go of as on a release; one that begins now was
  // never the scene's.
  if (first.phase != TouchPhase::began) {
    cancelledTouch = first;
    cancelledTouch.phase = TouchPhase::canceled;
    sceneCancel = true;
  }
}

bool Input::SceneInputBlocked() const {
  return sceneHolds > 0 || (!touches.empty() && touches[0].fingerId == heldFinger);
}

const Touch* Input::SceneTouch() const {
  if (sceneCancel) return &cancelledTouch;
  if (touches.empty() || SceneInputBlocked()) return nullptr;
  return &touches[0];
}

void Input::TakeQueuedEvents() {
  backThisFrame = backQueued && !(backInterceptor && backInterceptor());
  backQueued = false;
  pressedThisFrame = false;
  releasedThisFrame = false;

  // A touch that ended last frame is gone now.
  if (!touches.empty() && (touches[0].phase == TouchPhase::ended || touches[0].phase == TouchPhase::canceled))
    touches.clear();

  // Moves collapse into the frame's position; a down or an up is a phase change of its
  // own and ends this frame's consumption of the queue.
  Vector2 position = pointer;
  bool moved = false;
  while (!queued.empty()) {
    const Event event = queued.front();
    if (event.kind == Event::Kind::move) {
      position = event.position;
      moved = true;
      queued.pop_front();
      continue;
    }
    if (event.kind == Event::Kind::down) {
      if (held) {  // a down while held is a move
        position = event.position;
        moved = true;
        queued.pop_front();
        continue;
      }
      if (moved && !held) {
        // Hover moves before the press only move the pointer.
      }
      queued.pop_front();
      pointer = event.position;
      held = true;
      pressedThisFrame = true;
      fingerId = nextFingerId++;
      touches.assign(1, Touch{fingerId, pointer, Vector2(0.0f), TouchPhase::began});
      lastTouchPosition = pointer;
      return;
    }
    // up
    if (!held) {  // a release without a press only moves the pointer
      position = event.position;
      queued.pop_front();
      continue;
    }
    if (moved) break;  // report the move this frame, the release next frame
    queued.pop_front();
    pointer = event.position;
    held = false;
    releasedThisFrame = true;
    touches.assign(1, Touch{fingerId, pointer, pointer - lastTouchPosition, TouchPhase::ended});
    lastTouchPosition = pointer;
    return;
  }

  pointer = position;
  if (!held) {
    touches.clear();
    return;
  }
  const Vector2 delta = pointer - lastTouchPosition;
  const bool changed = delta.x != 0.0f || delta.y != 0.0f;
  touches.assign(1, Touch{fingerId, pointer, delta, changed ? TouchPhase::moved : TouchPhase::stationary});
  lastTouchPosition = pointer;
}

}  // namespace lb
