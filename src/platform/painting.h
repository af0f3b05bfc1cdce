#pragma once
// Texture painting: brushes stamped onto a paintable surface, the CPU texture that the
// resin steps pour resin and colours into, and the slow fluid flow that makes the poured
// colours drift and mix on the pendant.
//
// Texture coordinates run from 0 to 1 with the origin at the bottom left, the same way up
// as Texture stores its rows. A stamp touches only the pixels inside the brush's square
// and allocates nothing; the flow reuses buffers made when the surface is created. The
// texture's version is bumped at most once per frame (in LateUpdate), so any number of
// stamps in a frame cost the renderer one upload.

#include <cstdint>
#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/texture.h"

namespace lb {

enum class BrushShape {
  roundSoft,  // full strength out to hardness * radius, then a smooth fade to the rim
  roundHard,  // full strength inside the radius, nothing outside
  square,     // full strength over the whole square of side 2 * radius
};

struct Brush {
  Color color{1, 1, 1, 1};
  float scale = 0.05f;  // radius as a fraction of the texture's width
  BrushShape shape = BrushShape::roundSoft;
  float hardness = 0.5f;  // roundSoft only: 0 fades from the very centre, 1 is a hard edge
  float opacity = 1;      // multiplies the colour's alpha
};

// Lives on the object whose MeshRenderer shows the paintable resin. It owns its texture
// from construction on (so a builder may paint before the scene wakes) and puts it on the
// renderer's material in Awake; SetRenderer does so at once for a renderer elsewhere.
//
// The pixels belong to the surface: change them only through Paint and Clear, since the
// surface keeps a float copy of them (8-bit pixels cannot hold a drift of a twentieth of
// a pixel per frame) and writes it back over the texture.
class PaintableSurface : public Component {
 public:
  explicit PaintableSurface(int width = 256, int height = 256, Color baseColor = {1, 1, 1, 1});

  // How fast the painted colours drift and mix: 0 stops the flow, 1 is the resin's gentle
  // swirl of a few pixels per second. Each Update advances it by the frame's scaled time.
  float flowSpeed = 0;

  const TextureRef& texture() const { return surfaceTexture; }
  int width() const { return surfaceTexture->width; }
  int height() const { return surfaceTexture->height; }

  // Shows the texture on the renderer's material. Null only forgets the renderer: its
  // material keeps showing the texture.
  void SetRenderer(MeshRenderer* renderer);
  MeshRenderer* renderer() const { return target.get(); }

  // Blends the brush over the pixels around textureCoord, source over, clipped to the
  // texture; coordinates outside 0..1 paint only the part of the brush that overlaps.
  void Paint(const Brush& brush, Vector2 textureCoord);
  // The same at a ray hit on this surface's collider, given the hit's texture coordinate.
  void PaintAtHit(const Brush& brush, Vector2 hitTextureCoord) { Paint(brush, hitTextureCoord); }
  // Fills the whole texture with one colour.
  void Clear(const Color& color);

  // The pixel under a texture coordinate (clamped to the texture), as the player sees it.
  Color32 ReadPixel(Vector2 textureCoord) const;
  // How many pixels satisfy pred(Color32).
  template <class Predicate>
  int CountPixels(Predicate pred) const {
    int count = 0;
    for (const Color32& pixel : surfaceTexture->pixels)
      if (pred(pixel)) ++count;
    return count;
  }

  // Pixels changed since the last LateUpdate, so the next one bumps the version.
  bool dirty() const { return changed; }

  // One step of the flow over deltaTime seconds at the current flowSpeed. Update calls it;
  // it is public so benchmarks can time it without an engine frame around it.
  void AdvanceFlow(float deltaTime);

 private:
  void Awake() override;
  void Update() override;
  void LateUpdate() override;

  void WriteBack();  // field -> texture pixels, noting whether any changed

  TextureRef surfaceTexture;
  Ref<MeshRenderer> target;
  std::vector<Color> field;    // the colours in float, one per pixel, rows bottom-up
  std::vector<Color> scratch;  // the flow's second buffer
  // The swirl's separable terms per column and row: sin and cos of pi*u and 2*pi*u.
  std::vector<float> columnTerms;
  std::vector<float> rowTerms;
  double flowTime = 0;  // seconds of flow so far; the swirl changes slowly with it
  bool changed = false;
};

}  // namespace lb
