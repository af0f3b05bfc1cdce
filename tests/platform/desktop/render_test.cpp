// The GL renderer on its real path (window, context, shaders, read-back), offscreen: small
// scenes whose every pixel is known, under both the OpenGL 3.3 core and the OpenGL ES 3.0
// context, and the game's own splash and start screen, whose pictures are kept in
// <test binary folder>/render_artefacts/ for a person to look at.

#include "platform/render.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "screens/ui_manager.h"
#include "common/game_fixture.h"
#include "platform/camera.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/desktop_fixture.h"
#include "platform/desktop/engine_window_fixture.h"
#include "platform/desktop/game_window_fixture.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/shadow.h"
#include "platform/ui.h"
#include "scenes/layout.h"
#include "steps/color_cups.h"

namespace lb {
namespace {

using testing::GlFlavour;
using testing::Near;
using testing::Opaque;
using testing::Over;
using testing::QuadMesh;

constexpr float kDt = 1.0f / 60.0f;

TextureRef SolidTexture(int w, int h, Color32 color) { return std::make_shared<Texture>(w, h, color); }

// A bare engine drawn by the real renderer into a 180 x 320 offscreen window (exactly 9:16,
// so the view is the whole drawable).
class RendererTest : public testing::EngineWindowFixture<::testing::TestWithParam<GlFlavour>> {
 protected:
  static constexpr int kWidth = 180, kHeight = 320;

  void SetUp() override {
    OpenEngineWindow(kWidth, kHeight, GetParam());
  }

  GameObject* AddCamera(Vector3 position, int depth = 0, bool main = true) {
    GameObject* object = engine->CreateObject(main ? "Main Camera" : "Camera");
    if (main) object->SetTag("MainCamera");
    object->transform().SetPosition(position);
    object->AddComponent<Camera>()->depth = depth;
    return object;
  }
  MeshRenderer* AddQuad(const char* name, Vector3 position, Vector2 size, Color color) {
    GameObject* object = engine->CreateObject(name);
    object->transform().SetPosition(position);
    auto* renderer = object->AddComponent<MeshRenderer>();
    renderer->mesh = QuadMesh(size);
    renderer->material.color = color;
    return renderer;
  }
  Light* AddLight(Light::Kind kind, Vector3 position, Vector3 euler = Vector3(0.0f)) {
    GameObject* object = engine->CreateObject("Light");
    object->transform().SetPosition(position);
    object->transform().SetEulerAngles(euler);
    auto* light = object->AddComponent<Light>();
    light->kind = kind;
    return light;
  }
  GameObject* AddCanvas(int sortingOrder = 0) {
    GameObject* object = engine->CreateObject("Canvas");
    object->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    object->AddComponent<RectTransform>()->Stretch();
    return object;
  }
  // A UI rectangle, anchored at the parent's centre, position and size in canvas units.
  RectTransform* AddRect(GameObject* parent, Vector2 position, Vector2 size, const char* name = "Rect") {
    GameObject* object = engine->CreateObject(name, &parent->transform());
    auto* rect = object->AddComponent<RectTransform>();
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
  }
  Image* AddImage(GameObject* parent, Vector2 position, Vector2 size, Color color) {
    Image* image = AddRect(parent, position, size, "Image")->gameObject().AddComponent<Image>();
    image->color = color;
    return image;
  }
  Image* AddFullImage(GameObject* parent, Color color) {
    Image* image = AddImage(parent, {0, 0}, {0, 0}, color);
    image->gameObject().GetComponent<RectTransform>()->Stretch();
    return image;
  }

