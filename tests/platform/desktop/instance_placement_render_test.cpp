// A lit mesh placed by its instance (the placement's rows, the normals' matrix made from
// them in the shader) looks as the same mesh moved on the CPU beforehand and drawn where it
// stands: stretched, turned, and mirrored, with normals that lean, lit from the side, so a
// wrong placement or a wrong normal shows in the colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "platform/camera.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/desktop_fixture.h"
#include "platform/desktop/engine_window_fixture.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace lb {
namespace {

using testing::GlFlavour;
using testing::Near;

struct Placement {
  const char* name;
  Vector3 at;
  Vector3 euler;
  Vector3 scale;
};

void PrintTo(const Placement& place, std::ostream* out) { *out << place.name; }

const Placement kPlacements[] = {
    {"Stretched", {0, 0, 0}, {0, 0, 0}, {3, 1, 0.5f}},
    {"TurnedAndStretched", {0.5f, -0.5f, 1}, {15, 40, 10}, {2, 0.6f, 0.4f}},
    {"Mirrored", {0, 0.5f, 0}, {0, -25, 0}, {-2, 1, 0.7f}},
};

// A quad facing the camera whose normals lean well away from its face: under a stretch
// only the inverse transpose turns them the way the surface now faces.
MeshRef LeaningQuad() {
  auto mesh = std::make_shared<Mesh>();
  mesh->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  mesh->normals.assign(4, glm::normalize(Vector3(0.6f, 0.3f, -0.75f)));
  mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh->indices = {0, 1, 2, 0, 2, 3};
  mesh->version = 1;
  return mesh;
}

class InstancePlacementTest
    : public testing::EngineWindowFixture<::testing::TestWithParam<std::tuple<GlFlavour, Placement>>> {
 protected:
  static constexpr int kWidth = 180, kHeight = 320;

  void SetUp() override {
    OpenEngineWindow(kWidth, kHeight, std::get<0>(GetParam()));
    if (!engine) return;
    GameObject* camera = engine->CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->transform().SetPosition({0, 0, -10});
    camera->AddComponent<Camera>();
    GameObject* key = engine->CreateObject("Key");
    key->transform().SetEulerAngles({20, 35, 0});
    key->AddComponent<Light>()->kind = Light::Kind::directional;
  }

  GameObject* Draw(const MeshRef& mesh) {
    GameObject* object = engine->CreateObject("Quad");
    auto* renderer = object->AddComponent<MeshRenderer>();
    renderer->mesh = mesh;
    renderer->material.color = {0.9f, 0.6f, 0.3f, 1};
    return object;
  }
  Texture Frame() {
    engine->Step(1.0f / 60.0f);
    Texture picture;
    app->renderer().ReadFrame(picture);
    return picture;
  }
  Color32 At(const Texture& picture, Vector3 world) const {
    const Vector3 screen = Camera::Main(*engine)->WorldToScreenPoint(world);
    return picture.At(std::clamp(static_cast<int>(screen.x), 0, picture.width - 1),
                      std::clamp(static_cast<int>(screen.y), 0, picture.height - 1));
  }
};

TEST_P(InstancePlacementTest, LooksAsTheMeshMovedBeforehand) {
  const Placement& place = std::get<1>(GetParam());
  const MeshRef quad = LeaningQuad();
  GameObject* placed = Draw(quad);
  placed->transform().SetPosition(place.at);
  placed->transform().SetEulerAngles(place.euler);
  placed->transform().SetLocalScale(place.scale);
  Frame();  // the first frame readies the smoothing
  const Texture byInstance = Frame();
  const Matrix4 model = placed->transform().localToWorldMatrix();
  engine->Destroy(placed);

  auto moved = std::make_shared<Mesh>(*quad);
  const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(model)));
  for (Vector3& p : moved->positions) p = Vector3(model * Vector4(p, 1.0f));
  for (Vector3& n : moved->normals) n = glm::normalize(normals * n);
  Draw(moved);
  const Texture beforehand = Frame();

  // Inside the quad, away from its edges, where rounding cannot move a pixel across one.
  for (const Vector2 corner : {Vector2(0, 0), Vector2(0.5f, 0.5f), Vector2(-0.5f, 0.3f), Vector2(0.4f, -0.6f)}) {
    const Vector3 world(model * Vector4(corner.x, corner.y, 0, 1));
    const Color32 a = At(byInstance, world), b = At(beforehand, world);
    EXPECT_TRUE(Near(a, b, 2)) << "at (" << corner.x << ", " << corner.y << "): by instance " << int(a.r) << ","
                               << int(a.g) << "," << int(a.b) << ", moved beforehand " << int(b.r) << "," << int(b.g)
                               << "," << int(b.b);
  }
  const Color32 lit = At(beforehand, Vector3(model * Vector4(0, 0, 0, 1)));
  EXPECT_GT(lit.r, 40) << "the quad is drawn and lit";
}

INSTANTIATE_TEST_SUITE_P(Placements, InstancePlacementTest,
                         ::testing::Combine(::testing::Values(GlFlavour::core, GlFlavour::es),
                                            ::testing::ValuesIn(kPlacements)),
                         [](const auto& info) {
                           return std::string(testing::FlavourName(std::get<0>(info.param))) + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace lb
