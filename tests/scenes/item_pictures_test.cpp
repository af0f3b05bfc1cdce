// The pictures on the item buttons: every frame, decoration and glitter button and every
// shop item shows a picture of its own item, made from the item's meshes and materials (flat
// without a GPU, at the window's picture size), each different from its neighbours and from
// the other shop tabs' items; made once per run and kept across the scene's reloads; and a
// lock leaves a locked item's picture in view.

#include "scenes/item_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "screens/shop.h"
#include "steps/frame_step.h"

namespace lb {
namespace {

using testing::GameFixture;

// What a picture holds: how much of it the item covers and how many shades it has.
struct PictureFacts {
  double covered = 0;  // share of pixels at least half opaque
  size_t shades = 0;
};
PictureFacts FactsOf(const Texture& picture) {
  PictureFacts facts;
  std::vector<std::uint32_t> seen;
  size_t covered = 0;
  for (const Color32& p : picture.pixels) {
    if (p.a < 128) continue;
    ++covered;
    seen.push_back(p.r << 16 | p.g << 8 | p.b);
  }
  std::sort(seen.begin(), seen.end());
  facts.shades = static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
  facts.covered = picture.pixels.empty() ? 0 : static_cast<double>(covered) / static_cast<double>(picture.pixels.size());
  return facts;
}
// Mean difference per channel (alpha included) of two pictures of one size, 0 to 255.
double Difference(const Texture& a, const Texture& b) {
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    sum += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
           std::abs(a.pixels[i].b - b.pixels[i].b) + std::abs(a.pixels[i].a - b.pixels[i].a);
  return sum / (4.0 * static_cast<double>(a.pixels.size()));
}
// The share of the covered pixels whose hue is the colour's (lighting scales a colour, so
// its hue stays).
float HueOf(float r, float g, float b, float* saturation) {
  const float high = std::max({r, g, b}), low = std::min({r, g, b});
  *saturation = high > 0 ? (high - low) / high : 0;
  if (high == low) return 0;
  const float d = high - low;
  const float h = high == r ? std::fmod((g - b) / d + 6, 6.0f) : high == g ? (b - r) / d + 2 : (r - g) / d + 4;
  return h * 60;
}
double ShareOfHue(const Texture& picture, const Color& colour) {
  float wantedSaturation = 0;
  const float wanted = HueOf(colour.r, colour.g, colour.b, &wantedSaturation);
  size_t covered = 0, matching = 0;
  for (const Color32& p : picture.pixels) {
    if (p.a < 128) continue;
    ++covered;
    float saturation = 0;
    const float hue = HueOf(p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, &saturation);
    const float apart = std::min(std::fabs(hue - wanted), 360 - std::fabs(hue - wanted));
    if (saturation > wantedSaturation * 0.5f && apart < 12) ++matching;
  }
  return covered ? static_cast<double>(matching) / static_cast<double>(covered) : 0;
}

class ItemPicturesTest : public GameFixture {
 protected:
  // The picture a button shows: a bar button's "Picture", a shop item's own image.
  const Image* PictureImage(const std::string& button) {
    GameObject* object = engine().FindIncludingInactive(button);
    if (!object) return nullptr;
    if (const auto* item = object->GetComponent<ShopItemUI>()) return item->stateImage.get();
    Transform* picture = object->transform().Find("Picture");
    return picture ? picture->gameObject().GetComponent<Image>() : nullptr;
  }
  const Texture* PictureOf(const std::string& button) {
    const Image* image = PictureImage(button);
    return image && image->sprite && image->sprite->texture ? image->sprite->texture.get() : nullptr;
  }
};

struct ButtonGroup {
  const char* name;
  const char* prefix;  // the buttons' names, by item id
  int count;
  std::vector<Color> colours;  // what each item is made of, by id; an unsaturated one is not checked
};
void PrintTo(const ButtonGroup& group, std::ostream* out) { *out << group.name; }

std::vector<Color> Repeat(Color colour, int times) { return std::vector<Color>(static_cast<size_t>(times), colour); }
std::vector<Color> DecorationColours() {
  std::vector<Color> colours;
  for (const layout::DecorationLook& look : layout::kDecorationLooks) colours.push_back(look.color);
  return colours;
}
std::vector<Color> SkinColours() { return {layout::kToolSkins.begin(), layout::kToolSkins.end()}; }

class ButtonGroupTest : public ItemPicturesTest, public ::testing::WithParamInterface<ButtonGroup> {};

INSTANTIATE_TEST_SUITE_P(
    Bars, ButtonGroupTest,
    ::testing::Values(
        ButtonGroup{"frames", "FrameButton", 6, Repeat(layout::kFrameMetal, 6)},
        ButtonGroup{"decorations", "DecorationButton", 8, DecorationColours()},
        ButtonGroup{"glitters", "GlitterButton", 5,
                    {layout::Rgb(0xDD, 0xE3, 0xEE), layout::Rgb(0xF2, 0xC2, 0x3A), layout::Rgb(0xFF, 0x5C, 0xA0),
                     layout::Rgb(0x3F, 0xA9, 0xFF), layout::Rgb(0xA9, 0x7C, 0xFF)}},
        ButtonGroup{"uv_lamps", "ShopItem0_", 4, SkinColours()},
        ButtonGroup{"resin_tools", "ShopItem1_", 4, SkinColours()},
        ButtonGroup{"tongs", "ShopItem2_", 4, SkinColours()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ButtonGroupTest, EachButtonShowsAPictureOfItsOwnItem) {
  Launch();
  const ButtonGroup& group = GetParam();
  const int size = ItemPicturesOf(engine()).pictureSize;
  std::vector<const Texture*> pictures;
  for (int id = 0; id < group.count; ++id) {
    const std::string button = group.prefix + std::to_string(id);
    const Texture* picture = PictureOf(button);
    ASSERT_NE(picture, nullptr) << button << " shows no picture";
    EXPECT_EQ(picture->width, size) << button << ": the window's picture size";
    EXPECT_EQ(picture->height, size) << button;
    const PictureFacts facts = FactsOf(*picture);
    EXPECT_GT(facts.covered, 0.04) << button << " is blank";
    EXPECT_LT(facts.covered, 0.95) << button << " is a filled square, not an item";
    EXPECT_GT(facts.shades, 4u) << button << " is one flat colour, not a lit item";
    const Color& colour = group.colours.at(static_cast<size_t>(id));
    const float high = std::max({colour.r, colour.g, colour.b}), low = std::min({colour.r, colour.g, colour.b});
    if (high > 0 && (high - low) / high > 0.3f)
      EXPECT_GT(ShareOfHue(*picture, colour), 0.2) << button << " does not show its item's colour";
    for (size_t other = 0; other < pictures.size(); ++other)
      EXPECT_GT(Difference(*picture, *pictures[other]), 2.0) << button << " shows the same as " << group.prefix << other;
    pictures.push_back(picture);
  }
}

TEST_F(ItemPicturesTest, EveryShopTabShowsItsOwnTool) {
  Launch();
  for (int index = 0; index < 4; ++index) {
    const std::string uv = "ShopItem0_" + std::to_string(index), resin = "ShopItem1_" + std::to_string(index),
                      tongs = "ShopItem2_" + std::to_string(index);
    const Texture *a = PictureOf(uv), *b = PictureOf(resin), *c = PictureOf(tongs);
    ASSERT_TRUE(a && b && c) << "look " << index;
    EXPECT_GT(Difference(*a, *b), 4.0) << uv << " and " << resin;
    EXPECT_GT(Difference(*b, *c), 4.0) << resin << " and " << tongs;
    EXPECT_GT(Difference(*a, *c), 4.0) << uv << " and " << tongs;
  }
}

// Nothing draws a headless run's sheets: the rig and its cells, set up and taken down in
// the start screen's first frames, made the two slowest frames of a whole level's logic.
TEST_F(ItemPicturesTest, WithoutARendererNoRigIsSetUpAndNoCellOutlivesTheScenesFirstFrame) {
  Launch();
  EXPECT_EQ(engine().FindIncludingInactive("ItemPictureRig"), nullptr);
  EXPECT_FALSE(ItemPicturesOf(engine()).pending()) << "no cell waits for a pass";
  const Image* frame = PictureImage("FrameButton3");
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->sprite && frame->sprite->texture);
  const auto& pixels = frame->sprite->texture->pixels;
  EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](const Color32& p) { return p.a > 0; }))
      << "the flat picture is drawn";
}

