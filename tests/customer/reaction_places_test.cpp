// Reactions pop up at random, but never on what the player reads or presses: the texts, the
// buttons and the win panel's stars, at every phone shape.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "customer/reactions.h"
#include "effects/ui_animations.h"
#include "platform/ui.h"
#include "platform/ui_layout.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"

namespace lb {
namespace {

struct Shape {
  const char* name;
  int width, height;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class ReactionPlacesTest : public testing::GameFixture, public ::testing::WithParamInterface<Shape> {
 protected:
  void LaunchShaped() {
    SeedStore({{"levelSaveId", 2}});  // hints on: the step's instruction shows too
    LaunchOnScreen(GetParam().width, GetParam().height);
  }

  // Shows faces many times over and reports each one that lands on a text or a button.
  void ExpectFacesClearOfTextsAndButtons(const std::string& screen) {
    EmojiParticles_Manager& emojis = *EmojiParticles_Manager::instance;
    const std::vector<LayoutElement> elements = VisibleLayoutElements(engine(), nullptr);
    int checked = 0;
    for (int i = 0; i < 300; ++i) {
      emojis.PlayRandomGoodAnimatedEmoji();
      for (const Ref<CanvasGroubAlphaAnim>& face : emojis.goodEmojisAnimated) {
        if (!face || !face->gameObject().activeInHierarchy()) continue;
        const Rect at = face->gameObject().GetComponent<RectTransform>()->CanvasRect();
        ++checked;
        for (const LayoutElement& e : elements) {
          const Vector2 low = glm::max(at.min, e.rect.min), high = glm::min(at.max(), e.rect.max());
          if (high.x > low.x && high.y > low.y && !face->transform().IsChildOf(e.object->transform())) {
            ADD_FAILURE() << screen << ": " << face->gameObject().name() << " " << Describe(at) << " lies on " << e.path
                          << " " << Describe(e.rect);
            return;
          }
        }
      }
    }
    EXPECT_GT(checked, 0) << screen << ": no face showed";
  }
};

TEST_P(ReactionPlacesTest, FacesKeepClearOfTextsButtonsAndTheStars) {
  LaunchShaped();
  Tap("StartButton");
  StepSeconds(2.5);
  ExpectFacesClearOfTextsAndButtons("frame step");
  Tap("FrameButton1");
  StepSeconds(0.5);
  PressNext();
  StepSeconds(1);
  ExpectFacesClearOfTextsAndButtons("resin step");

  // The win panel takes the screen: no face is left over its stars.
  UIManager::instance->LevelCompleted(90);
  EmojiParticles_Manager::instance->PlayRandomGoodAnimatedEmoji();
  StepSeconds(1.7);
  ASSERT_TRUE(UIManager::instance->winPanel->gameObject().activeInHierarchy());
  for (const Ref<CanvasGroubAlphaAnim>& face : EmojiParticles_Manager::instance->goodEmojisAnimated)
    EXPECT_FALSE(face->gameObject().activeInHierarchy()) << face->gameObject().name() << " over the win panel";
}

INSTANTIATE_TEST_SUITE_P(Phones, ReactionPlacesTest,
                         ::testing::Values(Shape{"9x16", 1080, 1920}, Shape{"9x19_5", 1080, 2340},
                                           Shape{"9x21", 1080, 2520}),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
