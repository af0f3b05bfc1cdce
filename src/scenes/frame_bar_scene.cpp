#include "scenes/frame_bar_scene.h"

#include <string>

#include "effects/ui_animations.h"
#include "platform/engine.h"
#include "platform/scroll_view.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"
#include "screens/ui_manager.h"

namespace lb {

namespace {

using namespace scene;

// The bar sits above the next button; it is narrower than its six buttons, so it scrolls.
const Vector2 kBarAnchor{0.5f, 0.2f};
const Vector2 kBarSize{820, 200};
constexpr float kContentHeight = 180;
const Vector2 kButtonSize{140, 140};
constexpr float kFirstButtonX = 115;  // half the padding and half a cell from the left
constexpr float kButtonSpacing = 155;
constexpr float kLabelFontSize = 34;
// The authored look of a button (kept while it is locked), the unlocked and the selected.
constexpr std::string_view kLockedSprite = layout::kStepIdleSprite;
constexpr std::string_view kUnlockedSprite = layout::kPanelSprite;
constexpr std::string_view kSelectedSprite = layout::kButtonSprite;

}  // namespace

ScrollViewHolder* BuildFrameBar(Engine& engine, const GameContent& content, GameObject& canvas,
                                SelectingFrame_Manager& frameStep, UIManager& ui) {
  GameObject* parent = ui.inGameholder ? ui.inGameholder.get() : &canvas;
  RectTransform* bar = UiChild(engine, "FrameBar", parent, kBarAnchor, {0, 0}, kBarSize);
  GameObject& barObject = bar->gameObject();
  AddImage(barObject, content, layout::kPanelSprite);  // presses between the buttons still scroll
  barObject.AddComponent<RectMask>();  // buttons scrolled past the bar's edges neither show nor take taps
  barObject.AddComponent<CanvasGroup>();
  barObject.AddComponent<CanvasGroubAlphaAnim>();

  RectTransform* contentRect = UiChild(engine, "FrameBarContent", &barObject, {0, 0.5f}, {0, 0}, {0, kContentHeight});
  contentRect->pivot = {0, 0.5f};

  auto* holder = barObject.AddComponent<ScrollViewHolder>();
  holder->contentHolder = contentRect;
  holder->SelectSprite = content.FindSprite(kSelectedSprite);
  holder->unlockedSprite = content.FindSprite(kUnlockedSprite);
  holder->categoryID = kFrameCategoryId;

  auto* scroll = barObject.AddComponent<ScrollView>();
  scroll->content = contentRect;
  Ref<ScrollViewHolder> touched(*holder);
  scroll->AddTouchListener([touched] {
    if (touched) touched->StopAnim();
  });

  for (size_t id = 0; id < content.frameTemplates.size(); ++id) {
    const std::string name = "FrameButton" + std::to_string(id);
    const float x = kFirstButtonX + static_cast<float>(id) * kButtonSpacing;
    RectTransform* rect = UiChild(engine, name.c_str(), &contentRect->gameObject(), {0, 0.5f}, {x, 0}, kButtonSize);
    GameObject& buttonObject = rect->gameObject();
    AddImage(buttonObject, content, kLockedSprite);
    buttonObject.AddComponent<Button>();
    const std::string shape = id < layout::kFrameShapes.size() ? std::string(layout::kFrameShapes[id]) : name;
    AddText(UiChild(engine, "Label", &buttonObject, {0.5f, 0.5f}, {0, 0}, kButtonSize)->gameObject(), shape,
            kLabelFontSize);
    auto* select = buttonObject.AddComponent<NeaclesSelectButton>();
    select->id = static_cast<int>(id);
    select->holder = holder;
    if (id < kFrameButtonLocks.size()) {
      select->itemLockState = kFrameButtonLocks[id].state;
      select->requirmentCount = kFrameButtonLocks[id].day;
      select->skipLabel = kFrameButtonLocks[id].skipLabel;
    }
  }
  holder->ResizecontentHolder();

  frameStep.scrollViewHolder = holder;
  frameStep.neckleasesPrefabs = content.frameTemplates;
  if (!frameStep.instantiteHolder) frameStep.instantiteHolder = frameStep.transform();
  return holder;
}

}  // namespace lb
