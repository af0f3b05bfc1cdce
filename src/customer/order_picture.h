#pragma once
// The picture of what the customer asks for, made from the order itself, so that the
// pendant the HUD shows is the pendant the rating wants: its frame, its resin colours, its
// decorations and its glitter.
//
// A small rig of the game's own parts (every frame's outline and resin, the decoration
// templates, glitter flakes) stands out of the way on a layer only the picture camera
// draws. Show sets the rig to the order, draws a flat picture of the same order into the
// picture texture on the CPU (what a run without a GPU shows: the headless report and the
// tests read it), then asks the picture camera for one drawing over it. The rig is put away
// again at the end of that frame, so it costs nothing afterwards.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/colour_names.h"
#include "core/level_data.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class Camera;
class GameObject;
class Image;
class MeshRenderer;
class Text;
class Transform;

class OrderPicture : public Component {
 public:
  // A closed outline in a frame's own x-z plane (x right, y for z), counter-clockwise.
  using Outline = std::vector<Vector2>;

  struct FrameLook {
    Ref<GameObject> frame;       // the frame's outline and resin, shown alone when ordered
    Ref<MeshRenderer> resin;     // its resin, which shows the wanted colours as areas
    Outline outer, inner;        // the metal's outer edge and the resin's edge
  };
  struct DecorationLook {
    PrefabRef decoration;        // the game's own template
    Color color, detail;         // the flat drawing's mark: body and centre
  };

  Ref<GameObject> rig;           // holds the camera and every part; active only while drawn
  Ref<Camera> pictureCamera;     // its targetTexture is picture
  std::vector<FrameLook> frames;             // by frame id
  std::vector<DecorationLook> decorations;   // by decoration id
  Ref<Transform> decorationsParent;  // where the wanted decorations are put, on the resin's top
  float decorationRing = 0.1f;   // several decorations lie on a ring this far from the middle
  float decorationSize = 0.1f;   // across, in the frame's units (the flat drawing's marks)
  std::vector<Ref<GameObject>> glitterFlakes;  // shown where they lie inside the ordered frame
  float glitterDotSize = 0.02f;  // across, in the frame's units
  Color glitterColor{1, 1, 1, 1};
  Color metalColor{1, 1, 1, 1};
  Color clearResinColor{1, 1, 1, 1};  // the resin of an order that wants no colour
  Color background{1, 1, 1, 1};       // the card behind the pendant
  int layer = 0;                 // the rig's layer: the picture camera's only one
  int resinTextureSize = 64;

  // The "Colour names" setting: each wanted colour's area carries its pattern mark, and a
  // legend under the picture names the colours beside their marks.
  struct LegendRow {
    Ref<GameObject> row;
    Ref<Image> mark;
    Ref<Text> name;
  };
  std::shared_ptr<const ColourNames> colourNames;
  std::vector<SpriteRef> markSprites;  // by PatternMark
  std::vector<LegendRow> legend;       // one per wanted colour, as many as an order may want
  float markTiles = 4;                 // pattern tiles across the resin
  bool colourNamesShown = false;

  // What the picture shows now; null before the first Show.
  TextureRef picture;
  SpriteRef sprite;

  // Sets the rig to the order, draws it (flat at once, then by the GPU where there is one)
  // and returns the sprite to show. An order naming a frame or decoration the rig lacks is
  // drawn without it, with one log line.
  SpriteRef Show(const VariationItem& order);
  // Shows or hides the names and marks, drawing the order on show again.
  void ShowColourNames(bool on);

  // Which resin colour covers a point of the resin (its outline's box as 0..1 on both axes):
  // n colours share the resin as n equal sectors around its middle, the first at the top.
  static int ColorAreaAt(Vector2 uv, int colourCount);

 private:
  void Awake() override;
  void SetUpRig(const VariationItem& order);
  void DrawFlat(const VariationItem& order);
  void FillLegend(const VariationItem& order);
  // The resin's colour at a point of it (uv over its outline's box): the wanted colour of
  // that area, with its pattern mark in a shade of it while the names are shown.
  Color32 ResinAt(Vector2 uv, const VariationItem& order) const;
  std::optional<VariationItem> shownOrder;
  // The rig goes away after the frame's render has drawn it.
  Routine PutRigAway();

  TextureRef resinTexture;
  // The flat drawing's placement: the frame's units to picture pixels, from the camera.
  Vector2 ToPixels(const Vector3& world) const;
  std::vector<Vector3> decorationSpots;  // world, this Show's
};

}  // namespace lb
