// Texture painting as the resin steps use it: brush stamps on a paintable surface, their
// shapes, sizes, clipping and blending, the once-per-frame upload, and the resin's flow.

#include "platform/painting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/render.h"

namespace lb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSize = 256;
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color32 kWhite32{255, 255, 255, 255};
constexpr Color32 kRed32{255, 0, 0, 255};

// The centre of pixel (x, y) as a texture coordinate.
Vector2 PixelCentre(int x, int y) { return {(x + 0.5f) / kSize, (y + 0.5f) / kSize}; }

bool Tinted(Color32 c) { return c != kWhite32; }

// A resin object: a mesh renderer and a white 256 x 256 surface on it, in a live engine.
class PaintingTest : public testing::Test {
 protected:
  PaintingTest() : engine(MakeOptions()) {
    GameObject* resin = engine.CreateObject("Resin");
    renderer = resin->AddComponent<MeshRenderer>();
    surface = resin->AddComponent<PaintableSurface>(kSize, kSize, kWhite);
    engine.Step(kFrame);  // settles the upload of the freshly filled texture
  }

  static EngineOptions MakeOptions() {
    EngineOptions options;
    options.echoLog = false;
    return options;
  }

  static Brush MakeBrush(BrushShape shape, Color color = kRed, float scale = 0.05f) {
    Brush brush;
    brush.shape = shape;
    brush.color = color;
    brush.scale = scale;
    return brush;
  }

  Engine engine;
  MeshRenderer* renderer = nullptr;
  PaintableSurface* surface = nullptr;
};

TEST_F(PaintingTest, MaterialShowsTheSurfaceTexture) {
  ASSERT_NE(surface->texture(), nullptr);
  EXPECT_EQ(renderer->material.mainTexture, surface->texture());
  EXPECT_EQ(surface->renderer(), renderer);
  EXPECT_EQ(surface->texture()->width, kSize);
  EXPECT_EQ(surface->CountPixels([](Color32 c) { return c == kWhite32; }), kSize * kSize);

  // A renderer on another object (the pendant's resin mesh under the frame) set by hand.
  GameObject* other = engine.CreateObject("OtherResin");
  auto* otherRenderer = other->AddComponent<MeshRenderer>();
  surface->SetRenderer(otherRenderer);
  EXPECT_EQ(otherRenderer->material.mainTexture, surface->texture());
  EXPECT_EQ(surface->renderer(), otherRenderer);
}

// One stamp of radius 12.8 pixels at the centre: inside, outside and the corner of the
// brush's square, which only the square brush reaches.
struct ShapeCase {
  BrushShape shape;
  bool paintsSquareCorner;  // pixel (10, 10) off the centre: 14 px away, inside the square
};

class BrushShapeTest : public PaintingTest, public testing::WithParamInterface<ShapeCase> {};

TEST_P(BrushShapeTest, StampAtCentreColoursTheCentreAndLeavesTheRest) {
  const ShapeCase& c = GetParam();
  surface->Paint(MakeBrush(c.shape), {0.5f, 0.5f});

  EXPECT_EQ(surface->ReadPixel({0.5f, 0.5f}), kRed32);
  EXPECT_EQ(surface->ReadPixel(PixelCentre(128 + 3, 128 - 3)), kRed32);
  for (Vector2 corner : {Vector2{0, 0}, Vector2{1, 0}, Vector2{0, 1}, Vector2{1, 1}})
    EXPECT_EQ(surface->ReadPixel(corner), kWhite32);
  // 14.5 px along an axis is past the radius for every shape.
  EXPECT_EQ(surface->ReadPixel(PixelCentre(128 + 14, 128)), kWhite32);
  EXPECT_EQ(surface->ReadPixel(PixelCentre(128 - 15, 128)), kWhite32);
  EXPECT_EQ(Tinted(surface->ReadPixel(PixelCentre(128 + 10, 128 + 10))), c.paintsSquareCorner);
  // Nothing outside the brush's square was touched.
  const int tinted = surface->CountPixels(Tinted);
  EXPECT_GT(tinted, 0);
  EXPECT_LE(tinted, 26 * 26);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BrushShapeTest,
                         testing::Values(ShapeCase{BrushShape::roundSoft, false},
                                         ShapeCase{BrushShape::roundHard, false},
                                         ShapeCase{BrushShape::square, true}));

