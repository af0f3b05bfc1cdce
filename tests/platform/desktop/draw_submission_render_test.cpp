// How the GL renderer submits meshes, on its real path offscreen under both GL flavours:
// meshes that share a mesh drawn as one instanced call look exactly as drawn one by one,
// what blends keeps its back-to-front order when neighbours share a call, static scenery
// merged into one call follows a moved member, and a preload uploads ahead of the frame
// that first shows what it holds, and the programs readied ahead are readied for the smoothed
// frame that draws with them. Also the game itself: its splash leaves the game scene's first
// frame nothing to upload.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/allocation_counter.h"
#include "app/game_session.h"
#include "platform/camera.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/desktop_fixture.h"
#include "platform/desktop/engine_window_fixture.h"
#include "platform/desktop/game_window_fixture.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "scenes/content.h"

namespace lb {
namespace {

using testing::GlFlavour;
using testing::Near;
using testing::Opaque;
using testing::Over;
using testing::QuadMesh;

constexpr float kDt = 1.0f / 60.0f;

// A bare engine drawn by the real renderer into a 180 x 320 offscreen window, a camera at
// z = -10 looking along +z.
class DrawSubmissionTest : public testing::EngineWindowFixture<::testing::TestWithParam<GlFlavour>> {
 protected:
  static constexpr int kWidth = 180, kHeight = 320;

  void SetUp() override {
    OpenEngineWindow(kWidth, kHeight, GetParam());
    if (!engine) return;
    GameObject* camera = engine->CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->transform().SetPosition({0, 0, -10});
    camera->AddComponent<Camera>();
  }

