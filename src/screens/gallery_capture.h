#pragma once
// The finale's picture for the gallery. When a level ends, PieceCapture draws the finished
// pendant once into its picture texture: by the game's renderer, through a camera of its
// own that looks straight down on the pendant and sees nothing else (the pendant is on the
// camera's layer for that one frame), or flat on the CPU where nothing draws it (headless
// runs and the tests, or a renderer that did not answer by the frame's end). At the frame's end the picture
// goes to the gallery's writer, which encodes and writes it on its worker; once the file is
// in place, the level's held commit goes out with the piece's entry. A picture that cannot
// be written leaves the level's commit without it, with one error line.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "screens/gallery.h"

namespace lb {

class Camera;
class GameObject;
class OrderPicture;

class PieceCapture : public Component {
 public:
  Ref<Camera> pictureCamera;  // its targetTexture is the picture
  int layer = 0;              // the camera's only layer, the pendant's while it is drawn
  // The frames' outlines, the decorations' marks and the colours of the flat drawing.
  Ref<OrderPicture> looks;
  float viewMargin = 1.2f;   // the view spans the pendant times this
  float cameraHeight = 1;    // above the pendant's face
  // How long the level's commit waits for a slow disk before it goes out without the piece
  // (well before the win panel opens and pays).
  float writeWaitSeconds = 1;
  // The picture's own light, on the camera's layer: on for the one frame it draws (a camera
  // that draws one layer sees only that layer's lights).
  Ref<GameObject> pictureLight;

  // Takes the piece's picture on this frame and keeps the piece once it is written; the id
  // and the date are the gallery's. True when the level's commit must wait for the picture
  // (the renderer draws it at this frame's end); false when there is nothing to wait for:
  // no gallery, or a run that waits for its workers and draws no picture but the flat one,
  // whose piece is written at once and joins the level's commit as it goes out.
  bool Keep(GalleryPiece piece, GameObject* pendant);

  // The flat drawing of a piece (rows bottom-up, the pendant's top at the top).
  void DrawFlat(const GalleryPiece& piece, Texture& picture) const;

 private:
  Routine TakeAndStore(GalleryPiece piece, Ref<GameObject> pendant);
  // The writer's answer in one line; true when the picture is in place.
  bool Report(const GalleryPiece& piece, const std::optional<PictureWriter::Result>& written);
  void AimAt(const GameObject& pendant);
};

}  // namespace lb
