/*
 * Builds the bar of frame buttons and hands it, with the frame templates, to the frame selection
 * step. Labels and pictures are collected in template order, so one index stands for the same
 * frame in the bar, the lock table and the step.
 */
#include "scenes/frame_bar_scene.h"

#include <string>

#include "platform/game_object.h"
#include "platform/transform.h"
#include "scenes/content.h"
#include "scenes/item_pictures.h"
#include "scenes/layout.h"
#include "screens/ui_manager.h"

namespace lb {

ScrollViewHolder* BuildFrameBar(Engine& engine, const GameContent& content, GameObject& canvas,
                                SelectingFrame_Manager& frameStep, UIManager& ui) {
  GameObject* parent = ui.inGameholder ? ui.inGameholder.get() : &canvas;
  SelectionBarSpec spec{"FrameBar", "FrameButton", kFrameCategoryId, {}, kFrameButtonLocks};
  ItemPictures& pictures = ItemPicturesOf(engine);
  for (size_t id = 0; id < content.frameTemplates.size(); ++id) {
    // Frames beyond the named shapes fall back to a numbered label: id 7 without a name becomes
    // "FrameButton7".
    spec.labels.push_back(id < layout::kFrameShapes.size() ? std::string(layout::kFrameShapes[id])
                                                          : "FrameButton" + std::to_string(id));
    // The frame as it lies on the bench once chosen: face up.
    ItemPictureRequest request{"Frame." + spec.labels.back(), {{content.frameTemplates[id]}},
                               Euler(layout::kPendantSpotEuler)};
    // One picture is added per label, keeping both lists the same length.
    spec.pictures.push_back(pictures.Picture(request));
  }
  ScrollViewHolder* holder = BuildSelectionBar(engine, content, *parent, spec);
  frameStep.scrollViewHolder = holder;
  frameStep.neckleasesPrefabs = content.frameTemplates;
  if (!frameStep.instantiteHolder) frameStep.instantiteHolder = frameStep.transform();
  return holder;
}

}  // namespace lb