TEST_F(PaintingTest, SoftBrushFadesTowardsTheRimAndHardBrushDoesNot) {
  struct Case {
    BrushShape shape;
    float hardness;
    bool soft;
  };
  const Case cases[] = {
      {BrushShape::roundSoft, 0.0f, true},
      {BrushShape::roundSoft, 0.5f, true},
      {BrushShape::roundSoft, 1.0f, false},  // full hardness is a hard edge
      {BrushShape::roundHard, 0.0f, false},  // hardness belongs to the soft brush only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(c.shape) << " hardness " << c.hardness);
    surface->Clear(kWhite);
    Brush brush = MakeBrush(c.shape);
    brush.hardness = c.hardness;
    surface->Paint(brush, PixelCentre(128, 128));

    // Along the row from the centre outwards the green channel (white minus red paint)
    // never falls, and a soft edge passes through shades between red and white.
    int previousGreen = -1;
    int shades = 0;
    for (int x = 128; x < 128 + 16; ++x) {
      const int green = surface->ReadPixel(PixelCentre(x, 128)).g;
      EXPECT_GE(green, previousGreen) << "x " << x;
      previousGreen = green;
      if (green != 0 && green != 255) ++shades;
    }
    if (c.soft)
      EXPECT_GE(shades, 3);
    else
      EXPECT_EQ(shades, 0);
  }
  // A softer brush keeps less of its radius at full strength.
  auto fullStrength = [&](float hardness) {
    surface->Clear(kWhite);
    Brush brush = MakeBrush(BrushShape::roundSoft);
    brush.hardness = hardness;
    surface->Paint(brush, {0.5f, 0.5f});
    return surface->CountPixels([](Color32 p) { return p == kRed32; });
  };
  EXPECT_LT(fullStrength(0.2f), fullStrength(0.7f));
}

TEST_F(PaintingTest, BrushScaleSetsTheRadius) {
  for (float scale : {0.02f, 0.05f, 0.1f, 0.25f}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    surface->Clear(kWhite);
    surface->Paint(MakeBrush(BrushShape::roundHard, kRed, scale), PixelCentre(128, 128));
    const float radius = scale * kSize;

    // Farthest painted pixel along the row: within a pixel of the radius.
    int reach = 0;
    while (128 + reach + 1 < kSize && surface->ReadPixel(PixelCentre(128 + reach + 1, 128)) == kRed32) ++reach;
    EXPECT_NEAR(reach, radius, 1.0f);
    // The painted area is the disc's, give or take its rim.
    const float area = 3.14159265f * radius * radius;
    EXPECT_NEAR(surface->CountPixels(Tinted), area, 2 * 3.14159265f * radius + 4);
  }
}

TEST_F(PaintingTest, StampsAtAndBeyondTheEdgeAreClipped) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  const float radius = 0.05f * kSize;
  const float disc = 3.14159265f * radius * radius;
  struct Case {
    Vector2 uv;
    float expectedShare;  // of the full disc that lands on the texture
  };
  const Case cases[] = {
      {{0.0f, 0.0f}, 0.25f},  {{1.0f, 1.0f}, 0.25f},  {{0.0f, 0.5f}, 0.5f},
      {{0.5f, 1.0f}, 0.5f},   {{-0.02f, 0.5f}, -1},   {{1.03f, 0.5f}, -1},
      {{5.0f, 5.0f}, 0},      {{-1e9f, 1e9f}, 0},     {{kNaN, 0.5f}, 0},
      {{0.5f, kInf}, 0},      {{-0.05f, 0.5f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "uv " << c.uv.x << ", " << c.uv.y);
    surface->Clear(kWhite);
    surface->Paint(MakeBrush(BrushShape::roundHard), c.uv);
    const int tinted = surface->CountPixels(Tinted);
    if (c.expectedShare < 0) {
      // Partly over the edge: a sliver, less than half the disc.
      EXPECT_GT(tinted, 0);
      EXPECT_LT(tinted, disc / 2);
    } else {
      EXPECT_NEAR(tinted, c.expectedShare * disc, 2 * radius + 4);
    }
  }
}