TEST_F(ItemPicturesTest, PicturesAreMadeOncePerRunAndTheRigIsTakenDown) {
  Launch();
  Step(5);
  const ItemPictures& pictures = ItemPicturesOf(engine());
  EXPECT_FALSE(pictures.pending());
  EXPECT_EQ(engine().FindIncludingInactive("ItemPictureRig"), nullptr) << "the rig stays after its pass";
  EXPECT_EQ(pictures.passes(), 0) << "a run without a GPU draws no sheet";
  const Image* before = PictureImage("FrameButton3");
  ASSERT_NE(before, nullptr);
  const SpriteRef frame = before->sprite;
  const SpriteRef tongs = PictureImage("ShopItem2_1")->sprite;
  const std::vector<Color32> drawn = frame->texture->pixels;

  engine().LoadScene(kGameScene);
  EXPECT_EQ(engine().FindIncludingInactive("ItemPictureRig"), nullptr) << "a reload makes nothing again";
  Step(5);
  const Image* after = PictureImage("FrameButton3");
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "the scene was rebuilt";
  EXPECT_EQ(after->sprite, frame) << "the run's picture, not a new one";
  EXPECT_EQ(PictureImage("ShopItem2_1")->sprite, tongs);
  EXPECT_EQ(after->sprite->texture->pixels, drawn);
  int holders = 0;
  for (GameObject* root : engine().RootObjects()) holders += root->name() == "ItemPictures";
  EXPECT_EQ(holders, 1);
}

