#pragma once
// The resin steps' scene objects, as an editor would author them: the resin tool with its
// skins and pouring sound, the pendant's paintable resin and the skins' liquid.

namespace lb {

class CameraZoomEffect;
class ColorDropper;
class Engine;
class GameObject;
class ResinStep_Manager;
struct GameContent;

// The resin tool under `parent`, hidden until the pouring starts, wearing skin 0; the
// pouring loop on the step's own object; the step's tool, skins, brush, offset and zoom
// set. The shop puts on the equipped skin when it starts.
ColorDropper* BuildResinTool(Engine& engine, const GameContent& content, ResinStep_Manager& step, GameObject& parent,
                             CameraZoomEffect* zoom);

// Makes a frame template's resin object (its child 1, the one with the MeshRenderer)
// paintable and hittable by the tool's downward ray.
void SetUpResinSurface(GameObject& resin);

// Gives a resin tool skin template the liquid that sinks and refills, and the marker the
// step finds it by. Call it on the skin's root after its bottle mesh exists.
void SetUpResinToolSkin(GameObject& skin);

}  // namespace lb
