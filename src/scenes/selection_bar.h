#pragma once
// The scrolling selection bars of the in-level HUD (frames, decorations, glitters): a
// horizontal bar above the next button with one NeaclesSelectButton per item, named
// "<prefix>0", "<prefix>1", ... by item id, some of them locked until a day is completed.
// A button with a picture shows the item itself ("Picture"), its caption otherwise
// ("Label"). The bar clips what scrolls past its edges, peeks to show it scrolls, and stops peeking
// at the first touch.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/texture.h"
#include "steps/frame_step.h"

namespace lb {

class Engine;
class GameObject;
struct GameContent;

// How an item's button is locked. A days entry stays locked through that day and unlocks
// the day after, when the win panel has presented it as a prize.
struct BarButtonLock {
  ItemLockState state;
  int day;         // for days: the day that must be completed first
  bool skipLabel;  // a none entry that never shows the "new" marker
};

struct SelectionBarSpec {
  std::string name;          // the bar's object, e.g. "FrameBar"
  std::string buttonPrefix;  // e.g. "FrameButton"
  std::string categoryId;    // the prefix of the buttons' "new" marker keys
  std::vector<std::string> labels;  // one per item, in id order: the button's caption
  std::span<const BarButtonLock> locks;  // by id; items past its end are free
  Vector2 anchor{0.5f, 0.2f};
  // By id: the item's picture, which the button shows instead of its caption (items past
  // its end, or with none, keep the caption).
  std::vector<SpriteRef> pictures;
};

// Builds the bar under `parent` (the in-level HUD group) with the buttons in id order and
// returns its holder, contents sized to the buttons. Call after the HUD's panels are built,
// so the lock and "new" badges the buttons clone exist.
ScrollViewHolder* BuildSelectionBar(Engine& engine, const GameContent& content, GameObject& parent,
                                    const SelectionBarSpec& spec);

}  // namespace lb
