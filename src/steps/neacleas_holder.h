#pragma once
// The pendant component every frame template carries, and the photo frame some of them
// hold. The grow-in, the rise and the photo frame's states arrive with the frame step;
// for now the operations keep the state the sequencer relies on.

#include "platform/component.h"
#include "platform/ref.h"
#include "platform/texture.h"

namespace lb {

class GameObject;
class MeshRenderer;

class PhotoFrame : public Component {
 public:
  // Puts the picked photo into the frame.
  void SetFramePhoto(const TextureRef& imageTex);
  TextureRef photo;
};

class NeacleasHolder : public Component {
 public:
  bool hasPhotoFrame = false;
  Ref<PhotoFrame> photoFrame;
  Ref<MeshRenderer> drawArea;  // the paintable resin surface

  void ActivateFrame();
  void DisableFrame();
  void SetFrameState(bool isOpen);
  bool frameOpen = false;
};

}  // namespace lb
