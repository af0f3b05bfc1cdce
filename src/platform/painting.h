#pragma once
// Texture painting: brushes stamped onto a paintable surface, the CPU texture that the
// resin steps pour resin and colours into, and the slow fluid flow that makes freshly
// poured colours drift and blend where they meet.
//
// Texture coordinates run from 0 to 1 with the origin at the bottom left, the same way up
// as Texture stores its rows. A stamp touches only the pixels inside the brush's reach
// and allocates nothing; the flow reuses buffers made when the surface is created. The
// texture's version is bumped at most once per frame (in LateUpdate), and only when an
// 8-bit pixel changed, so any number of stamps in a frame cost the renderer one upload
// and a surface at rest costs none.
//
// Paint is wet for kWetSeconds after it lands and only wet paint flows: the flow works on
// the box around what is still wet, at kFlowStepsPerSecond, and sleeps once all of it has
// dried. So a stroke blends a few pixels into its neighbours and then stays as it is.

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

  // How fast wet paint drifts and mixes: 0 stops the flow, 1 is the resin's gentle swirl
  // of a couple of pixels per second. Update advances it by the frame's scaled time.
  float flowSpeed = 0;

  static constexpr float kWetSeconds = 2.5f;        // paint flows this long after it lands
  static constexpr float kFlowStepsPerSecond = 30;  // the flow's own rate, below the frames'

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
  // The brush swept from one texture coordinate to another in one pass, each pixel covered
  // as by the nearest stamp along the way: a finger that moves far in a frame leaves an
  // unbroken stroke, and no pixel is blended twice.
  void PaintStroke(const Brush& brush, Vector2 from, Vector2 to);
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
  // Some paint is still wet, so a flow switched on would move it.
  bool wet() const { return wetX1 > wetX0 && wetY1 > wetY0; }

  // One step of the flow over deltaTime seconds at the current flowSpeed, over the wet
  // paint only. Update calls it kFlowStepsPerSecond times a second; it is public so
  // benchmarks can time it without an engine frame around it.
  void AdvanceFlow(float deltaTime);

 private:
  void Awake() override;
  void Update() override;
  void LateUpdate() override;

  // field -> texture pixels inside the box, noting whether any changed.
  void WriteBack(int x0, int y0, int x1, int y1);
  // Marks the pixels of a box (half open) wet from now on and widens the wet box to hold it.
  void Wet(int x0, int y0, int x1, int y1);

  TextureRef surfaceTexture;
  Ref<MeshRenderer> target;
  std::vector<Color> field;    // the colours in float, one per pixel, rows bottom-up
  std::vector<Color> scratch;  // the flow's second buffer
  std::vector<float> wetUntil;  // per pixel: the clock time its paint dries
  std::vector<unsigned char> tileMoves;  // per tile of the wet box: a flow step may change it
  // The box holding every wet pixel, half open; empty when all is dry.
  int wetX0 = 0, wetY0 = 0, wetX1 = 0, wetY1 = 0;
  double wetBoxUntil = 0;  // when the last of it dries
  double clock = 0;        // seconds of scaled time this surface has lived
  float flowDebt = 0;      // seconds of flow owed to the next step
  // The swirl's separable terms per column and row: sin and cos of pi*u and 2*pi*u.
  std::vector<float> columnTerms;
  std::vector<float> rowTerms;
  double flowTime = 0;  // seconds of flow so far; the swirl changes slowly with it
  bool changed = false;
};

}  // namespace lb
