#include "scenes/anti_alias_row.h"

#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"
#include "screens/settings.h"

namespace lb {

namespace {

constexpr float kRowHeight = 180;  // canvas units the panel grows by
// The row's middle above the panel's bottom edge: clear of the card's rim below and of what
// the panel held before above.
constexpr float kRowCentre = 140;
const Vector2 kLabelSize{440, 90};
const Vector2 kSwitchSize{220, 110};

// Grows the panel downwards by height: its top edge stays, everything already in it keeps
// its place under the top (moved down only as far as the card's rim, a share of the panel's
// height, grows), and the new room is at the bottom.
void GrowDownwards(RectTransform& panel, float height) {
  const LayoutPanel* card = panel.gameObject().GetComponent<LayoutPanel>();
  const float rimGrowth = card ? card->rim * height : 0;
  const Transform& transform = panel.gameObject().transform();
  for (int i = 0; i < transform.childCount(); ++i) {
    auto* child = transform.GetChild(i)->gameObject().GetComponent<RectTransform>();
    // A child anchored at a height share of the panel would slide as the panel grows.
    if (child && child->anchorMin.y == child->anchorMax.y)
      child->anchoredPosition.y += (1 - child->anchorMin.y) * height - rimGrowth;
  }
  panel.sizeDelta.y += height;
  panel.anchoredPosition.y -= height * (1 - panel.pivot.y);
}

}  // namespace

void BuildAntiAliasRow(Engine& engine, const GameContent& content, RectTransform& panel, SettingsHolder& holder) {
  using namespace scene;
  GrowDownwards(panel, kRowHeight);
  const float rowY = kRowCentre;
  RectTransform* label = UiChild(engine, "AntiAliasLabel", &panel.gameObject(), {0.35f, 0}, {0, rowY}, kLabelSize);
  AddText(label->gameObject(), "Smooth edges", layout::kSmallButtonFontSize);
  RectTransform* button = UiChild(engine, "AntiAliasSwitch", &panel.gameObject(), {0.74f, 0}, {0, rowY}, kSwitchSize);
  AddImage(button->gameObject(), content, layout::kButtonSprite);
  RectTransform* state = UiChild(engine, "Label", &button->gameObject(), {0.5f, 0.5f}, {0, 6}, kSwitchSize * 0.9f);
  holder.antiAliasStateText =
      AddText(state->gameObject(), holder.antiAliasOnText, layout::kSmallButtonFontSize, {1, 1, 1, 1});
  Ref<SettingsHolder> ref(holder);
  button->gameObject().AddComponent<Button>()->AddListener([ref] {
    if (SettingsHolder* settings = ref.get()) settings->OnAntiAliasButtonPressed();
  });
}

}  // namespace lb
