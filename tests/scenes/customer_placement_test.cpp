// Where the customer stands in the workshop, as the main camera sees her: face and
// shoulders over the workbench on the start screen, and no part of her in the crafting view
// (a body without its head poking in at the top of the bench reads as a fault).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "customer/character.h"
#include "platform/camera.h"
#include "platform/render.h"
#include "scenes/layout.h"

namespace lb {
namespace {

class CustomerPlacementTest : public testing::GameFixture {
 protected:
  GameObject& Customer() {
    CharcterHolder* holder = nullptr;
    for (GameObject* root : engine().RootObjects())
      for (CharcterHolder* found : root->GetComponentsInChildren<CharcterHolder>()) holder = found;
    EXPECT_NE(holder, nullptr) << "no customer in the scene";
    return holder->gameObject();
  }
  Vector3 Viewport(const Vector3& world) { return Camera::Main(engine())->WorldToViewportPoint(world); }
  Vector3 PartCentre(const char* part) {
    Transform* found = Customer().transform().Find(part);
    EXPECT_NE(found, nullptr) << part;
    return found ? found->position() : Vector3(0.0f);
  }
  static bool InView(const Vector3& viewport, float margin) {
    return viewport.z > 0 && viewport.x > -margin && viewport.x < 1 + margin && viewport.y > -margin &&
           viewport.y < 1 + margin;
  }
};

TEST_F(CustomerPlacementTest, OnTheStartScreenHerFaceAndShouldersShowOverTheBenchFacingThePlayer) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {  // every customer look comes up
    Launch(seed);
    StepSeconds(1);
    GameObject& customer = Customer();
    SCOPED_TRACE(customer.GetComponent<CharcterHolder>()->look);
    const Vector3 head = Viewport(PartCentre("Head"));
    const Vector3 left = Viewport(customer.transform().Find("ArmLeft")->position());
    const Vector3 right = Viewport(customer.transform().Find("ArmRight")->position());
    // Well inside the view, the face in its upper middle, not under the bottom buttons.
    EXPECT_TRUE(InView(head, -0.1f));
    EXPECT_GT(head.y, 0.55f);
    EXPECT_LT(head.y, 0.75f);
    EXPECT_NEAR(head.x, 0.5f, 0.05f);
    EXPECT_TRUE(InView(left, -0.1f));
    EXPECT_TRUE(InView(right, -0.1f));
    // Above the workbench's far edge as seen from here: the bench hides her below the waist,
    // never the shoulders.
    const Vector3 benchEdge = Viewport({0, layout::kBenchTop, layout::kBenchMax.z});
    EXPECT_GT(left.y, benchEdge.y + 0.05f);
    EXPECT_GT(right.y, benchEdge.y + 0.05f);
    // The head is large enough to read as a face: a tenth of the screen's height or more.
    const Vector3 crown = Viewport(PartCentre("Head") + Vector3(0, layout::kHeadRadius * layout::kHeadScale * layout::kCustomerScale, 0));
    EXPECT_GT((crown.y - head.y) * 2, 0.09f);
    // She faces the camera: her eyes are nearer it than the middle of her head.
    const MeshRenderer* eyes = customer.transform().Find("Head/Eyes")->gameObject().GetComponent<MeshRenderer>();
    ASSERT_TRUE(eyes && eyes->mesh);
    Vector3 lo, hi;
    eyes->mesh->Bounds(lo, hi);
    EXPECT_LT(Viewport(eyes->transform().TransformPoint((lo + hi) * 0.5f)).z, head.z - 0.1f);
    session.reset();
  }
}

TEST_F(CustomerPlacementTest, NoPartOfHerComesIntoTheCraftingView) {
  Launch();
  Tap("StartButton");
  StepSeconds(2);  // the camera has glided over the bench
  CharcterHolder* holder = Customer().GetComponent<CharcterHolder>();
  ASSERT_NE(holder, nullptr);
  // Through her moods: the idle bob, holding out her arms, walking on the spot.
  struct Pose {
    const char* name;
    void (*set)(CharcterHolder&);
  };
  const Pose poses[] = {{"idle", [](CharcterHolder&) {}},
                        {"hold", [](CharcterHolder& c) { c.MakeCharcterHoldImd(); }},
                        {"walk", [](CharcterHolder& c) { c.SetWalkState(true); }}};
  for (const Pose& pose : poses) {
    pose.set(*holder);
    for (int sample = 0; sample < 8; ++sample) {
      StepSeconds(0.25);
      for (MeshRenderer* part : Customer().GetComponentsInChildren<MeshRenderer>()) {
        ASSERT_TRUE(part->mesh);
        for (const Vector3& vertex : part->mesh->positions) {
          const Vector3 seen = Viewport(part->transform().TransformPoint(vertex));
          // The zoom only narrows the view from here, so the rest field of view is the widest.
          ASSERT_FALSE(InView(seen, 0.01f))
              << pose.name << ": " << part->gameObject().Path() << " at (" << seen.x << ", " << seen.y << ")";
        }
      }
    }
  }
}

}  // namespace
}  // namespace lb