TEST_F(PaintingTest, HalfTransparentBrushBlendsOverTheBase) {
  struct Case {
    Color base;
    Color brushColor;
    float opacity;
    Color32 expected;
  };
  const Case cases[] = {
      {kWhite, {1, 0, 0, 0.5f}, 1.0f, {255, 128, 128, 255}},
      {kWhite, kRed, 0.5f, {255, 128, 128, 255}},
      {{0, 0, 1, 1}, {1, 0, 0, 0.5f}, 0.5f, {64, 0, 191, 255}},
      {{0, 0, 0, 0}, {1, 0, 0, 0.5f}, 1.0f, {255, 0, 0, 128}},  // over nothing the colour stays pure
      {kWhite, {1, 0, 0, 0}, 1.0f, kWhite32},                    // fully transparent: no change
  };
  for (const Case& c : cases) {
    surface->Clear(c.base);
    Brush brush = MakeBrush(BrushShape::roundHard, c.brushColor);
    brush.opacity = c.opacity;
    surface->Paint(brush, {0.5f, 0.5f});
    const Color32 got = surface->ReadPixel({0.5f, 0.5f});
    EXPECT_LE(std::abs(got.r - c.expected.r), 1) << int(got.r);
    EXPECT_LE(std::abs(got.g - c.expected.g), 1) << int(got.g);
    EXPECT_LE(std::abs(got.b - c.expected.b), 1) << int(got.b);
    EXPECT_LE(std::abs(got.a - c.expected.a), 1) << int(got.a);
  }
  // A second half stamp covers three quarters.
  surface->Clear(kWhite);
  const Brush half = MakeBrush(BrushShape::roundHard, {1, 0, 0, 0.5f});
  surface->Paint(half, {0.5f, 0.5f});
  surface->Paint(half, {0.5f, 0.5f});
  EXPECT_NEAR(surface->ReadPixel({0.5f, 0.5f}).g, 64, 1);
}

TEST_F(PaintingTest, VersionIsBumpedOncePerFrameThatChangedPixels) {
  const std::uint64_t start = surface->texture()->version;
  const Brush brush = MakeBrush(BrushShape::roundSoft);

  surface->Paint(brush, {0.3f, 0.3f});
  surface->Paint(brush, {0.5f, 0.5f});
  surface->PaintAtHit(brush, {0.7f, 0.7f});
  EXPECT_EQ(surface->texture()->version, start) << "bumped per stamp, not per frame";
  engine.Step(kFrame);
  EXPECT_EQ(surface->texture()->version, start + 1);

  engine.Step(kFrame);
  engine.Step(kFrame);
  EXPECT_EQ(surface->texture()->version, start + 1) << "frames without a change upload nothing";

  // Repainting an opaque hard stamp changes no pixel, so it costs no upload either.
  const Brush hard = MakeBrush(BrushShape::roundHard);
  surface->Paint(hard, {0.5f, 0.5f});
  engine.Step(kFrame);
  EXPECT_EQ(surface->texture()->version, start + 2);
  surface->Paint(hard, {0.5f, 0.5f});
  engine.Step(kFrame);
  EXPECT_EQ(surface->texture()->version, start + 2);

  surface->Clear(kWhite);
  engine.Step(kFrame);
  EXPECT_EQ(surface->texture()->version, start + 3);
}

