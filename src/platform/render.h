#pragma once
// The rendering model the game sets and the renderer draws: mesh renderers with a
// material colour, lights and particle systems. The headless backend draws nothing but
// keeps every value, so tests read back what a player would see.

#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/texture.h"

namespace lb {

struct Material {
  std::string shader = "Standard";
  Color color{1, 1, 1, 1};
  TextureRef mainTexture;
  Vector2 mainTextureOffset{0.0f};
};

class MeshRenderer : public Component {
 public:
  std::string meshName;  // which generated mesh this is (content looks it up by name)
  MeshRef mesh;
  Material material;
  bool castShadows = false;
  // Set on scenery that never moves and keeps its mesh and material once shown (the floor,
  // the walls, the workbench): the renderer merges such opaque renderers of a layer and
  // texture into one mesh drawn in one call. A static renderer that changes anyway is
  // still drawn right, at the cost of merging again that frame.
  bool isStatic = false;
};

// What a scene about to be loaded will draw, handed to the renderer ahead of it: the splash
// holds the game scene's. While it is in the scene the renderer uploads these meshes and
// textures, a few each frame, and readies its programs for every way it draws, so the next
// scene's first frame pays for none of it. The headless backend keeps the lists and does
// nothing with them.
class RenderPreload : public Component {
 public:
  std::vector<MeshRef> meshes;
  std::vector<TextureRef> textures;
};

// A textured quad in the world, one world unit per pixelsPerUnit pixels of its sprite.
class SpriteRenderer : public Component {
 public:
  SpriteRef sprite;
  Color color{1, 1, 1, 1};
  float pixelsPerUnit = 100;
  int sortingOrder = 0;
};

class Light : public Component {
 public:
  enum class Kind { directional, point };
  Kind kind = Kind::point;
  Color color{1, 1, 1, 1};
  float intensity = 1;
  float range = 10;
};

// A burst emitter. Play restarts the burst; the simulation belongs to the renderer.
class ParticleSystem : public Component {
 public:
  int burstCount = 30;
  float lifetime = 1;       // seconds each particle lives
  float startSpeed = 1.5f;  // world units per second, in random directions of a cone
  float coneAngle = 35;     // degrees around the object's up axis
  float gravity = 2;        // world units per second squared, downwards
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};  // colour over life: start to end
  float startSize = 0.1f;
  float endSize = 0.02f;       // size over life: start to end
  SpriteRef sprite;            // null: a soft round dot
  bool playOnAwake = false;

  double lastPlayTime() const { return playedAt; }

  void Play();
  void Stop();
  bool isPlaying() const;
  // How many times Play was called (the report and tests read it).
  int playCount() const { return plays; }

 private:
  void Awake() override;
  double playedAt = -1;
  bool stopped = true;
  int plays = 0;
};

}  // namespace lb
