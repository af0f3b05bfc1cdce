// Placement in the scene: world values through nested parents, re-parenting with and
// without keeping the world placement, sibling order, path look-ups and Euler angles.

#include "platform/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "platform/engine.h"

namespace lb {
namespace {

constexpr float kTolerance = 1e-4f;

void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Two rotations are the same when their quaternions agree up to sign.
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected, const std::string& what) {
  // For unit quaternions the absolute dot product is the cosine of half the angle between the
  // rotations. A full turn gives -1 against the identity, which abs maps to 1. Because the cosine
  // is flat near zero, this tolerance accepts differences of up to about 1.6 degrees.
  EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, kTolerance) << what;
}

// The defaults are the identity placement, so a case can leave out trailing members or write {}
// for a parent that changes nothing.
struct Placement {
  Vector3 position{0.0f};
  Vector3 euler{0.0f};
  Vector3 scale{1.0f};
};

// Sets local values, so the resulting world placement depends on the parent t has.
void Place(Transform& t, const Placement& p) {
  t.SetLocalPosition(p.position);
  t.SetLocalEulerAngles(p.euler);
  t.SetLocalScale(p.scale);
}

class TransformTest : public testing::Test {
 protected:
  // A null parent makes a root. The objects live in the fixture's engine, so tests hold plain
  // references and delete nothing.
  Transform& Make(const std::string& name, Transform* parent = nullptr) {
    return engine.CreateObject(name, parent)->transform();
  }
  // gtest builds a new fixture for each test, so each starts with an empty scene. The root sibling
  // indices expected further down depend on that.
  Engine engine{EngineOptions{.echoLog = false}};
};

// ---------------------------------------------------------------------------------------
// World placement through a chain of parents

struct ChainCase {
  const char* name;
  Placement grandparent;
  Placement parent;
  // In the parent's space. The child's own rotation and scale keep their defaults until the test
  // sets a rotation at its end.
  Vector3 childLocal;
  Vector3 expectedWorld;
  Vector3 expectedForward;  // the child's forward, which only the rotations turn
};
// gtest finds this by argument-dependent lookup and prints the case name in failures instead of
// the raw bytes of the struct.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class ChainTest : public TransformTest, public testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTest, WorldValuesComposeEveryParent) {
  const ChainCase& c = GetParam();
  Transform& grandparent = Make("Grandparent");
  Transform& parent = Make("Parent", &grandparent);
  Transform& child = Make("Child", &parent);
  // The ancestors are placed after the child was attached, so the child's world values must follow
  // later changes to its parents.
  Place(grandparent, c.grandparent);
  Place(parent, c.parent);
  child.SetLocalPosition(c.childLocal);

  ExpectNear(child.position(), c.expectedWorld, "position");
  ExpectNear(child.forward(), c.expectedForward, "forward");
  // The child's own scale is 1, so its world scale is the component-wise product of the two
  // ancestors' scales.
  ExpectNear(child.lossyScale(), c.grandparent.scale * c.parent.scale, "lossy scale");
  ExpectNear(parent.InverseTransformPoint(child.position()), c.childLocal, "inverse");

  // Setting the world values back gives the same local ones.
  const Vector3 world = child.position();
  // Moves the child away first; otherwise a SetPosition that did nothing would still pass the next
  // check.
  child.SetLocalPosition({9, 9, 9});
  child.SetPosition(world);
  ExpectNear(child.localPosition(), c.childLocal, "SetPosition");
  const Quaternion goal = Euler(10, 20, 30);
  child.SetRotation(goal);
  // SetRotation takes a world rotation, so in the yawed, pitched and mixed cases the parents' turn
  // has to be undone when it is stored locally.
  ExpectSameRotation(child.rotation(), goal, "SetRotation");
}

