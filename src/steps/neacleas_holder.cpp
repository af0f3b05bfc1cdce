#include "steps/neacleas_holder.h"

#include "platform/game_object.h"

namespace lb {

void PhotoFrame::SetFramePhoto(const TextureRef& imageTex) { photo = imageTex; }

void NeacleasHolder::ActivateFrame() {
  if (photoFrame) photoFrame->gameObject().SetActive(true);
}

void NeacleasHolder::DisableFrame() {
  if (photoFrame) photoFrame->gameObject().SetActive(false);
}

void NeacleasHolder::SetFrameState(bool isOpen) { frameOpen = isOpen; }

}  // namespace lb