  // One frame, read back.
  Texture Frame(float dt = kDt) {
    engine->Step(dt);
    Texture picture;
    app->renderer().ReadFrame(picture);
    return picture;
  }
  Color32 At(const Texture& picture, Vector2 screen) const {
    return picture.At(std::clamp(static_cast<int>(screen.x), 0, picture.width - 1),
                      std::clamp(static_cast<int>(screen.y), 0, picture.height - 1));
  }
  // The pixel where the main camera sees a world point.
  Color32 WorldPixel(const Texture& picture, Vector3 world) const {
    const Vector3 screen = Camera::Main(*engine)->WorldToScreenPoint(world);
    return At(picture, Vector2(screen));
  }
  Color Background() const { return app->renderer().settings().background; }
  // A material colour under ambient light only (plus the given extra light).
  Color Lit(const Color& c, float extra = 0) const {
    const Color& a = app->renderer().settings().ambient;
    return {c.r * (a.r + extra), c.g * (a.g + extra), c.b * (a.b + extra), c.a};
  }

};

INSTANTIATE_TEST_SUITE_P(Contexts, RendererTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(RendererTest, TranslucentMeshesBlendBackToFrontOverOpaqueOnesWhateverTheirCreationOrder) {
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f}, green{0, 1, 0, 0.5f}, yellow{1, 1, 0, 0.5f};
  struct Case {
    const char* name;
    bool translucentFirst;
  };
  for (const Case& c : {Case{"opaque made first", false}, Case{"translucent made first", true}}) {
    SCOPED_TRACE(c.name);
    for (GameObject* root : engine->RootObjects()) engine->Destroy(root);
    engine->Step(kDt);
    AddCamera({0, 0, -10});
    const auto opaque = [&] { AddQuad("Wall", {0, 0, 5}, {40, 40}, red); };
    if (!c.translucentFirst) opaque();
    AddQuad("Near", {-1.5f, 0, 2}, {2, 2}, blue);
    AddQuad("Middle", {-1, 0, 3}, {2, 2}, green);
    AddQuad("Hidden", {2, 0, 8}, {2, 2}, yellow);  // behind the wall
    if (c.translucentFirst) opaque();
    const Texture picture = Frame();

    const Color wall = Lit(red), nearC = Lit(blue), middle = Lit(green);
    EXPECT_TRUE(Near(WorldPixel(picture, {2, 2, 5}), Opaque(wall))) << "wall alone";
    EXPECT_TRUE(Near(WorldPixel(picture, {2, 0, 5}), Opaque(wall))) << "a translucent quad behind an opaque one";
    EXPECT_TRUE(Near(WorldPixel(picture, {-2.3f, 0, 2}), Opaque(Over(nearC, wall)))) << "near over the wall";
    EXPECT_TRUE(Near(WorldPixel(picture, {-0.2f, 0, 3}), Opaque(Over(middle, wall)))) << "middle over the wall";
    EXPECT_TRUE(Near(WorldPixel(picture, {-1.25f, 0, 2}), Opaque(Over(nearC, Over(middle, wall)))))
        << "near over middle over the wall: sorted back to front";
  }
}

TEST_P(RendererTest, LightingHasAmbientKeyLightHighlightAndPointLightsFadingAtTheirRange) {
  const Color grey{0.2f, 0.2f, 0.2f, 1};
  AddCamera({0, 0, -10});
  AddQuad("Board", {0, 0, 0}, {6, 6}, grey);
  const Vector3 centre{0, 0, 0}, edge{2.5f, 2.5f, 0};
  const Color32 ambientOnly = Opaque(Lit(grey));

  struct Case {
    const char* name;
    std::function<void()> light;
    std::function<void(Color32 centre, Color32 edge)> check;
  };
  const Case cases[] = {
      {"no light: ambient only", [] {},
       [&](Color32 c, Color32 e) {
         EXPECT_TRUE(Near(c, ambientOnly));
         EXPECT_TRUE(Near(e, ambientOnly));
       }},
      {"key light head-on: diffuse, and a highlight where it reflects into the eye",
       [&] {
         AddLight(Light::Kind::directional, {0, 5, -5});
       },
       [&](Color32 c, Color32 e) {
         EXPECT_GT(e.r, ambientOnly.r + 60);
         EXPECT_GT(c.r, e.r + 15);
       }},
      {"key light grazing sideways",
       [&] {
         AddLight(Light::Kind::directional, {0, 5, -5}, {0, 90, 0});
       },
       [&](Color32 c, Color32 e) {
         EXPECT_TRUE(Near(c, ambientOnly));
         EXPECT_TRUE(Near(e, ambientOnly));
       }},
      {"key light from behind the board",
       [&] {
         AddLight(Light::Kind::directional, {0, 5, -5}, {0, 180, 0});
       },
       [&](Color32 c, Color32 e) {
         EXPECT_TRUE(Near(c, ambientOnly));
         EXPECT_TRUE(Near(e, ambientOnly));
       }},
      {"point light just in front, range 3",
       [&] {
         AddLight(Light::Kind::point, {0, 0, -1})->range = 3;
       },
       [&](Color32 c, Color32 e) {
         EXPECT_GT(c.r, ambientOnly.r + 60);
         EXPECT_TRUE(Near(e, ambientOnly)) << "out of range";
       }},
      {"point light switched off",
       [&] {
         AddLight(Light::Kind::point, {0, 0, -1})->gameObject().SetActive(false);
       },
       [&](Color32 c, Color32 e) {
         EXPECT_TRUE(Near(c, ambientOnly));
         EXPECT_TRUE(Near(e, ambientOnly));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.light();
    const Texture picture = Frame();
    c.check(WorldPixel(picture, centre), WorldPixel(picture, edge));
    if (GameObject* light = engine->FindIncludingInactive("Light")) engine->Destroy(light);
    engine->Step(kDt);
  }
}

TEST_P(RendererTest, TwoPointLightsEachLightTheirOwnSide) {
  AddCamera({0, 0, -10});
  AddQuad("Board", {0, 0, 0}, {6, 6}, {1, 1, 1, 1});
  const Vector3 left{-1.5f, 0, 0}, right{1.5f, 0, 0};
  const Texture dark = Frame();
  AddLight(Light::Kind::point, {-1.5f, 0, -0.5f})->range = 1.2f;
  const Texture one = Frame();
  AddLight(Light::Kind::point, {1.5f, 0, -0.5f})->range = 1.2f;
  const Texture two = Frame();
  EXPECT_GT(WorldPixel(one, left).r, WorldPixel(dark, left).r + 60);
  EXPECT_TRUE(Near(WorldPixel(one, right), WorldPixel(dark, right)));
  EXPECT_TRUE(Near(WorldPixel(two, left), WorldPixel(one, left)));
  EXPECT_GT(WorldPixel(two, right).r, WorldPixel(dark, right).r + 60) << "the second light";
}

// Blob shadows seen from above, under a key light shining straight down: each check compares
// one pixel with a caster switched on and off, so the highlight's spread decides nothing.
TEST_P(RendererTest, BlobShadowsDarkenWhatLiesBelowTheirCasterAndNeverWhatLiesAboveIt) {
  GameObject* camera = AddCamera({0, 10, 0});
  camera->transform().SetEulerAngles({90, 0, 0});
  AddLight(Light::Kind::directional, {0, 5, 0}, {90, 0, 0});
  const Color grey{0.2f, 0.2f, 0.2f, 1};
  const auto flat = [&](const char* name, Vector3 at, float side) {
    AddQuad(name, at, {side, side}, grey)->transform().SetEulerAngles({90, 0, 0});
  };
  const auto caster = [&](const char* name, Vector3 at, float radius, float reach) {
    GameObject* object = engine->CreateObject(name);
    object->transform().SetPosition(at);
    auto* shadow = object->AddComponent<BlobShadow>();
    shadow->radiusX = shadow->radiusZ = radius;
    shadow->opacity = 0.8f;
    shadow->reach = reach;
    shadow->softness = 0.2f;
    shadow->ground = 0;
    return shadow;
  };
  flat("Floor", {0, 0, 0}, 8);
  // A small box resting on the floor (its top), and a tool hovering beside and above it.
  const Vector3 lowTop{0, 0.1f, 0}, floorBeside{-0.45f, 0, 0}, toolTop{0.4f, 0.85f, 0}, underTool{-0.1f, 0.1f, 0};
  flat("LowTop", lowTop, 0.4f);
  flat("ToolTop", toolTop, 0.2f);
  BlobShadow* low = caster("Low", {0, 0.05f, 0}, 0.6f, 1);
  BlobShadow* tool = caster("Tool", {0.4f, 0.8f, 0}, 0.8f, 2);
  const auto luma = [&](const Texture& picture, Vector3 at) {
    const Color32 p = WorldPixel(picture, at);
    return (p.r * 3 + p.g * 6 + p.b) / 10;
  };
  const auto picture = [&](bool lowOn, bool toolOn) {
    low->SetEnabled(lowOn);
    tool->SetEnabled(toolOn);
    return Frame();
  };
  const Texture none = picture(false, false), lowOnly = picture(true, false), toolOnly = picture(false, true),
                both = picture(true, true);
  EXPECT_LT(luma(lowOnly, floorBeside) + 12, luma(none, floorBeside)) << "the floor round the box";
  EXPECT_NEAR(luma(lowOnly, lowTop), luma(none, lowTop), 3) << "the box's own top";
  EXPECT_LT(luma(toolOnly, underTool) + 8, luma(none, underTool)) << "the box's top under the tool";
  EXPECT_NEAR(luma(toolOnly, toolTop), luma(none, toolTop), 3) << "the tool's own top";
  EXPECT_NEAR(luma(both, underTool), luma(toolOnly, underTool), 3) << "the box's top takes the tool's shadow, not its own";
  EXPECT_LT(luma(both, floorBeside) + 12, luma(toolOnly, floorBeside)) << "the floor takes both";

  // The map is drawn again only when a shadow changes, and then shows the change.
  Frame();
  EXPECT_EQ(app->renderer().stats().shadowMapDraws, 0) << "shadows that lie still";
  tool->transform().SetPosition({-0.4f, 0.8f, 0});
  const Texture moved = Frame();
  EXPECT_EQ(app->renderer().stats().shadowMapDraws, 1);
  const Vector3 farLeft{-0.9f, 0, 0};
  EXPECT_LT(luma(moved, farLeft) + 12, luma(both, farLeft)) << "the tool's shadow came along";
}

TEST_P(RendererTest, MeshesAndTexturesAreUploadedOncePerVersionAndFreedWithTheirLastHolder) {
  AddCamera({0, 0, -10});
  MeshRenderer* quad = AddQuad("Board", {0, 0, 0}, {6, 6}, {1, 1, 1, 1});
  auto texture = std::make_shared<Texture>(2, 1);
  texture->At(0, 0) = {255, 0, 0, 255};
  texture->At(1, 0) = {0, 255, 0, 255};
  texture->version = 1;
  quad->material.mainTexture = texture;
  const Vector3 left{-1.5f, 0, 0}, right{1.5f, 0, 0};
  const Color32 red = Opaque(Lit({1, 0, 0, 1})), green = Opaque(Lit({0, 1, 0, 1}));

  Texture picture = Frame();
  EXPECT_TRUE(Near(WorldPixel(picture, left), red));
  EXPECT_TRUE(Near(WorldPixel(picture, right), green));
  EXPECT_EQ(app->renderer().stats().meshUploads, 1);
  EXPECT_EQ(app->renderer().stats().textureUploads, 1);

  // Half a turn of the texture offset swaps the halves (the texture repeats).
  quad->material.mainTextureOffset = {0.5f, 0};
  picture = Frame();
  EXPECT_TRUE(Near(WorldPixel(picture, left), green));
  EXPECT_EQ(app->renderer().stats().textureUploads, 0);
  quad->material.mainTextureOffset = {0, 0};

  // Edits without a new version are not seen; the version bump brings them in.
  texture->At(0, 0) = texture->At(1, 0) = {0, 0, 255, 255};
  quad->mesh->positions[1].x = 0;  // right edge of the lower triangle moves to the middle
  quad->mesh->positions[2].x = 0;
  picture = Frame();
  EXPECT_TRUE(Near(WorldPixel(picture, left), red));
  EXPECT_TRUE(Near(WorldPixel(picture, right), green));
  ++texture->version;
  ++quad->mesh->version;
  picture = Frame();
  EXPECT_TRUE(Near(WorldPixel(picture, left), Opaque(Lit({0, 0, 1, 1}))));
  EXPECT_TRUE(Near(WorldPixel(picture, right), Opaque(Background()))) << "the narrowed mesh no longer covers it";
  EXPECT_EQ(app->renderer().stats().meshUploads, 1);
  EXPECT_EQ(app->renderer().stats().textureUploads, 1);

  EXPECT_EQ(app->renderer().meshCacheSize(), 1u);
  EXPECT_EQ(app->renderer().textureCacheSize(), 1u);
  texture.reset();
  engine->Destroy(&quad->gameObject());
  Frame();  // destroyed at the end of this frame
  Frame();  // nothing holds the mesh or the texture when this one is drawn
  EXPECT_EQ(app->renderer().meshCacheSize(), 0u);
  EXPECT_EQ(app->renderer().textureCacheSize(), 0u);
}

TEST_P(RendererTest, CamerasDrawByDepthEachOverTheWholeViewWithOrthographicProjection) {
  // The main camera (depth 1) draws after the other one (depth 0): its near quad covers
  // the other's far wall, and only the other's wall shows around it.
  AddCamera({0, 0, -10}, 1, true);
  GameObject* side = AddCamera({100, 0, -10}, 0, false);
  side->GetComponent<Camera>()->orthographic = true;
  side->GetComponent<Camera>()->orthographicSize = 4;
  AddQuad("OtherWall", {100, 0, 5}, {100, 100}, {0, 0, 1, 1});
  AddQuad("OtherMarker", {102, 0, 4}, {2, 2}, {1, 1, 0, 1});  // ortho: right of centre
  AddQuad("MainQuad", {0, 0, 0}, {2, 2}, {1, 0, 0, 1});
  const Texture picture = Frame();
  const Color32 wall = Opaque(Lit({0, 0, 1, 1})), marker = Opaque(Lit({1, 1, 0, 1}));
  EXPECT_TRUE(Near(testing::PixelAt(picture, 0.5f, 0.5f), Opaque(Lit({1, 0, 0, 1})))) << "main camera on top";
  EXPECT_TRUE(Near(testing::PixelAt(picture, 0.05f, 0.9f), wall)) << "the other camera's world around it";
  // Orthographic: half the view's height is 4 units, so x = +2 is a quarter of the view's
  // height right of the centre, at any depth.
  const float markerX = 0.5f + 2.0f / (4.0f * 2 * (static_cast<float>(kWidth) / kHeight));
  EXPECT_TRUE(Near(testing::PixelAt(picture, markerX, 0.5f), marker));
  EXPECT_TRUE(Near(testing::PixelAt(picture, markerX, 0.8f), wall));
}

TEST_P(RendererTest, ALaterCameraThatClearsTheViewHidesWhatTheEarlierOnesDrew) {
  GameObject* first = AddCamera({0, 0, -10}, 0, true);
  GameObject* second = AddCamera({100, 0, -10}, 1, false);
  AddQuad("FirstQuad", {0, 0, 0}, {20, 20}, {1, 0, 0, 1});
  AddQuad("SecondQuad", {100, 0, 0}, {2, 2}, {0, 1, 0, 1});
  Camera& over = *second->GetComponent<Camera>();
  over.backgroundColor = {0, 0, 1, 1};
  const Texture overlaid = Frame();
  EXPECT_TRUE(Near(testing::PixelAt(overlaid, 0.05f, 0.05f), Opaque(Lit({1, 0, 0, 1})))) << "drawn over: the first shows";
  over.clearsView = true;
  const Texture cleared = Frame();
  EXPECT_TRUE(Near(testing::PixelAt(cleared, 0.05f, 0.05f), {0, 0, 255, 255})) << "cleared to its own background";
  EXPECT_TRUE(Near(testing::PixelAt(cleared, 0.5f, 0.5f), Opaque(Lit({0, 1, 0, 1}))));
  first->GetComponent<Camera>()->clearsView = true;  // the first camera clears anyway
  EXPECT_TRUE(Near(testing::PixelAt(Frame(), 0.05f, 0.05f), {0, 0, 255, 255}));
}

TEST_P(RendererTest, SpriteRenderersAreTintedQuadsSizedByPixelsPerUnitAndSortedByOrder) {
  GameObject* cameraObject = AddCamera({0, 0, -10});
  cameraObject->GetComponent<Camera>()->orthographic = true;
  cameraObject->GetComponent<Camera>()->orthographicSize = 4;  // 8 units high, 4.5 wide
  auto sprite = std::make_shared<Sprite>();
  sprite->name = "Square";
  sprite->texture = SolidTexture(200, 200, {255, 255, 255, 255});  // 2 units at 100 per unit
  const auto add = [&](Vector3 at, Color tint, int order) {
    GameObject* object = engine->CreateObject("Sprite");
    object->transform().SetPosition(at);
    auto* renderer = object->AddComponent<SpriteRenderer>();
    renderer->sprite = sprite;
    renderer->color = tint;
    renderer->sortingOrder = order;
  };
  add({0, 0, 0}, {0, 1, 0, 1}, 1);  // drawn over the red one although further away
  add({0.5f, 0, -1}, {1, 0, 0, 1}, 0);
  const Texture picture = Frame();
  const auto pixelAtWorld = [&](float x, float y) {
    return testing::PixelAt(picture, 0.5f + x / 4.5f, 0.5f + y / 8.0f);
  };
  EXPECT_TRUE(Near(pixelAtWorld(0.2f, 0), {0, 255, 0, 255})) << "higher sorting order on top, unlit";
  EXPECT_TRUE(Near(pixelAtWorld(1.3f, 0), {255, 0, 0, 255})) << "the red one beyond the green's edge";
  EXPECT_TRUE(Near(pixelAtWorld(-0.9f, 0.9f), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(pixelAtWorld(-1.2f, 0), Opaque(Background()))) << "2 units wide: ends at -1";
  EXPECT_TRUE(Near(pixelAtWorld(0, 1.2f), Opaque(Background())));
}

TEST_P(RendererTest, ParticleBurstsFlyFromTheirPlayFadeOutAndDependOnlyOnThePlay) {
  engine->time().maximumDeltaTime = 10;  // long frames are taken whole here
  GameObject* cameraObject = AddCamera({0, 0, -10});
  cameraObject->GetComponent<Camera>()->orthographic = true;
  cameraObject->GetComponent<Camera>()->orthographicSize = 4;
  GameObject* emitter = engine->CreateObject("Sparks");
  auto* system = emitter->AddComponent<ParticleSystem>();
  system->burstCount = 40;
  system->coneAngle = 0;  // straight up
  system->startSpeed = 4;
  system->gravity = 0;
  system->lifetime = 1;
  system->startSize = system->endSize = 0.5f;
  system->startColor = system->endColor = {1, 1, 1, 1};
  engine->Step(kDt);
  const auto screenOf = [](float y) { return 0.5f + y / 8.0f; };

  system->Play();
  const Texture flying = Frame(0.5f);  // 2 units up after 0.5 s at 4 units/s
  EXPECT_GT(testing::PixelAt(flying, 0.5f, screenOf(2)).r, 200);
  EXPECT_TRUE(Near(testing::PixelAt(flying, 0.5f, screenOf(0)), Opaque(Background()))) << "they left the emitter";
  EXPECT_EQ(app->renderer().stats().particles, 40);

  // Gravity bends the flight: 0.5 s at 8 units/s² pulls them down by 1 unit.
  system->gravity = 8;
  const Texture falling = Frame(0);
  EXPECT_GT(testing::PixelAt(falling, 0.5f, screenOf(1)).r, 200);
  system->gravity = 0;

  Frame(0.6f);
  EXPECT_EQ(app->renderer().stats().particles, 0) << "past their lifetime";

  // A wide cone: a renderer that never saw this system draws the very same burst for the
  // same Play; a new Play sends it elsewhere.
  system->coneAngle = 80;
  system->Play();
  const Texture seen = Frame(0.25f);
  GlRenderer fresh(app->renderer().settings());
  engine->onRender = [&] {
    fresh.Render(*engine, app->window().view(), app->window().drawableWidth(), app->window().drawableHeight());
  };
  engine->Step(0);
  Texture freshPicture;
  fresh.ReadFrame(freshPicture);
  app->Attach(*engine);
  const auto differing = [](const Texture& a, const Texture& b) {
    size_t count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) count += !Near(a.pixels[i], b.pixels[i], 2);
    return count;
  };
  EXPECT_EQ(differing(seen, Frame(0)), 0u) << "the same frame twice";
  EXPECT_EQ(differing(seen, freshPicture), 0u);
  system->Play();
  Frame(0);
  EXPECT_GT(differing(seen, Frame(0.25f)), 0u) << "another Play, other directions";
}

// A button that cannot be pressed, itself or through its canvas group, is drawn greyed
// and half see-through; one that can is drawn as it is.
TEST_P(RendererTest, ButtonsThatCannotBePressedAreDrawnGreyedOut) {
  const Color pink{1, 0.4f, 0.7f, 1};
  GameObject* canvas = AddCanvas();
  Image* live = AddImage(canvas, {-300, 0}, {200, 200}, pink);
  Image* off = AddImage(canvas, {0, 0}, {200, 200}, pink);
  Image* grouped = AddImage(canvas, {300, 0}, {200, 200}, pink);
  live->gameObject().AddComponent<Button>();
  off->gameObject().AddComponent<Button>()->interactable = false;
  grouped->gameObject().AddComponent<Button>();
  grouped->gameObject().AddComponent<CanvasGroup>()->interactable = false;
  const Texture picture = Frame();
  const auto at = [&](float x) { return testing::PixelAt(picture, 0.5f + x / 1080.0f, 0.5f); };
  const Color grey = {pink.r * 0.784f, pink.g * 0.784f, pink.b * 0.784f, 0.502f};
  EXPECT_TRUE(Near(at(-300), Opaque(pink)));
  EXPECT_TRUE(Near(at(0), Opaque(Over(grey, Background()))));
  EXPECT_TRUE(Near(at(300), Opaque(Over(grey, Background()))));
}

TEST_P(RendererTest, CanvasesDrawImagesInSortingThenHierarchyOrderWithFillAspectAndGroupAlpha) {
  const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
  struct Probe {
    float fx, fy;
    std::function<Color(const Color& background)> expected;
  };
  struct Case {
    const char* name;
    std::function<void()> build;
    std::vector<Probe> probes;
  };
  const auto is = [](Color c) { return [c](const Color&) { return c; }; };
  const auto background = [](const Color& b) { return b; };
  const Case cases[] = {
      {"a rectangle in canvas units, scaled to the screen",
       [&] {
         AddImage(AddCanvas(), {270, 0}, {540, 960}, red);
       },
       {{0.75f, 0.5f, is(red)}, {0.55f, 0.3f, is(red)}, {0.45f, 0.5f, background}, {0.75f, 0.8f, background}}},
      {"horizontal fill",
       [&] {
         Image* image = AddFullImage(AddCanvas(), green);
         image->filled = true;
         image->fillAmount = 0.25f;
       },
       {{0.2f, 0.5f, is(green)}, {0.3f, 0.5f, background}}},
      {"preserved aspect of a 2:1 sprite in the whole screen",
       [&] {
         Image* image = AddFullImage(AddCanvas(), blue);
         auto sprite = std::make_shared<Sprite>();
         sprite->texture = SolidTexture(4, 2, {255, 255, 255, 255});
         image->sprite = sprite;
         image->preserveAspect = true;
       },
       {{0.5f, 0.5f, is(blue)}, {0.05f, 0.4f, is(blue)}, {0.5f, 0.3f, background}, {0.5f, 0.7f, background}}},
      {"canvas group alpha multiplies down the hierarchy",
       [&] {
         GameObject* canvas = AddCanvas();
         canvas->AddComponent<CanvasGroup>()->alpha = 0.5f;
         RectTransform* holder = AddRect(canvas, {0, 0}, {0, 0});
         holder->Stretch();
         holder->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
         AddFullImage(&holder->gameObject(), red);
       },
       {{0.5f, 0.5f,
         [&](const Color& b) {
           return Over({1, 0, 0, 0.25f}, b);
         }}}},
      {"higher sorting order on top, whatever was made first",
       [&] {
         AddFullImage(AddCanvas(1), red);
         AddFullImage(AddCanvas(0), green);
       },
       {{0.5f, 0.5f, is(red)}}},
      {"children over parents, later siblings over earlier ones",
       [&] {
         GameObject* canvas = AddCanvas();
         Image* parent = AddFullImage(canvas, red);
         AddImage(&parent->gameObject(), {0, 0}, {540, 540}, green);
         AddImage(&parent->gameObject(), {135, 0}, {270, 270}, blue);
       },
       {{0.1f, 0.1f, is(red)}, {0.4f, 0.5f, is(green)}, {0.6f, 0.5f, is(blue)}}},
      {"hidden objects and disabled images draw nothing",
       [&] {
         GameObject* canvas = AddCanvas();
         AddFullImage(canvas, red)->gameObject().SetActive(false);
         AddFullImage(canvas, green)->SetEnabled(false);
       },
       {{0.5f, 0.5f, background}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (GameObject* root : engine->RootObjects()) engine->Destroy(root);
    engine->Step(kDt);
    c.build();
    const Texture picture = Frame();
    for (const Probe& probe : c.probes)
      EXPECT_TRUE(Near(testing::PixelAt(picture, probe.fx, probe.fy), Opaque(probe.expected(Background()))))
          << "at (" << probe.fx << ", " << probe.fy << ")";
  }
}

TEST_P(RendererTest, TextIsDrawnWhereItsAlignmentPutsItInsideItsRectangle) {
  GameObject* canvas = AddCanvas();
  RectTransform* rect = AddRect(canvas, {0, 0}, {1080, 400}, "Label");
  Text* text = rect->gameObject().AddComponent<Text>();
  text->text = "Lb";
  text->fontSize = 200;
  text->color = {1, 1, 1, 1};
  struct Case {
    Text::Alignment alignment;
    float inkFrom, inkTo;  // the share of the rectangle's width holding ink
  };
  for (const Case& c : {Case{Text::Alignment::left, 0.0f, 0.35f}, Case{Text::Alignment::center, 0.3f, 0.7f},
                        Case{Text::Alignment::right, 0.65f, 1.0f}}) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    text->alignment = c.alignment;
    const Texture picture = Frame();
    const Rect box = rect->ScreenRect();
    const Color32 bg = Opaque(Background());
    int inkInside = 0, inkOutsideBand = 0, inkOutsideBox = 0, white = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const Color32 p = picture.At(x, y);
        if (Near(p, bg, 8)) continue;
        const Vector2 at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        if (!box.Contains(at)) {
          ++inkOutsideBox;
          continue;
        }
        ++inkInside;
        const float share = (at.x - box.min.x) / box.size.x;
        if (share < c.inkFrom || share > c.inkTo) ++inkOutsideBand;
        white += Near(p, {255, 255, 255, 255}, 8);
      }
    EXPECT_GT(inkInside, 60);
    EXPECT_EQ(inkOutsideBand, 0);
    EXPECT_EQ(inkOutsideBox, 0);
    EXPECT_GT(white, 10) << "the glyphs' insides have the text's colour";
  }
}

TEST_P(RendererTest, PlainImagesAndTextShareOneDrawCallUntilASpriteComesBetween) {
  GameObject* canvas = AddCanvas();
  for (int i = 0; i < 20; ++i) AddImage(canvas, {static_cast<float>(i * 40 - 400), 0}, {30, 30}, {1, 0, 0, 1});
  RectTransform* label = AddRect(canvas, {0, 300}, {600, 100}, "Label");
  label->gameObject().AddComponent<Text>()->text = "Coins 120";
  Frame();
  EXPECT_EQ(app->renderer().stats().uiDrawCalls, 1);
  EXPECT_EQ(app->renderer().stats().drawCalls, 1);

  Image* textured = AddImage(canvas, {0, -300}, {100, 100}, {1, 1, 1, 1});
  textured->sprite = std::make_shared<Sprite>(Sprite{"Dot", SolidTexture(8, 8, {0, 0, 255, 255})});
  AddImage(canvas, {0, -500}, {100, 100}, {0, 1, 0, 1});
  Frame();
  EXPECT_EQ(app->renderer().stats().uiDrawCalls, 3) << "plain run, sprite, plain run";
}

// Keeps a picture a test drew for a person to look at, beside the game screens' ones.
void KeepPicture(const Texture& picture, const std::string& name, GlFlavour flavour) {
  const std::filesystem::path file =
      testing::ArtefactFolder() / (name + "_" + testing::FlavourName(flavour) + ".png");
  const std::vector<std::uint8_t> png = EncodePng(picture);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// A label outside any canvas stands in the world: at fontSize 100 and scale 1 its line is
// one world unit high (Text::kWorldUnitsPerFontUnit), placed, turned and scaled with its
// object, aligned on its position or wrapped in its RectTransform's box, and hidden by what
// stands in front of it. The orthographic camera shows x -1.125..1.125 and y -2..2 of the
// plane z = 0, so every pixel's world point is known.
TEST_P(RendererTest, WorldTextStandsAtItsTransformAlignedWrappedAndHiddenByWhatIsInFront) {
  GameObject* cameraObject = AddCamera({0, 0, -10});
  cameraObject->GetComponent<Camera>()->orthographic = true;
  cameraObject->GetComponent<Camera>()->orthographicSize = 2;
  const Color red{1, 0, 0, 1};
  ASSERT_NEAR(Text::kWorldUnitsPerFontUnit * 100, 1.0f, 1e-6) << "the bounds below assume it";

  struct Box {
    float x0, y0, x1, y1;  // world units on the plane z = 0
    bool Holds(Vector2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  };
  struct Case {
    const char* name;
    std::function<void(GameObject& label, Text& text)> build;
    Box allowed;                // no ink outside it
    std::vector<Box> required;  // ink in each
  };
  const Case cases[] = {
      {"centred on its position, a line one unit high", [](GameObject&, Text&) {},
       {-0.75f, -0.6f, 0.75f, 0.6f},
       {{-0.75f, -0.6f, -0.25f, 0.6f}, {0.25f, -0.6f, 0.75f, 0.6f}}},
      {"left aligned: starts at its position",
       [](GameObject&, Text& text) { text.alignment = Text::Alignment::left; },
       {-0.05f, -0.6f, 1.5f, 0.6f},
       {{0.0f, -0.6f, 0.4f, 0.6f}, {0.6f, -0.6f, 1.5f, 0.6f}}},
      {"right aligned: ends at its position",
       [](GameObject&, Text& text) { text.alignment = Text::Alignment::right; },
       {-1.5f, -0.6f, 0.05f, 0.6f},
       {{-1.5f, -0.6f, -0.6f, 0.6f}, {-0.4f, -0.6f, 0.0f, 0.6f}}},
      {"moved and half the size",
       [](GameObject& label, Text&) {
         label.transform().SetPosition({0.3f, 1, 0});
         label.transform().SetLocalScale(Vector3(0.5f));
       },
       {-0.1f, 0.7f, 0.7f, 1.3f},
       {{-0.1f, 0.7f, 0.2f, 1.3f}, {0.4f, 0.7f, 0.7f, 1.3f}}},
      {"turned a quarter about its facing axis: the line runs up the view",
       [](GameObject& label, Text&) { label.transform().SetEulerAngles({0, 0, 90}); },
       {-0.6f, -0.75f, 0.6f, 0.75f},
       {{-0.6f, -0.75f, 0.6f, -0.25f}, {-0.6f, 0.25f, 0.6f, 0.75f}}},
      {"a RectTransform's box wraps it onto two lines",
       [](GameObject& label, Text& text) {
         text.text = "Lb Lb";
         label.AddComponent<RectTransform>()->sizeDelta = {130, 240};
       },
       {-0.7f, -1.2f, 0.7f, 1.2f},
       {{-0.7f, 0.2f, 0.7f, 1.2f}, {-0.7f, -1.2f, 0.7f, -0.2f}}},
      {"an opaque wall in front hides its left half",
       [&](GameObject&, Text&) { AddQuad("Wall", {-1, 0, -1}, {2, 4}, {0, 0, 1, 1}); },
       {0.0f, -0.6f, 0.75f, 0.6f},
       {{0.25f, -0.6f, 0.75f, 0.6f}}},
      {"a sprite in front of it is drawn after it, over its left half",
       [&](GameObject&, Text&) {
         GameObject* wall = engine->CreateObject("Wall");
         wall->transform().SetPosition({-1, 0, -1});
         auto* sprite = wall->AddComponent<SpriteRenderer>();
         sprite->sprite = std::make_shared<Sprite>(Sprite{"Wall", SolidTexture(200, 400, {0, 0, 255, 255})});
       },
       {0.0f, -0.6f, 0.75f, 0.6f},
       {{0.25f, -0.6f, 0.75f, 0.6f}}},
      {"an opaque wall behind it does not: it is drawn over",
       [&](GameObject&, Text&) { AddQuad("Wall", {0, 0, 1}, {4, 4}, {0, 0, 1, 1}); },
       {-0.75f, -0.6f, 0.75f, 0.6f},
       {{-0.75f, -0.6f, -0.25f, 0.6f}, {0.25f, -0.6f, 0.75f, 0.6f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* label = engine->CreateObject("WorldLabel");
    Text* text = label->AddComponent<Text>();
    text->text = "Lb";
    text->fontSize = 100;
    text->color = red;
    c.build(*label, *text);
    const Texture picture = Frame();
    if (&c == &cases[0]) KeepPicture(picture, "world_text", GetParam());

    // Ink is the text's red over the background or the blue wall.
    int outside = 0, inText = 0;
    std::vector<int> inRequired(c.required.size(), 0);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const Color32 p = picture.At(x, y);
        if (p.r < 90) continue;
        const Vector2 world((static_cast<float>(x) + 0.5f) / kWidth * 2.25f - 1.125f,
                            (static_cast<float>(y) + 0.5f) / kHeight * 4.0f - 2.0f);
        if (!c.allowed.Holds(world)) ++outside;
        for (size_t i = 0; i < c.required.size(); ++i) inRequired[i] += c.required[i].Holds(world);
        inText += Near(p, {255, 0, 0, 255}, 12);
      }
    EXPECT_EQ(outside, 0);
    for (size_t i = 0; i < inRequired.size(); ++i) EXPECT_GT(inRequired[i], 20) << "required box " << i;
    EXPECT_GT(inText, 10) << "the glyphs' insides have the text's colour";
    EXPECT_GE(app->renderer().stats().worldDrawCalls, 1);

    engine->Destroy(label);
    if (GameObject* wall = engine->Find("Wall")) engine->Destroy(wall);
    engine->Step(kDt);
  }

  // A label under a canvas stays UI: it is not drawn a second time in the world.
  GameObject* canvas = AddCanvas();
  RectTransform* rect = AddRect(canvas, {0, 0}, {1080, 400}, "UiLabel");
  rect->gameObject().AddComponent<Text>()->text = "Lb";
  Frame();
  EXPECT_EQ(app->renderer().stats().worldDrawCalls, 0);
  EXPECT_EQ(app->renderer().stats().uiDrawCalls, 1);
}

// A RectMask clips the images under it to its rectangle, to the pixel, and nested masks to
// their overlap; what lies beside the masked part of the hierarchy is not clipped, and each
// change of the clipping rectangle starts a new draw call.
TEST_P(RendererTest, RectMaskClipsTheImagesUnderItToItsRectangle) {
  const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, yellow{1, 1, 0, 1};
  GameObject* canvas = AddCanvas();
  AddImage(canvas, {-400, 800}, {200, 200}, blue);  // before the mask
  // The canvas is 1080 x 1920 on 180 x 320 pixels: the mask covers pixels x 45..134, y 120..199.
  RectTransform* mask = AddRect(canvas, {0, 0}, {540, 480}, "Mask");
  mask->gameObject().AddComponent<RectMask>();
  AddImage(&mask->gameObject(), {0, 0}, {1080, 1920}, red);  // as large as the screen
  // The inner mask covers the outer one's top right quarter and as much again beyond it.
  RectTransform* inner = AddRect(&mask->gameObject(), {270, 240}, {540, 480}, "InnerMask");
  inner->gameObject().AddComponent<RectMask>();
  AddImage(&inner->gameObject(), {0, 0}, {1080, 1920}, green);
  AddImage(&mask->gameObject(), {0, 800}, {100, 100}, green);  // wholly outside: left out
  AddImage(canvas, {0, -700}, {400, 200}, yellow);              // after the mask, beside it
  const Texture picture = Frame();
  KeepPicture(picture, "rect_mask", GetParam());

  struct Probe {
    int x, y;
    Color expected;
    const char* what;
  };
  const Probe probes[] = {
      {90, 140, red, "inside the mask"},
      {45, 160, red, "its left column"},
      {44, 160, Background(), "just left of it"},
      {134, 125, red, "its right column"},
      {135, 125, Background(), "just right of it"},
      {60, 120, red, "its bottom row"},
      {60, 119, Background(), "just below it"},
      {60, 199, red, "its top row"},
      {60, 200, Background(), "just above it"},
      {120, 180, green, "inside both masks"},
      {90, 160, green, "the overlap's corner"},
      {89, 160, red, "beside the overlap, in the outer mask"},
      {150, 170, Background(), "inside the inner mask only"},
      {60, 230, Background(), "above both"},
      {30, 300, blue, "an image before the mask, unclipped"},
      {90, 30, yellow, "an image after the mask, unclipped"},
  };
  for (const Probe& probe : probes)
    EXPECT_TRUE(Near(picture.At(probe.x, probe.y), Opaque(probe.expected)))
        << probe.what << " at (" << probe.x << ", " << probe.y << ")";
  int redOutside = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (!(x >= 45 && x < 135 && y >= 120 && y < 200)) redOutside += Near(picture.At(x, y), {255, 0, 0, 255}, 8);
  EXPECT_EQ(redOutside, 0);
  EXPECT_EQ(app->renderer().stats().uiQuads, 4) << "the image wholly outside its mask is left out";
  EXPECT_EQ(app->renderer().stats().uiDrawCalls, 4) << "unclipped, outer mask, both masks, unclipped";

  // With the outer mask off, the red image covers the screen and the inner mask alone
  // clips the green one (pixels x 90..179, y 160..239).
  mask->gameObject().GetComponent<RectMask>()->SetEnabled(false);
  const Texture unmasked = Frame();
  EXPECT_TRUE(Near(unmasked.At(20, 100), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(unmasked.At(150, 230), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(unmasked.At(150, 250), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(unmasked.At(89, 200), {255, 0, 0, 255}));
}

// --- The game's own first screens -------------------------------------------------------

class GameScreensTest : public testing::GameWindowTest {};

INSTANTIATE_TEST_SUITE_P(Contexts, GameScreensTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(GameScreensTest, SplashShowsItsBackgroundAndTheVersionLabel) {
  const Texture picture = PictureAt(0.2, "splash");
  ASSERT_EQ(session->engine().activeSceneIndex(), kSplashScene);
  ASSERT_EQ(picture.width, 540);
  ASSERT_EQ(picture.height, 960);
  const Color32 background = Opaque(layout::kBackground);
  for (const auto& [fx, fy] : {std::pair{0.5f, 0.8f}, {0.1f, 0.9f}, {0.9f, 0.3f}, {0.02f, 0.02f}})
    EXPECT_TRUE(Near(testing::PixelAt(picture, fx, fy), background)) << "at (" << fx << ", " << fy << ")";

  const Rect label = ScreenRectOf("VersionLabel");
  int ink = 0;
  for (int y = static_cast<int>(label.min.y); y < static_cast<int>(label.max().y); ++y)
    for (int x = static_cast<int>(label.min.x); x < static_cast<int>(label.max().x); ++x)
      ink += !Near(picture.At(x, y), background, 24);
  EXPECT_GT(ink, 50) << "the version text inside its label";
  EXPECT_GT(DistinctColours(picture), 3u);
}

// The game scene's first two frames start every component and draw everything for the first
// time: the splash is what they show, and the third shows the start screen.
TEST_P(GameScreensTest, SplashShowsOverTheGameScenesFirstTwoFrames) {
  Engine& engine = session->engine();
  for (int frame = 0; frame < 600 && engine.activeSceneIndex() != kGameScene; ++frame) session->Frame(kFrameTime);
  ASSERT_EQ(engine.activeSceneIndex(), kGameScene);
  const Color32 background = Opaque(layout::kBackground);
  // The splash's background all over but for its title and version, nothing of the workshop.
  const auto splashShows = [&background](const Texture& picture) {
    size_t covered = 0;
    for (const Color32& p : picture.pixels) covered += Near(p, background);
    return covered * 10 >= picture.pixels.size() * 9;
  };
  for (int frame = 1; frame <= 2; ++frame) {
    session->Frame(kFrameTime);
    Texture picture;
    app->renderer().ReadFrame(picture);
    EXPECT_TRUE(splashShows(picture)) << "the game scene's frame " << frame;
    EXPECT_GT(app->renderer().stats().worldDrawCalls, 0) << "the game scene is drawn under it, frame " << frame;
  }
  const Texture start = PictureAt(engine.time().time + kFrameTime * 0.5, "start_screen_first_frame");
  EXPECT_FALSE(splashShows(start));
  EXPECT_GT(DistinctColours(start), 50u) << "the workshop and the start screen";
  EXPECT_FALSE(engine.Find("SplashCanvas"));
}

// The mean HSV saturation of a picture, 0 (grey) to 1.
double MeanSaturation(const Texture& picture) {
  double sum = 0;
  for (const Color32& p : picture.pixels) {
    const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
    sum += high > 0 ? static_cast<double>(high - low) / high : 0.0;
  }
  return picture.pixels.empty() ? 0 : sum / static_cast<double>(picture.pixels.size());
}

TEST_P(GameScreensTest, StartScreenShowsTheWorkshopInFullColourBehindTitleAndStart) {
  const Texture picture = PictureAt(2.0, "start_screen");
  ASSERT_EQ(session->engine().activeSceneIndex(), kGameScene);
  EXPECT_GT(DistinctColours(picture), 50u) << "a real picture, not a flat one";
  const Rect button = ScreenRectOf("StartButton");
  ASSERT_GT(button.size.x, 0);
  // The button's colour fills it (away from its label), and differs from what is beside it.
  const Color32 inButton = AtPoint(picture, button.min + button.size * Vector2(0.08f, 0.5f));
  const Color32 besideButton = AtPoint(picture, button.min + button.size * Vector2(-0.1f, 0.5f));
  EXPECT_TRUE(Near(inButton, Opaque(layout::kAccent), 12));
  EXPECT_FALSE(Near(inButton, besideButton, 24));

  // No veil washes the workshop out: the screen is as colourful as a pastel workshop is
  // (about 0.22 here; the 55 % pale veil it once had brought it to 0.15), and away from the title and the buttons
  // the frame is the world itself.
  EXPECT_GT(MeanSaturation(picture), 0.18) << "the start screen reads washed out";
  GameObject* panel = session->engine().Find("StartScreen");
  ASSERT_NE(panel, nullptr);
  panel->SetActive(false);
  session->engine().Step(0);
  Texture world;
  app->renderer().ReadFrame(world);
  panel->SetActive(true);
  for (const auto& [fx, fy] : {std::pair{0.1f, 0.6f}, {0.9f, 0.45f}, {0.5f, 0.45f}})
    EXPECT_TRUE(Near(testing::PixelAt(picture, fx, fy), testing::PixelAt(world, fx, fy), 4))
        << "at (" << fx << ", " << fy << ")";
}

TEST_P(GameScreensTest, TheMouseClicksTheStartButtonWhereItIsDrawn) {
  PictureAt(2.0, "before_start");
  GameObject* startButton = session->engine().Find("StartButton");
  ASSERT_NE(startButton, nullptr);
  int clicks = 0;
  startButton->GetComponent<Button>()->AddListener([&clicks] { ++clicks; });
  const Vector2 centre = ScreenRectOf("StartButton").center();
  const PixelRect view = app->window().view();
  // Window coordinates count from the top.
  const int x = view.x + static_cast<int>(centre.x),
            y = app->window().drawableHeight() - view.y - static_cast<int>(centre.y);
  for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(app->PumpEvents());
    session->Frame(kDt);
  }
  EXPECT_EQ(clicks, 1);
}

TEST_P(GameScreensTest, AfterStartTheHudShowsCountersMarkersAndButtons) {
  PictureAt(2.0, "before_hud");
  session->engine().Find("StartButton")->GetComponent<Button>()->Click();
  const Texture picture = PictureAt(4.0, "hud");
  ASSERT_FALSE(session->engine().FindIncludingInactive("StartScreen")->activeSelf());
  // Something is drawn inside each widget's rectangle that differs from the widget's edge.
  auto inked = [&](const Rect& r) {
    std::set<std::uint32_t> colours;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max().y); y += 2)
      for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max().x); x += 2) {
        const Color32 p = picture.At(std::clamp(x, 0, picture.width - 1), std::clamp(y, 0, picture.height - 1));
        colours.insert(p.r << 16 | p.g << 8 | p.b);
      }
    return colours.size();
  };
  for (const char* widget : {"CoinsText", "CoinIcon", "SettingsButton", "ReferenceImage", "RestartButton"})
    EXPECT_GT(inked(ScreenRectOf(widget)), 8u) << widget;
  // The first step marker shows "in progress", the others "waiting": they look different.
  UIManager& ui = *UIManager::instance;
  ASSERT_EQ(ui.stateImages.size(), 5u);
  const Vector2 first = ui.stateImages[0]->gameObject().GetComponent<RectTransform>()->ScreenRect().center();
  const Vector2 second = ui.stateImages[1]->gameObject().GetComponent<RectTransform>()->ScreenRect().center();
  EXPECT_FALSE(Near(AtPoint(picture, first), AtPoint(picture, second), 24));
}

// The locked colour cups carry a lock and a "Day N" label in the world: from the play
// camera the label is drawn below its cup, never over the colour, large enough to read and
// narrower than the cups' spacing.
TEST_P(GameScreensTest, LockedColourCupsShowTheirDayBadgeFromThePlayCamera) {
  PictureAt(2.0, "before_cups");
  session->engine().Find("StartButton")->GetComponent<Button>()->Click();
  PictureAt(4.0, "before_cups_hud");
  GameObject* row = session->engine().FindIncludingInactive("ColorCups");
  ASSERT_NE(row, nullptr);
  // As the colouring step shows them: the row in, the frame bar (drawn over them) out.
  row->SetActive(true);
  session->engine().Find("FrameBar")->SetActive(false);
  const Texture picture = PictureAt(5.0, "color_cups");
  const Camera* camera = Camera::Main(session->engine());
  ASSERT_NE(camera, nullptr);

  int seen = 0;
  for (int i = 0; i < row->transform().childCount(); ++i) {
    GameObject& cup = row->transform().GetChild(i)->gameObject();
    const auto* holder = cup.GetComponent<ColorCupHolder>();
    if (!holder || !holder->lockBadge) continue;
    Text* label = holder->lockBadge->GetComponentInChildren<Text>(true);
    ASSERT_NE(label, nullptr);
    const Vector3 at = camera->WorldToScreenPoint(label->transform().position());
    const Vector3 cupAt = camera->WorldToScreenPoint(cup.transform().position());
    const Vector3 cupStep = Vector3(layout::kCupSpacing * row->transform().lossyScale().x, 0, 0);
    const float spacing = std::abs(camera->WorldToScreenPoint(cup.transform().position() + cupStep).x - cupAt.x);
    // Only a badge wholly in view (the row slides to bring the others in).
    const float margin = 0.35f * spacing;  // half a label's width
    if (at.z <= 0 || at.x < margin || at.x > picture.width - margin || at.y < margin || at.y > picture.height - margin)
      continue;
    SCOPED_TRACE(cup.name());
    ++seen;
    // The label's ink: what changes when it is hidden.
    label->SetEnabled(false);
    session->engine().Step(0);
    Texture without;
    app->renderer().ReadFrame(without);
    label->SetEnabled(true);
    int x0 = picture.width, x1 = -1, y0 = picture.height, y1 = -1;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        if (!Near(picture.At(x, y), without.At(x, y), 24)) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    ASSERT_GE(x1, x0) << "the badge is drawn";
    EXPECT_GE(y1 - y0 + 1, 10) << "tall enough to read on a 960-pixel screen";
    EXPECT_LT(x1 - x0 + 1, spacing) << "narrower than the cups' spacing";
    EXPECT_LE(std::abs((x0 + x1) * 0.5f - at.x), 3) << "centred on its spot";
    // Screen rows run bottom-up: the label's ink stays below the cup's middle.
    EXPECT_LT(y1, cupAt.y) << "not printed over the cup's colour";
    EXPECT_NE(holder->lockBadge->transform().Find("Lock"), nullptr) << "a lock beside the day";
  }
  EXPECT_GT(seen, 0) << "a locked cup in view";
}

}  // namespace
}  // namespace lb

namespace lb {
namespace {

// A camera with a target texture draws only the layers of its mask, into the texture, once
// per request; the screen's cameras leave those layers out, and the texture then shows on
// the UI like any other.
TEST_P(RendererTest, ATargetCameraDrawsOnlyItsLayersIntoItsTextureOncePerRequest) {
  constexpr int kRigLayer = 9;
  Camera& screen = *AddCamera({0, 0, -10})->GetComponent<Camera>();
  screen.cullingMask &= ~Camera::LayerBit(kRigLayer);
  AddQuad("World", {0, 0, 0}, {40, 40}, {1, 0, 0, 1});
  MeshRenderer* rigQuad = AddQuad("RigQuad", {0, 0, -1}, {1, 1}, {0, 1, 0, 1});
  rigQuad->gameObject().SetLayer(kRigLayer);
  GameObject* pictureObject = AddCamera({0, 0, -10}, 0, false);
  Camera& picture = *pictureObject->GetComponent<Camera>();
  picture.orthographic = true;
  picture.orthographicSize = 1;
  picture.backgroundColor = {1, 1, 1, 1};
  picture.cullingMask = Camera::LayerBit(kRigLayer);
  picture.targetTexture = SolidTexture(32, 32, {255, 0, 255, 255});
  GameObject* canvas = AddCanvas();
  Image* shown = AddImage(canvas, {-300, -600}, {200, 200}, {1, 1, 1, 1});
  shown->sprite = std::make_shared<Sprite>(Sprite{"Picture", picture.targetTexture});
  const Texture& drawn = *picture.targetTexture;
  const std::uint64_t version = drawn.version;

  const Texture before = Frame();
  EXPECT_EQ(picture.renderedCount(), 0) << "not drawn unasked";
  EXPECT_EQ(drawn.version, version);
  EXPECT_TRUE(Near(testing::PixelAt(before, 0.5f, 0.5f), Opaque(Lit({1, 0, 0, 1})))) << "the screen leaves the rig out";

  picture.Render();
  picture.Render();  // two asks before a frame are one drawing
  const Texture after = Frame();
  EXPECT_EQ(picture.renderedCount(), 1);
  EXPECT_GT(drawn.version, version);
  EXPECT_TRUE(Near(drawn.At(16, 16), Opaque(Lit({0, 1, 0, 1})))) << "its own layer";
  EXPECT_TRUE(Near(drawn.At(1, 1), {255, 255, 255, 255})) << "its background, not the world behind";
  EXPECT_TRUE(Near(testing::PixelAt(after, 0.5f, 0.5f), Opaque(Lit({1, 0, 0, 1}))));
  const Rect onScreen = shown->gameObject().GetComponent<RectTransform>()->ScreenRect();
  EXPECT_TRUE(Near(At(after, onScreen.center()), Opaque(Lit({0, 1, 0, 1})))) << "the UI shows the drawing";

  rigQuad->material.color = {1, 1, 0, 1};
  Frame();
  EXPECT_TRUE(Near(drawn.At(16, 16), Opaque(Lit({0, 1, 0, 1})))) << "not redrawn every frame";
  picture.Render();
  Frame();
  EXPECT_EQ(picture.renderedCount(), 2);
  EXPECT_TRUE(Near(drawn.At(16, 16), Opaque(Lit({1, 1, 0, 1}))));

  // A light on the rig's layer lights the rig only.
  Light* rigLight = AddLight(Light::Kind::directional, {0, 0, -5});
  rigLight->gameObject().SetLayer(kRigLayer);
  rigLight->intensity = 0.4f;
  picture.Render();
  const Texture lit = Frame();
  EXPECT_GT(drawn.At(16, 16).r, Opaque(Lit({1, 1, 0, 1})).r + 40) << "lit by its own light";
  EXPECT_TRUE(Near(testing::PixelAt(lit, 0.5f, 0.5f), Opaque(Lit({1, 0, 0, 1})))) << "the screen is not";
}

}  // namespace
}  // namespace lb
