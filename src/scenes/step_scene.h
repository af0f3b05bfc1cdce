#pragma once
// What the crafting steps' scene builders are handed: the parts of the game scene they hang
// their objects on and the controllers they wire. Each builder is called once per game
// scene load, after the HUD, the frame bar and the level manager exist.

namespace lb {

class CameraZoomEffect;
class GameObject;
class LevelManager;
class UIManager;

struct StepSceneParts {
  GameObject& level;           // the world root: the bench, the pendant's spot, the box
  GameObject& hud;             // the in-level HUD group, where the selection bars go
  UIManager& ui;
  LevelManager& levelManager;  // its step fields are already set
  CameraZoomEffect* zoom;      // the play camera's zoom, for steps that zoom on touch
};

}  // namespace lb