// "mixed" traced from the inside out: the parent's yaw turns (0, 0, 1) into (1, 0, 0), its offset
// makes that (2, 0, 0), the grandparent's scale of 2 gives (4, 0, 0) and its position (4, 5, 0).
// In "scaled", (1, 1, 1) plus the offset (1, 1, 1) is (2, 2, 2), which the scale (2, 3, 4) turns
// into (4, 6, 8).
INSTANTIATE_TEST_SUITE_P(
    Parents, ChainTest,
    testing::Values(
        ChainCase{"identity", {}, {}, {1, 2, 3}, {1, 2, 3}, {0, 0, 1}},
        ChainCase{"translated", {{10, 0, 0}}, {{0, 5, 0}}, {1, 0, 0}, {11, 5, 0}, {0, 0, 1}},
        // Turning 90 degrees about y sends +x to -z and +z (forward) to +x.
        ChainCase{"yawed", {}, {{0, 0, 0}, {0, 90, 0}}, {1, 0, 0}, {0, 0, -1}, {1, 0, 0}},
        // Pitching 90 degrees about x sends forward down.
        ChainCase{"pitched", {{0, 0, 0}, {90, 0, 0}}, {}, {0, 0, 2}, {0, -2, 0}, {0, -1, 0}},
        ChainCase{"scaled", {{0, 0, 0}, {0, 0, 0}, {2, 3, 4}}, {{1, 1, 1}}, {1, 1, 1}, {4, 6, 8}, {0, 0, 1}},
        // The grandparent's scale also stretches the parent's offset.
        ChainCase{"mixed", {{0, 5, 0}, {0, 0, 0}, {2, 2, 2}}, {{1, 0, 0}, {0, 90, 0}}, {0, 0, 1}, {4, 5, 0},
                  {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Re-parenting

struct ReparentCase {
  const char* name;
  bool worldPositionStays;
  bool toRoot;  // move from the parent back to the scene root
};
void PrintTo(const ReparentCase& c, std::ostream* os) { *os << c.name; }

class ReparentTest : public TransformTest, public testing::WithParamInterface<ReparentCase> {};

TEST_P(ReparentTest, KeepsWorldOrLocalPlacementAsAsked) {
  const ReparentCase& c = GetParam();
  Transform& holder = Make("Holder");
  // The scale is uniform because a rotated child under a non-uniform scale would be sheared, and a
  // position, rotation and scale could not then reproduce its world placement exactly.
  Place(holder, {{1, 1, 1}, {0, 90, 0}, {2, 2, 2}});
  Transform& item = Make("Item");
  Place(item, {{3, 4, 5}, {0, 45, 0}, {2, 2, 2}});
  // For a move to the root, the item first goes under the holder with its world placement kept.
  // Its local values then differ from its world ones, for instance a local scale of 1 against a
  // world scale of 2, so the two modes give different results.
  if (c.toRoot) item.SetParent(&holder, true);

  // Both sets of values are taken after the preparatory move and before the one under test.
  const Vector3 worldPos = item.position();
  const Quaternion worldRot = item.rotation();
  const Vector3 worldScale = item.lossyScale();
  const Vector3 localPos = item.localPosition();
  const Quaternion localRot = item.localRotation();
  const Vector3 localScale = item.localScale();

  Transform* target = c.toRoot ? nullptr : &holder;
  item.SetParent(target, c.worldPositionStays);
  EXPECT_EQ(item.parent(), target);
  EXPECT_EQ(holder.childCount(), c.toRoot ? 0 : 1);
  // Keeping the world placement under the holder halves the item's local scale from 2 to 1.
  // Keeping the local one lets the holder act on it: (3, 4, 5) doubles to (6, 8, 10), turns to
  // (10, 8, -6) and lands at (11, 9, -5).
  if (c.worldPositionStays) {
    ExpectNear(item.position(), worldPos, "world position");
    ExpectSameRotation(item.rotation(), worldRot, "world rotation");
    ExpectNear(item.lossyScale(), worldScale, "world scale");
  } else {
    ExpectNear(item.localPosition(), localPos, "local position");
    ExpectSameRotation(item.localRotation(), localRot, "local rotation");
    ExpectNear(item.localScale(), localScale, "local scale");
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ReparentTest,
                         testing::Values(ReparentCase{"worldStaysUnder", true, false},
                                         ReparentCase{"localKeptUnder", false, false},
                                         ReparentCase{"worldStaysToRoot", true, true},
                                         ReparentCase{"localKeptToRoot", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, ReparentingMovesTheChildBetweenChildLists) {
  Transform& a = Make("A");
  Transform& b = Make("B");
  Transform& child = Make("Child", &a);
  Transform& grandchild = Make("Grandchild", &child);
  // The child must leave A's list and join B's in this one call, and its own child must not be
  // touched.
  child.SetParent(&b);
  EXPECT_EQ(a.childCount(), 0);
  ASSERT_EQ(b.childCount(), 1);
  EXPECT_EQ(b.GetChild(0), &child);
  EXPECT_EQ(grandchild.parent(), &child) << "descendants travel along";
  EXPECT_TRUE(grandchild.IsChildOf(b));
  EXPECT_FALSE(grandchild.IsChildOf(a));
  // The root is the topmost ancestor, so moving the child changes it for the grandchild too.
  EXPECT_EQ(&grandchild.root(), &b);
}

// ---------------------------------------------------------------------------------------
// Sibling order and look-ups

TEST_F(TransformTest, SiblingIndexOrdersChildren) {
  Transform& list = Make("List");
  Transform& a = Make("A", &list);
  Transform& b = Make("B", &list);
  Transform& c = Make("C", &list);
  // Joins the names in child-list order, so a whole ordering can be compared as one short string.
  auto order = [&list] {
    std::string names;
    for (int i = 0; i < list.childCount(); ++i) names += list.GetChild(i)->gameObject().name();
    return names;
  };
  EXPECT_EQ(order(), "ABC");
  EXPECT_EQ(c.GetSiblingIndex(), 2);

  struct Move {
    Transform* who;
    int index;
    const char* expected;
  };
  // The moves build on one another, each starting from the order the last one left. The index is
  // the position after the move: in "CAB", moving C to 1 gives "ACB". An index past the end, such
  // as 99, puts the object last, and so does -1.
  const Move moves[] = {
      {&c, 0, "CAB"}, {&c, 1, "ACB"}, {&a, 2, "CBA"}, {&b, 99, "CAB"}, {&c, -1, "ABC"},
  };
  for (const Move& m : moves) {
    m.who->SetSiblingIndex(m.index);
    EXPECT_EQ(order(), m.expected) << m.who->gameObject().name() << " to " << m.index;
  }
  a.SetAsLastSibling();
  EXPECT_EQ(order(), "BCA");
  EXPECT_EQ(a.GetSiblingIndex(), 2);
  EXPECT_EQ(b.GetSiblingIndex(), 0);

  // Roots are ordered by creation.
  Transform& other = Make("Other");
  // Objects without a parent have sibling indices as well, counted among the roots of this test's
  // scene.
  EXPECT_EQ(list.GetSiblingIndex(), 0);
  EXPECT_EQ(other.GetSiblingIndex(), 1);
}

TEST_F(TransformTest, FindFollowsAPathOfChildNames) {
  Transform& canvas = Make("Canvas");
  Transform& panel = Make("Panel", &canvas);
  Make("Title", &panel);
  // A second "Panel": the path must look past the first one that lacks the rest.
  Transform& panel2 = Make("Panel", &canvas);
  Transform& button = Make("Button", &panel2);
  Transform& label = Make("Label", &button);

  struct Case {
    const char* path;
    Transform* expected;
  };
  // "Panel" alone gives the first match. "Panel/Button" has to go back and try the second Panel,
  // because the first holds just a Title. Each name is matched against direct children, so
  // "Button" is not found from the canvas.
  const Case cases[] = {
      {"Panel", &panel},
      {"Panel/Button", &button},
      {"Panel/Button/Label", &label},
      {"Panel/Missing", nullptr},
      {"Button", nullptr},  // not a direct child
      {"", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(canvas.Find(c.path), c.expected) << '"' << c.path << '"';
}

// ---------------------------------------------------------------------------------------
// Rotations

struct EulerCase {
  Vector3 degrees;
  Vector3 expectedAngles;  // as eulerAngles reports them, each in 0..360
};
void PrintTo(const EulerCase& c, std::ostream* os) {
  *os << "(" << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z << ")";
}

// These tests need no scene, so they use plain gtest rather than the fixture with an engine.
class EulerTest : public testing::TestWithParam<EulerCase> {};

TEST_P(EulerTest, EulerAnglesInvertEuler) {
  const EulerCase& c = GetParam();
  const Quaternion q = Euler(c.degrees);
  const Vector3 angles = EulerAngles(q);
  // The range is half-open: an angle of 360 must be reported as 0.
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_GE(angles[axis], 0.0f);
    EXPECT_LT(angles[axis], 360.0f);
  }
  // Compared as rotations, because different angles can describe the same one.
  ExpectSameRotation(Euler(angles), q, "round trip");
  ExpectNear(angles, c.expectedAngles, "angles");
}

// A yaw of -1e-6 guards the wrap to 0..360: in float, 360 - 1e-6 rounds to exactly 360, which is
// out of range, so 0 is expected. With pitch at -90, yaw and roll turn about the same vertical
// line and cannot be told apart, so a roll of 20 comes back as a yaw of 20 with no roll.
INSTANTIATE_TEST_SUITE_P(Angles, EulerTest,
                         testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{30, 0, 0}, {30, 0, 0}},
                                         EulerCase{{0, 45, 0}, {0, 45, 0}}, EulerCase{{0, 0, 60}, {0, 0, 60}},
                                         EulerCase{{10, 20, 30}, {10, 20, 30}},
                                         EulerCase{{-30, 0, 0}, {330, 0, 0}},
                                         EulerCase{{0, -10, 0}, {0, 350, 0}},
                                         EulerCase{{0, 360, 0}, {0, 0, 0}},
                                         EulerCase{{0, -1e-6f, 0}, {0, 0, 0}},
                                         // Straight up or down: yaw and roll fold into yaw.
                                         EulerCase{{90, 30, 0}, {90, 30, 0}}, EulerCase{{-90, 0, 20}, {270, 20, 0}}));

TEST_F(TransformTest, RotateTurnsAboutTheObjectsOwnAxes) {
  Transform& t = Make("Spinner");
  t.SetEulerAngles({0, 90, 0});  // forward is now +x, the object's right is -z
  t.Rotate({90, 0, 0});          // pitch about its own right axis: forward goes down
  // A pitch about the world's x axis would leave forward at +x, so pointing down shows that the
  // object's own axis was used. Right is that axis and therefore stays where it was.
  ExpectNear(t.forward(), {0, -1, 0}, "forward");
  ExpectNear(t.right(), {0, 0, -1}, "right");
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
  Transform& parent = Make("Rig");
  // A turned parent shows that LookAt aims in world space: storing the world rotation as the local
  // one would be 30 degrees off.
  parent.SetEulerAngles({0, 30, 0});
  Transform& eye = Make("Eye", &parent);
  eye.SetPosition({1, 2, 3});
  // Straight ahead, to the side, obliquely up and back, and directly behind. None is straight
  // above or below the eye, where keeping upright would not settle which way right points.
  const Vector3 targets[] = {{1, 2, 10}, {5, 2, 3}, {-4, 7, -1}, {1, 2, -5}};
  for (const Vector3& target : targets) {
    eye.LookAt(target);
    ExpectNear(eye.forward(), glm::normalize(target - eye.position()), "forward");
    // A right axis at a right angle to world up means the eye has no roll.
    EXPECT_NEAR(glm::dot(eye.right(), Vector3(0, 1, 0)), 0, kTolerance) << "stays upright";
  }
}

TEST_F(TransformTest, TranslateMovesInWorldSpace) {
  Transform& parent = Make("Parent");
  // Turned and doubled so that the spaces differ: a move of (0, 0, 3) in the parent's space would
  // end at (7, 1, 1) instead of the expected (1, 1, 4).
  Place(parent, {{0, 0, 0}, {0, 90, 0}, {2, 2, 2}});
  Transform& child = Make("Child", &parent);
  child.SetPosition({1, 1, 1});
  child.Translate({0, 0, 3});
  ExpectNear(child.position(), {1, 1, 4}, "translated");
  // Going into the child's space and back must undo the parent's scale and turn as well as the
  // child's own offset.
  ExpectNear(child.TransformPoint(child.InverseTransformPoint({5, 6, 7})), {5, 6, 7}, "round trip");
}

}  // namespace
}  // namespace lb