  MeshRenderer* AddMesh(const char* name, const MeshRef& mesh, Vector3 position, Color color) {
    GameObject* object = engine->CreateObject(name);
    object->transform().SetPosition(position);
    auto* renderer = object->AddComponent<MeshRenderer>();
    renderer->mesh = mesh;
    renderer->material.color = color;
    return renderer;
  }
  Texture Frame() {
    engine->Step(kDt);
    Texture picture;
    app->renderer().ReadFrame(picture);
    return picture;
  }
  Color32 WorldPixel(const Texture& picture, Vector3 world) const {
    const Vector3 screen = Camera::Main(*engine)->WorldToScreenPoint(world);
    return picture.At(std::clamp(static_cast<int>(screen.x), 0, picture.width - 1),
                      std::clamp(static_cast<int>(screen.y), 0, picture.height - 1));
  }
  // A material colour under ambient light only.
  Color Lit(const Color& c) const {
    const Color& a = app->renderer().settings().ambient;
    return {c.r * a.r, c.g * a.g, c.b * a.b, c.a};
  }
  // The pixels of two pictures that differ by more than the tolerance.
  static int Differing(const Texture& a, const Texture& b, int tolerance = 2) {
    int count = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
      if (!Near(a.pixels[i], b.pixels[i], tolerance)) ++count;
    return count;
  }

};

INSTANTIATE_TEST_SUITE_P(Contexts, DrawSubmissionTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(DrawSubmissionTest, MeshesSharingAMeshAreOneCallAndLookAsDrawnOneByOne) {
  // Six flakes of one mesh, each its own colour, place, turn and stretch, lit by a key light
  // from the side (so a wrong per-instance normal shows), beside one other mesh.
  GameObject* key = engine->CreateObject("Key");
  key->transform().SetEulerAngles({20, 35, 0});
  key->AddComponent<Light>()->kind = Light::Kind::directional;
  const MeshRef flake = QuadMesh({1, 1});
  struct Flake {
    Vector3 at;
    Color color;
    Vector3 euler;
    Vector3 scale;
  };
  const Flake flakes[] = {
      {{-2, 3, 0}, {1, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}},
      {{0, 3, 0}, {0, 1, 0, 1}, {0, 0, 30}, {1.5f, 0.8f, 1}},
      {{2, 3, 0}, {0, 0, 1, 1}, {25, 0, 0}, {1, 1, 1}},
      {{-2, 0, 0}, {1, 1, 0, 1}, {0, -30, 0}, {0.7f, 1.4f, 1}},
      {{0, 0, 0}, {0, 1, 1, 1}, {10, 20, 45}, {1, 1, 1}},
      {{2, 0, 0}, {1, 0, 1, 1}, {0, 0, -15}, {1.2f, 1.2f, 1}},
  };
  for (const Flake& f : flakes) {
    MeshRenderer* renderer = AddMesh("Flake", flake, f.at, f.color);
    renderer->transform().SetEulerAngles(f.euler);
    renderer->transform().SetLocalScale(f.scale);
  }
  AddMesh("Other", QuadMesh({1, 1}), {0, -3, 0}, {0.5f, 0.5f, 0.5f, 1});

  const Texture batched = Frame();
  const int batchedCalls = app->renderer().stats().worldDrawCalls;
  EXPECT_EQ(app->renderer().stats().meshInstances, 7);
  app->renderer().SetBatching(false);
  const Texture oneByOne = Frame();
  const int separateCalls = app->renderer().stats().worldDrawCalls;

  EXPECT_EQ(batchedCalls, 2) << "the six flakes in one call, the other mesh in its own";
  EXPECT_EQ(separateCalls, 7);
  EXPECT_EQ(Differing(batched, oneByOne), 0) << "instanced drawing changed the picture";

  // Each flake where it stands, in its own colour; nothing between them.
  app->renderer().SetBatching(true);
  key->SetActive(false);
  const Texture flat = Frame();
  for (const Flake& f : flakes)
    EXPECT_TRUE(Near(WorldPixel(flat, f.at), Opaque(Lit(f.color)))) << "flake at " << f.at.x << ", " << f.at.y;
  EXPECT_TRUE(Near(WorldPixel(flat, {-1, 1.5f, 0}), Opaque(app->renderer().settings().background)));
}

TEST_P(DrawSubmissionTest, BlendedMeshesStayBackToFrontWhenNeighboursShareACall) {
  const Color wall{1, 0, 0, 1}, nearC{0, 0, 1, 0.5f}, middle{0, 1, 0, 0.5f}, farC{1, 1, 0, 0.5f};
  AddMesh("Wall", QuadMesh({40, 40}), {0, 0, 6}, wall);
  const MeshRef shared = QuadMesh({2, 2});
  // Made out of depth order. Near and far share a mesh, the middle one is another mesh, so
  // joining near and far into one call would draw near under middle.
  AddMesh("Near", shared, {0, 0, 2}, nearC);
  AddMesh("Far", shared, {0, 0, 4}, farC);
  AddMesh("Middle", QuadMesh({2, 2}), {0, 0, 3}, middle);
  const Texture picture = Frame();
  const Color expected = Over(Lit(nearC), Over(Lit(middle), Over(Lit(farC), Lit(wall))));
  EXPECT_TRUE(Near(WorldPixel(picture, {0, 0, 2}), Opaque(expected)));
  EXPECT_EQ(app->renderer().stats().worldDrawCalls, 4);

  // With nothing between them, two of one mesh share a call and keep their order.
  for (GameObject* root : engine->RootObjects())
    if (root->name() == "Middle") engine->Destroy(root);
  AddMesh("Nearest", shared, {0.5f, 0, 1}, middle);
  const Texture shared3 = Frame();
  EXPECT_EQ(app->renderer().stats().worldDrawCalls, 2) << "the wall, then three of one mesh in one call";
  EXPECT_TRUE(Near(WorldPixel(shared3, {0.2f, 0, 2}), Opaque(Over(Lit(middle), Over(Lit(nearC), Over(Lit(farC), Lit(wall)))))))
      << "nearest over near over far";
}

TEST_P(DrawSubmissionTest, StaticSceneryIsOneCallAndFollowsAMovedPiece) {
  const Color floor{0.2f, 0.8f, 0.2f, 1}, bench{0.8f, 0.5f, 0.2f, 1}, box{0.2f, 0.3f, 0.9f, 1};
  AddMesh("Floor", QuadMesh({3, 1}), {0, -3, 1}, floor)->isStatic = true;
  AddMesh("Bench", QuadMesh({2, 2}), {-1, 1, 1}, bench)->isStatic = true;
  MeshRenderer* boxRenderer = AddMesh("Box", QuadMesh({1, 1}), {1.5f, 1, 1}, box);
  boxRenderer->isStatic = true;
  AddMesh("Moving", QuadMesh({1, 1}), {0, 4, 1}, {1, 1, 1, 1});

  Frame();
  const Texture merged = Frame();
  EXPECT_EQ(app->renderer().stats().worldDrawCalls, 2) << "the three static pieces in one call, the other alone";
  EXPECT_EQ(app->renderer().stats().staticMerges, 0) << "merged once, then kept";
  EXPECT_TRUE(Near(WorldPixel(merged, {0, -3, 1}), Opaque(Lit(floor))));
  EXPECT_TRUE(Near(WorldPixel(merged, {-1, 1, 1}), Opaque(Lit(bench))));
  EXPECT_TRUE(Near(WorldPixel(merged, {1.5f, 1, 1}), Opaque(Lit(box))));

  // A static piece that moves after all is drawn where it is now.
  boxRenderer->transform().SetPosition({1.5f, -1.5f, 1});
  const Texture moved = Frame();
  EXPECT_GT(app->renderer().stats().staticMerges, 0);
  EXPECT_TRUE(Near(WorldPixel(moved, {1.5f, -1.5f, 1}), Opaque(Lit(box))));
  EXPECT_TRUE(Near(WorldPixel(moved, {1.5f, 1, 1}), Opaque(app->renderer().settings().background)));

  app->renderer().SetBatching(false);
  const Texture unmerged = Frame();
  EXPECT_EQ(app->renderer().stats().worldDrawCalls, 4);
  EXPECT_EQ(Differing(moved, unmerged), 0) << "merging changed the picture";
}

TEST_P(DrawSubmissionTest, APreloadUploadsAheadAndTheFrameThatShowsItUploadsNothing) {
  std::vector<MeshRef> meshes;
  for (int i = 0; i < 3; ++i) meshes.push_back(QuadMesh({1.0f + static_cast<float>(i) * 0.1f, 1}));
  const TextureRef picture = std::make_shared<Texture>(8, 8, Color32{255, 255, 255, 255});
  picture->version = 1;
  GameObject* holder = engine->CreateObject("Preload");
  auto* preload = holder->AddComponent<RenderPreload>();
  preload->meshes = meshes;
  preload->textures = {picture};
  for (int frame = 0; frame < 30; ++frame) Frame();
  for (const MeshRef& mesh : meshes) EXPECT_TRUE(app->renderer().HasUploaded(*mesh));
  EXPECT_TRUE(app->renderer().HasUploaded(*picture));

  engine->Destroy(holder);
  const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    MeshRenderer* renderer = AddMesh("Shown", meshes[static_cast<size_t>(i)],
                                     {static_cast<float>(i - 1) * 2, 0, 0}, colours[i]);
    renderer->material.mainTexture = picture;
  }
  const Texture shown = Frame();
  EXPECT_EQ(app->renderer().stats().meshUploads, 0);
  EXPECT_EQ(app->renderer().stats().textureUploads, 0);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Near(WorldPixel(shown, {static_cast<float>(i - 1) * 2, 0, 0}), Opaque(Lit(colours[i]))));