// The lock sits in the button's corner and along its foot: the middle of a locked item's
// picture stays uncovered and the lock takes a small part of it.
TEST_F(ItemPicturesTest, ALockLeavesTheLockedItemsPictureInView) {
  Launch();  // day 1: the star frame opens on day 2
  Tap("StartButton");
  StepSeconds(2);  // the frame bar is up and its buttons know their locks
  GameObject* button = engine().FindIncludingInactive("FrameButton2");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->GetComponent<NeaclesSelectButton>()->isLocked);
  Transform* pictureObject = button->transform().Find("Picture");
  ASSERT_NE(pictureObject, nullptr);
  EXPECT_TRUE(pictureObject->gameObject().activeSelf());
  const Rect picture = pictureObject->gameObject().GetComponent<RectTransform>()->ScreenRect();
  const Vector2 middle = picture.min + picture.size * 0.5f;
  double covered = 0;
  int badges = 0;
  for (const Image* image : button->GetComponentsInChildren<Image>()) {
    if (&image->gameObject() == button || &image->gameObject() == &pictureObject->gameObject()) continue;
    const Rect r = image->gameObject().GetComponent<RectTransform>()->ScreenRect();
    ++badges;
    EXPECT_FALSE(middle.x > r.min.x && middle.x < r.max().x && middle.y > r.min.y && middle.y < r.max().y)
        << image->gameObject().Path() << " covers the picture's middle";
    const Vector2 low = glm::max(r.min, picture.min), high = glm::min(r.max(), picture.max());
    if (high.x > low.x && high.y > low.y) covered += (high.x - low.x) * (high.y - low.y);
  }
  for (const Text* text : button->GetComponentsInChildren<Text>()) {
    const Rect r = text->gameObject().GetComponent<RectTransform>()->ScreenRect();
    EXPECT_FALSE(middle.x > r.min.x && middle.x < r.max().x && middle.y > r.min.y && middle.y < r.max().y)
        << text->gameObject().Path() << " covers the picture's middle";
  }
  EXPECT_GE(badges, 1) << "the lock shows";
  EXPECT_LT(covered, 0.2 * picture.size.x * picture.size.y) << "the padlock takes much of the picture";
}

}  // namespace
}  // namespace lb
