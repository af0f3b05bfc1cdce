#include "scenes/selection_bar.h"

#include "effects/ui_animations.h"
#include "platform/engine.h"
#include "platform/scroll_view.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"

namespace lb {

namespace {

using namespace scene;

// The bar is narrower than six buttons, so a longer list scrolls.
const Vector2 kBarSize{820, 200};
constexpr float kBarRim = 0.07f;  // the share of each side the bar picture's rim takes
constexpr float kContentHeight = 180;
const Vector2 kButtonSize{140, 140};
constexpr float kFirstButtonX = 78;  // half the padding and half a cell from the viewport's left
constexpr float kButtonSpacing = 155;
constexpr float kLabelFontSize = 34;
// The item's picture fills the button inside its rim; the lock and "new" badges sit in its
// corners, over the picture's own clear corners.
const Vector2 kPictureSize{128, 128};
// The authored look of a button (kept while it is locked), the unlocked and the selected.
constexpr std::string_view kLockedSprite = layout::kStepIdleSprite;
constexpr std::string_view kUnlockedSprite = layout::kPanelSprite;
constexpr std::string_view kSelectedSprite = layout::kButtonSprite;

}  // namespace

ScrollViewHolder* BuildSelectionBar(Engine& engine, const GameContent& content, GameObject& parent,
                                    const SelectionBarSpec& spec) {
  RectTransform* bar = UiChild(engine, spec.name.c_str(), &parent, spec.anchor, {0, 0}, kBarSize);
  GameObject& barObject = bar->gameObject();
  AddImage(barObject, content, layout::kPanelSprite);  // presses between the buttons still scroll
  barObject.AddComponent<LayoutPanel>();
  // The buttons scroll inside the bar's rim: scrolled past its inner edges they neither
  // show nor take taps, so none lies on the rim.
  const std::string viewportName = spec.name + "Viewport";
  RectTransform* viewport = UiChild(engine, viewportName.c_str(), &barObject, {0.5f, 0.5f}, {0, 0},
                                    -2.0f * kBarSize * kBarRim);
  viewport->anchorMin = Vector2(0.0f);
  viewport->anchorMax = Vector2(1.0f);
  viewport->gameObject().AddComponent<RectMask>();
  barObject.AddComponent<CanvasGroup>();
  barObject.AddComponent<CanvasGroubAlphaAnim>();

  const std::string contentName = spec.name + "Content";
  RectTransform* contentRect =
      UiChild(engine, contentName.c_str(), &viewport->gameObject(), {0, 0.5f}, {0, 0}, {0, kContentHeight});
  contentRect->pivot = {0, 0.5f};

  auto* holder = barObject.AddComponent<ScrollViewHolder>();
  holder->contentHolder = contentRect;
  holder->SelectSprite = content.FindSprite(kSelectedSprite);
  holder->unlockedSprite = content.FindSprite(kUnlockedSprite);
  holder->categoryID = spec.categoryId;

  auto* scroll = barObject.AddComponent<ScrollView>();
  scroll->content = contentRect;
  scroll->viewport = viewport;
  Ref<ScrollViewHolder> touched(*holder);
  scroll->AddTouchListener([touched] {
    if (touched) touched->StopAnim();
  });

  for (size_t id = 0; id < spec.labels.size(); ++id) {
    const std::string name = spec.buttonPrefix + std::to_string(id);
    const float x = kFirstButtonX + static_cast<float>(id) * kButtonSpacing;
    RectTransform* rect = UiChild(engine, name.c_str(), &contentRect->gameObject(), {0, 0.5f}, {x, 0}, kButtonSize);
    GameObject& buttonObject = rect->gameObject();
    AddImage(buttonObject, content, kLockedSprite);
    buttonObject.AddComponent<Button>();
    const SpriteRef picture = id < spec.pictures.size() ? spec.pictures[id] : nullptr;
    if (picture) {
      auto* image = UiChild(engine, "Picture", &buttonObject, {0.5f, 0.5f}, {0, 0}, kPictureSize)
                        ->gameObject()
                        .AddComponent<Image>();
      image->sprite = picture;
      image->preserveAspect = true;
      image->raycastTarget = false;  // a press on the picture is a press on its button
    } else {
      AddText(UiChild(engine, "Label", &buttonObject, {0.5f, 0.5f}, {0, 0}, kButtonSize)->gameObject(),
              spec.labels[id], kLabelFontSize);
    }
    auto* select = buttonObject.AddComponent<NeaclesSelectButton>();
    select->id = static_cast<int>(id);
    select->holder = holder;
    if (id < spec.locks.size()) {
      select->itemLockState = spec.locks[id].state;
      select->requirmentCount = spec.locks[id].day;
      select->skipLabel = spec.locks[id].skipLabel;
    }
  }
  holder->ResizecontentHolder();
  return holder;
}

}  // namespace lb