  // A preloaded mesh changed before it is shown is uploaded again when it is.
  meshes[0]->positions[0].x -= 0.2f;
  ++meshes[0]->version;
  Frame();
  EXPECT_EQ(app->renderer().stats().meshUploads, 1);
}

// The driver readies a program anew for each framebuffer it draws into (llvmpipe compiles one
// for the 4-sample frame apart from the window's), thousands of allocations on the drawing
// thread: the first opaque mesh, blended mesh and burst drawn after the readying frames, into
// the smoothed frame, take none of that.
TEST_P(DrawSubmissionTest, ProgramsAreReadiedForTheSmoothedFrame) {
  engine->app().SetAntiAliasing(true);
  // The programs are readied while a scene preloads what it will draw, as the splash does.
  engine->CreateObject("Preload")->AddComponent<RenderPreload>();
  for (int frame = 0; frame < 30; ++frame) Frame();  // the readying draws, one a frame
  ASSERT_GT(app->renderer().frameSamples(), 1) << "the frame is smoothed";
  const auto firstFrameOf = [this](const char* what, const std::function<void()>& add) {
    add();
    const std::uint64_t before = AllocationsOnThisThread();
    Frame();
    const std::uint64_t allocations = AllocationsOnThisThread() - before;
    EXPECT_LT(allocations, 400u) << what << "'s first frame";
  };
  firstFrameOf("an opaque mesh", [this] { AddMesh("Opaque", QuadMesh({2, 2}), {-2, 2, 0}, {1, 0, 0, 1}); });
  firstFrameOf("a blended mesh", [this] { AddMesh("Blended", QuadMesh({2, 2}), {2, 2, 0}, {0, 0, 1, 0.5f}); });
  // A picked photo is any size: the driver builds apart for textures whose sides are not
  // powers of two. The photo pendant's first frame allocated 44,000 times for that.
  firstFrameOf("a mesh showing a photo", [this] {
    AddMesh("Photo", QuadMesh({2, 2}), {-2, -2, 0}, {1, 1, 1, 1})->material.mainTexture =
        std::make_shared<Texture>(300, 225, Color32{200, 120, 40, 255});
  });
  firstFrameOf("a blended mesh showing a photo", [this] {
    AddMesh("Veiled", QuadMesh({2, 2}), {2, -2, 0}, {1, 1, 1, 0.5f})->material.mainTexture =
        std::make_shared<Texture>(90, 150, Color32{40, 120, 200, 255});
  });
  firstFrameOf("a burst", [this] {
    auto* burst = engine->CreateObject("Burst")->AddComponent<ParticleSystem>();
    burst->startSize = 0.5f;
    burst->Play();
  });
}

// The game from its splash: by the game scene's first frame every generated mesh and every
// sprite is on the GPU, and that frame uploads no mesh.
using GameStartTest = testing::GameWindowTest;

INSTANTIATE_TEST_SUITE_P(Contexts, GameStartTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(GameStartTest, TheSplashUploadsWhatTheGameSceneDraws) {
  Engine& engine = session->engine();
  for (int frame = 0; frame < 600 && engine.activeSceneIndex() != kGameScene; ++frame) session->Frame(kFrameTime);
  ASSERT_EQ(engine.activeSceneIndex(), kGameScene);
  const GameContent& content = session->content();
  for (const auto& [name, mesh] : content.meshes->meshes)
    EXPECT_TRUE(app->renderer().HasUploaded(*mesh)) << "mesh " << name;
  for (const auto& [name, sprite] : content.sprites)
    if (sprite->texture) EXPECT_TRUE(app->renderer().HasUploaded(*sprite->texture)) << "sprite " << name;
  session->Frame(kFrameTime);
  EXPECT_EQ(app->renderer().stats().meshUploads, 0);
  EXPECT_GT(app->renderer().stats().worldDrawCalls, 0) << "the game scene is drawn";
}

}  // namespace
}  // namespace lb
