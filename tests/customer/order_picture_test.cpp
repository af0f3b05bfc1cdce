// The HUD's reference picture is made from the order the rating compares with: without a
// GPU its flat drawing holds the order's frame in the frame metal, exactly the wanted resin
// colours and no other, glitter only when it is wanted, and a mark per wanted decoration.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/game_fixture.h"
#include "core/game_manager.h"
#include "core/store_keys.h"
#include "customer/order_picture.h"
#include "customer/reference_image.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "scenes/layout.h"
#include "scenes/order_picture_scene.h"

namespace lb {
namespace {

struct PictureCase {
  const char* name;
  int level;
};

class OrderPictureTest : public testing::GameFixture, public ::testing::WithParamInterface<PictureCase> {
 protected:
  const Texture& HudPicture() {
    const Image* image = UIManager::instance->refrenceImage->refImage.get();
    EXPECT_TRUE(image && image->sprite && image->sprite->texture);
    return *image->sprite->texture;
  }
  static std::map<std::uint32_t, size_t> Histogram(const Texture& picture) {
    std::map<std::uint32_t, size_t> counts;
    for (const Color32& p : picture.pixels) ++counts[static_cast<std::uint32_t>(p.r) << 16 | p.g << 8 | p.b];
    return counts;
  }
  static std::uint32_t Key(const Color& c) {
    const Color32 b = ToColor32(c);
    return static_cast<std::uint32_t>(b.r) << 16 | b.g << 8 | b.b;
  }
};

TEST_P(OrderPictureTest, TheHudShowsTheOrderItself) {
  SeedStore({{std::string(store_keys::kLevel), GetParam().level}});
  Launch(static_cast<std::uint32_t>(GetParam().level));
  const VariationItem& order = GameManager::instance->GetVariationData();
  const Texture& picture = HudPicture();
  ASSERT_GT(picture.width, 0);
  const std::map<std::uint32_t, size_t> counts = Histogram(picture);
  const size_t total = picture.pixels.size();
  const auto share = [&](std::uint32_t key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0.0 : static_cast<double>(it->second) / static_cast<double>(total);
  };

  EXPECT_GT(share(Key(layout::kFrameMetal)), 0.03) << "the frame's metal";
  for (const Color32& wanted : order.rihgtColors)
    EXPECT_GT(share(static_cast<std::uint32_t>(wanted.r) << 16 | wanted.g << 8 | wanted.b),
              0.1 / static_cast<double>(order.rihgtColors.size()))
        << "wanted colour " << int(wanted.r) << "," << int(wanted.g) << "," << int(wanted.b);
  for (const layout::NamedColor& palette : layout::kResinPalette) {
    bool wanted = false;
    for (const Color32& c : order.rihgtColors) wanted = wanted || ToColor32(palette.color) == c;
    if (!wanted) EXPECT_EQ(share(Key(palette.color)), 0) << palette.name << " is not wanted";
  }
  if (order.rihgtColors.empty()) EXPECT_GT(share(Key(layout::kResinPour)), 0.1) << "clear resin";
  const OrderPicture* made = GameManager::instance->orderPicture.get();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(share(Key(made->glitterColor)) > 0, order.containsGlitter) << "glitter";
  for (const std::int32_t id : order.rightShapesID)
    EXPECT_GT(share(Key(layout::kDecorationLooks[static_cast<size_t>(id)].color)), 0.002)
        << layout::kDecorationLooks[static_cast<size_t>(id)].kind;

  // The report says what is wanted and what the picture holds.
  const nlohmann::json report = session->Report();
  const nlohmann::json& wanted = report["level"]["wanted"];
  EXPECT_EQ(wanted["frameId"], order.shapeId);
  EXPECT_EQ(wanted["decorations"], nlohmann::json(order.rightShapesID));
  EXPECT_EQ(wanted["glitter"], order.containsGlitter);
  ASSERT_EQ(wanted["colors"].size(), order.rihgtColors.size());
  for (size_t i = 0; i < order.rihgtColors.size(); ++i) {
    const Color32& c = order.rihgtColors[i];
    EXPECT_EQ(wanted["colors"][i], nlohmann::json({c.r, c.g, c.b, c.a}));
    bool listed = false;
    for (const nlohmann::json& held : report["hud"]["referencePicture"]["colors"])
      listed = listed || held["color"] == nlohmann::json({c.r, c.g, c.b});
    EXPECT_TRUE(listed) << report["hud"]["referencePicture"];
  }

  // The rig is put away once drawn, and no screen camera ever draws it.
  Step();
  EXPECT_FALSE(made->rig->activeSelf());
  for (const Camera* camera : engine().Find("CameraRig")->GetComponentsInChildren<Camera>(true))
    EXPECT_FALSE(camera->Draws(kOrderPictureLayer)) << camera->gameObject().name();
  EXPECT_TRUE(made->pictureCamera->Draws(kOrderPictureLayer));
}

// Day 1's two orders, which an authored picture of the day could only half match, and
// orders with two colours, no colour or no glitter.
INSTANTIATE_TEST_SUITE_P(Orders, OrderPictureTest,
                         ::testing::Values(PictureCase{"heart_pink_glitter", 1}, PictureCase{"circle_mint_lemon", 2},
                                           PictureCase{"square_nothing_wanted", 4},
                                           PictureCase{"drop_lilac_sky", 6}, PictureCase{"circle_sky_white", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two frames' flat drawings differ in their shape, not only in their colours.
TEST_F(OrderPictureTest, FramesOfDifferentShapesCoverDifferentParts) {
  Launch(1);
  OrderPicture& picture = *GameManager::instance->orderPicture;
  VariationItem order;
  std::vector<std::vector<bool>> covered;
  for (int frame : {0, 1, 2}) {
    order.shapeId = frame;
    picture.Show(order);
    std::vector<bool> mask;
    for (const Color32& p : picture.picture->pixels) mask.push_back(!(p == ToColor32(layout::kCard)));
    covered.push_back(mask);
    Step();
  }
  for (size_t a = 0; a < covered.size(); ++a)
    for (size_t b = a + 1; b < covered.size(); ++b) {
      size_t differing = 0;
      for (size_t i = 0; i < covered[a].size(); ++i) differing += covered[a][i] != covered[b][i];
      EXPECT_GT(static_cast<double>(differing) / static_cast<double>(covered[a].size()), 0.03) << a << " vs " << b;
    }
}

}  // namespace
}  // namespace lb
