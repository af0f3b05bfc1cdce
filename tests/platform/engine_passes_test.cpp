// The frame loop visits only what needs it: a component without a per-frame hook leaves that
// pass, the others keep their order; an object's active-in-hierarchy state is kept as its
// own flag and its parents change, not walked up the parents at every question.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"

namespace lb {
namespace {

class Resting : public Component {};

class Ticking : public Component {
 public:
  explicit Ticking(std::vector<std::string>* calls, std::string name) : calls(calls), name(std::move(name)) {}

 private:
  void Update() override { calls->push_back(name + ".Update"); }
  void LateUpdate() override { calls->push_back(name + ".LateUpdate"); }
  std::vector<std::string>* calls;
  std::string name;
};

TEST(EnginePasses, ComponentsWithoutAHookLeaveThatPassAndTheRestKeepTheirOrder) {
  Engine engine(EngineOptions{.echoLog = false});
  std::vector<std::string> calls;
  for (int i = 0; i < 200; ++i) engine.CreateObject("Prop" + std::to_string(i))->AddComponent<Resting>();
  engine.CreateObject("A")->AddComponent<Ticking>(&calls, "A");
  for (int i = 0; i < 200; ++i) engine.CreateObject("Rock" + std::to_string(i))->AddComponent<Resting>();
  engine.CreateObject("B")->AddComponent<Ticking>(&calls, "B");
  engine.Step(1.0f / 60);
  engine.Step(1.0f / 60);
  const Engine::PassSizes passes = engine.FramePassSizes();
  EXPECT_EQ(passes.fixedUpdate, 0u);
  EXPECT_EQ(passes.update, 2u);
  EXPECT_EQ(passes.lateUpdate, 2u);
  calls.clear();
  engine.Step(1.0f / 60);
  EXPECT_EQ(calls, (std::vector<std::string>{"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

// A component that waits switched off still gets its hooks once it is switched on.
TEST(EnginePasses, AnInactiveComponentKeepsItsPlaceUntilItRuns) {
  Engine engine(EngineOptions{.echoLog = false});
  std::vector<std::string> calls;
  GameObject* waiting = engine.CreateObject("Waiting");
  waiting->AddComponent<Ticking>(&calls, "W");
  waiting->SetActive(false);
  for (int i = 0; i < 5; ++i) engine.Step(1.0f / 60);
  EXPECT_TRUE(calls.empty());
  waiting->SetActive(true);
  engine.Step(1.0f / 60);
  EXPECT_EQ(calls, (std::vector<std::string>{"W.Update", "W.LateUpdate"}));
}

struct HierarchyCase {
  const char* name;
  // Given a root, a middle and a leaf object chained under it, changes them.
  void (*change)(GameObject& root, GameObject& middle, GameObject& leaf, GameObject& other);
  bool leafActive;
  bool middleActive;
};

const HierarchyCase kHierarchyCases[] = {
    {"root_off", [](GameObject& r, GameObject&, GameObject&, GameObject&) { r.SetActive(false); }, false, false},
    {"root_off_on",
     [](GameObject& r, GameObject&, GameObject&, GameObject&) {
       r.SetActive(false);
       r.SetActive(true);
     },
     true, true},
    {"middle_off_leaf_off_middle_on",
     [](GameObject&, GameObject& m, GameObject& l, GameObject&) {
       m.SetActive(false);
       l.SetActive(false);
       m.SetActive(true);
     },
     false, true},
    {"leaf_moved_under_an_inactive_object",
     [](GameObject&, GameObject&, GameObject& l, GameObject& o) {
       o.SetActive(false);
       l.transform().SetParent(&o.transform());
     },
     false, true},
    {"middle_moved_out_from_under_an_inactive_root",
     [](GameObject& r, GameObject& m, GameObject&, GameObject&) {
       r.SetActive(false);
       m.transform().SetParent(nullptr);
     },
     true, true},
};

class HierarchyStateTest : public ::testing::TestWithParam<HierarchyCase> {};

TEST_P(HierarchyStateTest, ActiveInHierarchyFollowsFlagsAndParents) {
  Engine engine(EngineOptions{.echoLog = false});
  GameObject* root = engine.CreateObject("Root");
  GameObject* middle = engine.CreateObject("Middle", &root->transform());
  GameObject* leaf = engine.CreateObject("Leaf", &middle->transform());
  GameObject* other = engine.CreateObject("Other");
  GetParam().change(*root, *middle, *leaf, *other);
  EXPECT_EQ(leaf->activeInHierarchy(), GetParam().leafActive);
  EXPECT_EQ(middle->activeInHierarchy(), GetParam().middleActive);
  // The kept state is what walking up the parents would say.
  for (GameObject* o : {root, middle, leaf, other}) {
    bool walked = true;
    for (const Transform* t = &o->transform(); t; t = t->parent()) walked = walked && t->gameObject().activeSelf();
    EXPECT_EQ(o->activeInHierarchy(), walked) << o->name();
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, HierarchyStateTest, ::testing::ValuesIn(kHierarchyCases),
                         [](const ::testing::TestParamInfo<HierarchyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
