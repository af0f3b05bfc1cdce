#pragma once
// The workshop's living props: a couple of charms bobbing in the air beside the customer,
// a backdrop panel of a random pastel on the back wall, and the publisher's service set up
// at start. All of it sits where the start screen sees it and the play camera, looking
// down on the pendant and the cups, does not.

#include <vector>

#include "platform/mesh.h"

namespace lb {

class Engine;
class GameObject;
struct GameContent;

// The props under `level` (so they hide with the level's world), and the publisher's
// service on a managers object of its own at the scene's root.
void BuildProps(Engine& engine, const GameContent& content, GameObject& level);

// The back wall's painted dado and its white rail, on the wall object (standing on y = 0 at
// the wall's place): part of the room, seen wherever the wall is.
void BuildWallDado(Engine& engine, GameObject& wall);

// The meshes the wall's dado, rail and shelves draw (made once per process), for uploading
// them ahead of the game scene.
std::vector<MeshRef> WorkshopWallMeshes();

}  // namespace lb