// Sum of red paint (the green channel's loss) and its centre of mass, in pixels.
struct PaintMass {
  double total = 0, x = 0, y = 0;
};

PaintMass MeasurePaint(const Texture& texture) {
  PaintMass mass;
  for (int y = 0; y < texture.height; ++y)
    for (int x = 0; x < texture.width; ++x) {
      const double weight = 255 - texture.At(x, y).g;
      mass.total += weight;
      mass.x += weight * x;
      mass.y += weight * y;
    }
  if (mass.total > 0) {
    mass.x /= mass.total;
    mass.y /= mass.total;
  }
  return mass;
}

TEST_F(PaintingTest, FlowMovesFreshPaintALittleOnlyWhileOnAndSleepsOnceItHasDried) {
  // Off: fresh paint stays exactly where it landed and nothing is uploaded.
  surface->Paint(MakeBrush(BrushShape::roundHard), {0.3f, 0.5f});
  engine.Step(kFrame);
  const std::vector<Color32> painted = surface->texture()->pixels;
  std::uint64_t version = surface->texture()->version;
  for (int i = 0; i < 30; ++i) engine.Step(kFrame);
  EXPECT_EQ(surface->texture()->pixels, painted);
  EXPECT_EQ(surface->texture()->version, version);

  // On, over fresh paint: a second carries the dot a little and softens its edge, keeping
  // its paint, at the flow's own rate of uploads, below the frame rate.
  surface->Clear(kWhite);
  surface->Paint(MakeBrush(BrushShape::roundHard), {0.3f, 0.5f});
  engine.Step(kFrame);
  const PaintMass before = MeasurePaint(*surface->texture());
  const int tintedBefore = surface->CountPixels(Tinted);
  surface->flowSpeed = 1;
  version = surface->texture()->version;
  for (int i = 0; i < 60; ++i) engine.Step(kFrame);
  const PaintMass after = MeasurePaint(*surface->texture());
  const double moved = std::hypot(after.x - before.x, after.y - before.y);
  EXPECT_GT(moved, 0.3);
  EXPECT_LT(moved, 4.0) << "the edge creeps, the dot stays put";
  EXPECT_GT(surface->CountPixels(Tinted), tintedBefore);
  EXPECT_NEAR(after.total, before.total, 0.1 * before.total);
  const std::uint64_t uploads = surface->texture()->version - version;
  EXPECT_GT(uploads, 10u);
  EXPECT_LE(uploads, static_cast<std::uint64_t>(PaintableSurface::kFlowStepsPerSecond) + 1);

  // Dry: the flow sleeps, however long it stays on.
  for (int i = 0; i < 120; ++i) engine.Step(kFrame);
  EXPECT_FALSE(surface->wet());
  const std::vector<Color32> settled = surface->texture()->pixels;
  version = surface->texture()->version;
  for (int i = 0; i < 60; ++i) engine.Step(kFrame);
  EXPECT_EQ(surface->texture()->pixels, settled);
  EXPECT_EQ(surface->texture()->version, version) << "a surface at rest is not uploaded";
}

// Strokes the player paints stay: the flow blends their edges while they are wet, and
// 15 seconds later each keeps its colour over at least 80 % of the pixels it covered.
TEST_F(PaintingTest, StrokesKeepTheirColourAndAreaFifteenSecondsLater) {
  surface->flowSpeed = 1;
  const Brush red = MakeBrush(BrushShape::roundSoft, kRed, 0.05f);
  const Brush blue = MakeBrush(BrushShape::roundSoft, Color{0, 0.3f, 1, 1}, 0.05f);
  for (int i = 0; i <= 20; ++i) {
    surface->Paint(red, {0.2f + 0.025f * static_cast<float>(i), 0.4f});
    surface->Paint(blue, {0.2f + 0.025f * static_cast<float>(i), 0.55f});
    engine.Step(kFrame);
  }
  const auto isRed = [](Color32 c) { return c.r > 200 && c.g < 90 && c.b < 90; };
  const auto isBlue = [](Color32 c) { return c.b > 200 && c.r < 90 && c.g < 140; };
  const int redBefore = surface->CountPixels(isRed);
  const int blueBefore = surface->CountPixels(isBlue);
  ASSERT_GT(redBefore, 800);
  ASSERT_GT(blueBefore, 800);
  for (int i = 0; i < 15 * 60; ++i) engine.Step(kFrame);
  EXPECT_GE(surface->CountPixels(isRed), 0.8 * redBefore);
  EXPECT_GE(surface->CountPixels(isBlue), 0.8 * blueBefore);
}

