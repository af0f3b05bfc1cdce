#pragma once
// Pictures of the items the buttons offer (frames, decorations, glitter kinds, tool looks),
// made from the items' own meshes and materials, so a button shows what choosing it puts on
// the bench.
//
// Each item gets a square texture of its own, the same size in every run. Asking for it
// copies the item's looks (the mesh renderers of its templates, nothing that acts) into a
// cell of a rig on a layer only the pictures' camera draws, fits the item to its cell as the
// camera sees it and draws a flat picture of it on the CPU at once: what a run without a GPU
// shows. From the next frame on the camera draws the cells a row at a time, one sheet every
// other frame (the frame between takes the drawn cells down), each cell is copied into its
// item's texture, and once all are drawn the rig is taken down. The pictures
// live on an object that survives scene loads, so a restart or the next level finds them made.

#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class Camera;
class Engine;
class GameObject;

// One template of an item's picture and where it stands in it, in the item's own units
// (the picture scales the whole item to its square).
struct ItemPictureLook {
  PrefabRef look;
  Vector3 position{0.0f};
  Quaternion rotation{1, 0, 0, 0};
  Vector3 scale{1.0f};
};

struct ItemPictureRequest {
  std::string key;  // names the item for the whole run, e.g. "Frame.Heart"
  std::vector<ItemPictureLook> looks;
  Quaternion pose{1, 0, 0, 0};  // turns the whole item to show its best side to the camera
  // Objects of the templates (by name, with their children) that the picture leaves out:
  // what only shows in play, such as a lamp's beam.
  std::vector<std::string> leaveOut;
};

class ItemPictures : public Component {
 public:
  int pictureSize = 128;  // pixels across each square picture
  // The GPU draws each picture this many times larger and averages it down, so its edges
  // are smooth at the picture's size.
  int supersample = 2;
  // At most this many pictures, and of their meshes, per sheet: the GPU draws one sheet in
  // a frame, so no frame takes long or makes many more draw calls than the screen's own.
  int columns = 4;
  int meshesPerPass = 30;
  float margin = 0.06f;    // of the picture's side, left clear around the item
  Vector3 viewEuler{50, 0, 0};  // the camera looks down at the item from in front
  Vector3 lightEuler{40, -35, 0};
  float lightIntensity = 0.75f;
  float flatAmbient = 0.55f;  // the flat pictures' light where the key light does not reach
  int layer = 10;            // the rig's layer: the pictures' camera's only one
  Vector3 rigSpot{40, -40, 0};  // far from the level and from any other rig

  // The item's picture, made on the first ask of the run (flat at once, by the GPU within a
  // few frames); null for a request without looks.
  SpriteRef Picture(const ItemPictureRequest& request);
  // The picture made for key, or null.
  SpriteRef Find(std::string_view key) const;

  // How many sheets the GPU has drawn in this run (none without a GPU), and how many
  // pictures they held.
  int passes() const { return passCount; }
  int picturesDrawnByTheGpu() const { return gpuPictures; }
  // Whether pictures are waiting for the GPU's passes, and how many.
  bool pending() const { return !cells.empty(); }
  size_t waiting() const { return cells.size(); }

 private:
  struct Entry {
    std::string key;
    TextureRef texture;
    SpriteRef sprite;
  };
  struct Cell {
    size_t entry;             // index into entries
    Ref<GameObject> object;   // the cell's copy of the item, in the rig
    int meshes = 0;           // its mesh renderers
  };

  GameObject& Rig();
  void CopyLooks(const ItemPictureRequest& request, GameObject& item);
  void FitToCell(GameObject& cell, GameObject& item) const;
  void DrawFlat(GameObject& cell, Texture& picture) const;
  Vector3 CellSpot(size_t index) const;
  size_t NextSheetSize() const;
  Routine DrawPass();
  void CopyFromSheet(const Texture& sheet, size_t drawn);
  void TakeDownRig();

  std::vector<Entry> entries;
  std::vector<Cell> cells;  // waiting for the next pass
  Ref<GameObject> rig;
  Ref<Camera> camera;
  TextureRef sheet;  // what the camera draws each pass into, while the rig stands
  int screensMaskedAtLoad = -1;  // the scene load whose cameras were kept off the rig's layer
  bool passStarted = false;
  int passCount = 0;
  int gpuPictures = 0;
};

// The run's pictures: the component on the "ItemPictures" object that survives scene loads,
// made on the first call in an engine.
ItemPictures& ItemPicturesOf(Engine& engine);

}  // namespace lb
