#include "scenes/anti_alias_row.h"

#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"
#include "screens/settings.h"

namespace lb {

namespace {

constexpr float kRowHeight = 150;       // canvas units the panel grows by
constexpr float kRowBottomMargin = 40;  // below the row, inside the panel's edge
const Vector2 kLabelSize{440, 110};
const Vector2 kSwitchSize{220, 110};

// Grows the panel downwards by height: its top edge and everything already in it keep their
// place, and the new room is at the bottom.
void GrowDownwards(RectTransform& panel, float height) {
  const Transform& transform = panel.gameObject().transform();
  for (int i = 0; i < transform.childCount(); ++i) {
    auto* child = transform.GetChild(i)->gameObject().GetComponent<RectTransform>();
    // A child anchored at a height share of the panel would slide as the panel grows.
    if (child && child->anchorMin.y == child->anchorMax.y) child->anchoredPosition.y += (1 - child->anchorMin.y) * height;
  }
  panel.sizeDelta.y += height;
  panel.anchoredPosition.y -= height * (1 - panel.pivot.y);
}

}  // namespace

void BuildAntiAliasRow(Engine& engine, const GameContent& content, RectTransform& panel, SettingsHolder& holder) {
  using namespace scene;
  GrowDownwards(panel, kRowHeight);
  const float rowY = kRowBottomMargin + kRowHeight * 0.5f;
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