TEST_F(PaintingTest, AStrokeSweptFarInOneFrameIsUnbroken) {
  const Brush brush = MakeBrush(BrushShape::roundSoft, kRed, 0.03f);
  surface->PaintStroke(brush, {0.1f, 0.2f}, {0.9f, 0.7f});
  for (int i = 0; i <= 100; ++i) {
    const float t = static_cast<float>(i) / 100;
    EXPECT_EQ(surface->ReadPixel({0.1f + 0.8f * t, 0.2f + 0.5f * t}), kRed32) << t;
  }
  EXPECT_EQ(surface->ReadPixel({0.9f, 0.2f}), kWhite32);
  // A sweep that does not move is one stamp.
  PaintableSurface alone(kSize, kSize, kWhite), swept(kSize, kSize, kWhite);
  alone.Paint(brush, {0.4f, 0.6f});
  swept.PaintStroke(brush, {0.4f, 0.6f}, {0.4f, 0.6f});
  EXPECT_EQ(alone.texture()->pixels, swept.texture()->pixels);
}

TEST_F(PaintingTest, FlowOverAnEvenColourChangesNothing) {
  surface->flowSpeed = 1;
  const std::uint64_t version = surface->texture()->version;
  for (int i = 0; i < 30; ++i) engine.Step(kFrame);
  EXPECT_EQ(surface->CountPixels([](Color32 c) { return c == kWhite32; }), kSize * kSize);
  EXPECT_EQ(surface->texture()->version, version);
}

TEST(PaintingFlowTest, RunsWithTheSameFramesGiveTheSamePixels) {
  auto run = [] {
    EngineOptions options;
    options.echoLog = false;
    Engine engine(std::move(options));
    GameObject* resin = engine.CreateObject("Resin");
    resin->AddComponent<MeshRenderer>();
    auto* surface = resin->AddComponent<PaintableSurface>(kSize, kSize, kWhite);
    surface->flowSpeed = 1;
    Brush brush;
    brush.color = {0.2f, 0.6f, 1.0f, 1.0f};
    for (int i = 0; i < 90; ++i) {
      if (i % 10 == 0) surface->Paint(brush, {0.2f + 0.06f * (i / 10), 0.4f});
      engine.Step(kFrame);
    }
    return surface->texture()->pixels;
  };
  const std::vector<Color32> first = run();
  EXPECT_EQ(run(), first);
  EXPECT_NE(std::count(first.begin(), first.end(), kWhite32), static_cast<long>(first.size()));
}

TEST(PaintingSurfaceTest, OddSizesPaintAndFlowWithoutLeavingTheTexture) {
  for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 7}, std::pair{64, 16}}) {
    PaintableSurface surface(w, h, {0, 0, 0, 1});
    Brush brush;
    brush.scale = 0.5f;
    brush.shape = BrushShape::square;
    surface.Paint(brush, {0.5f, 0.5f});
    surface.flowSpeed = 2;
    for (int i = 0; i < 10; ++i) surface.AdvanceFlow(kFrame);
    EXPECT_GT(surface.CountPixels([](Color32 c) { return c.r > 0; }), 0) << w << " x " << h;
  }
}

}  // namespace
}  // namespace lb
