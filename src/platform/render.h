#pragma once
// The rendering model the game sets and the renderer draws: mesh renderers with a
// material colour, lights and particle systems. The headless backend draws nothing but
// keeps every value, so tests read back what a player would see.

#include <string>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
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
  std::string mesh;  // the name of a generated mesh
  Material material;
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
  float lifetime = 1;
  Color startColor{1, 1, 1, 1};
  float startSize = 0.1f;
  bool playOnAwake = false;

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
