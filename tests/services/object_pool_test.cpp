/*
 * Checks a pool that clones each prefab a set number of times when it wakes and then hands the
 * clones out in rotation. The tests build a pool through MakePool, take pointers to its clones
 * from poolDictionary and compare them with what later calls move or return. A clone that is
 * handed out goes to the back of its queue, so the order of calls decides which one comes next.
 * Failed requests show up as null results and as error lines in the engine's log.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/render.h"
#include "services/object_pool.h"

namespace lb {
namespace {

class ObjectPoolTest : public ::testing::Test {
 protected:
  ObjectPoolTest() : engine(Options()) {}
  static EngineOptions Options() {
    EngineOptions options;
    options.echoLog = false;
    return options;
  }

  // A pool built the way a scene builds it: fields first, then Awake.
  MyObjectPool* MakePool(std::vector<Pool> pools, const char* name = "Pool") {
    // The scope closes when the function returns, after pools has been filled. The caller
    // therefore gets a pool whose clones already exist, without stepping a frame.
    Engine::BuildScope scope(engine);
    GameObject* object = engine.CreateObject(name);
    auto* pool = object->AddComponent<MyObjectPool>();
    pool->pools = std::move(pools);
    return pool;
  }

  // The particle system sits on a child, so spawning has to search below the root to play it. The
  // raised position shows whether clones keep the template's place.
  PrefabRef burst = MakePrefab("Burst", [](GameObject& root) {
    root.transform().SetPosition({0, 5, 0});
    root.engine().CreateObject("Sparks", &root.transform())->AddComponent<ParticleSystem>();
  });
  PrefabRef plain = MakePrefab("Plain", [](GameObject&) {});
  Engine engine;
};

TEST_F(ObjectPoolTest, FourSpawnsFromARingOfThreeReuseTheFirstClone) {
  MyObjectPool* pool = MakePool({{0, burst, 3}});
  ASSERT_TRUE(pool->creatingObjectsDone);
  std::vector<GameObject*> clones;
  // Collected before the first spawn, because each spawn rotates the queue and changes what At(i)
  // returns.
  for (size_t i = 0; i < 3; ++i) clones.push_back(pool->poolDictionary.at(0).At(i).get());
  for (GameObject* clone : clones) {
    EXPECT_FALSE(clone->activeSelf());
    EXPECT_EQ(clone->transform().parent(), &pool->transform());
    EXPECT_EQ(clone->transform().position(), Vector3(0, 5, 0));  // cloned where the template stands
  }
  const Vector3 points[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  for (const Vector3& p : points) pool->SpawnParticleFromPool(0, p);
  // Three clones serve four spawns, so the fourth wraps round to the first clone. It ends at the
  // fourth point and has played twice.
  EXPECT_EQ(clones[0]->transform().position(), points[3]);
  EXPECT_EQ(clones[1]->transform().position(), points[1]);
  EXPECT_EQ(clones[2]->transform().position(), points[2]);
  auto plays = [](GameObject* o) { return o->GetComponentInChildren<ParticleSystem>()->playCount(); };
  EXPECT_EQ(plays(clones[0]), 2);
  EXPECT_EQ(plays(clones[1]), 1);
  for (GameObject* clone : clones) EXPECT_TRUE(clone->activeSelf());
}

TEST_F(ObjectPoolTest, ReturnAndResetKeepTheRingOrder) {
  MyObjectPool* pool = MakePool({{0, plain, 2}, {7, plain, 3}});
  GameObject* first = pool->ReturnFromPool(7);
  GameObject* second = pool->ReturnFromPool(7);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->activeSelf());
  GameObject* parent = engine.CreateObject("Elsewhere");
  parent->transform().SetPosition({10, 0, 0});
  pool->SpawnFromPool(0, {1, 2, 3}, parent->transform());
  // The spawned clone went from the front to the back of a queue of two, so it is now at index 1.
  GameObject* moved = pool->poolDictionary.at(0).At(1).get();
  EXPECT_EQ(moved->transform().parent(), &parent->transform());
  // Compared with a tolerance because the clone hangs under a parent at x = 10: its world x of 1
  // comes from a local x of -9.
  EXPECT_LT(glm::length(moved->transform().position() - Vector3(1, 2, 3)), 1e-5f);

  pool->ResetPool();
  for (const auto& [tag, queue] : pool->poolDictionary)
    for (size_t i = 0; i < queue.size(); ++i) {
      EXPECT_FALSE(queue.At(i)->activeSelf());
      EXPECT_EQ(queue.At(i)->transform().parent(), &pool->transform());
    }
  // The third clone of tag 7 was next before the reset, and still is.
  GameObject* third = pool->ReturnFromPool(7);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_EQ(pool->ReturnFromPool(7), first);
}

TEST_F(ObjectPoolTest, FailuresAreLoggedAndChangeNothing) {
  // The pools are built in order. A size of 0 is accepted and gives tag 1 an empty queue, while
  // the repeated tag 0 ends the building before tag 2 is reached.
  MyObjectPool* pool = MakePool({{0, plain, 2}, {1, plain, 0}, {0, plain, 4}, {2, plain, 1}});
  EXPECT_FALSE(pool->creatingObjectsDone);
  EXPECT_EQ(pool->poolDictionary.size(), 2u);  // tags 0 and 1, the building stopped at the second 0
  EXPECT_FALSE(pool->poolDictionary.contains(2));
  EXPECT_EQ(engine.log().ErrorLines().size(), 1u);

  EXPECT_EQ(pool->SpawnFromPoolAndReturn(2, {1, 1, 1}), nullptr);  // missing tag
  EXPECT_EQ(pool->ReturnFromPool(1), nullptr);                     // empty queue
  // One error from the building and one from each of the two failed requests.
  EXPECT_EQ(engine.log().ErrorLines().size(), 3u);
  // The usable pool still rotates from its start.
  GameObject* front = pool->poolDictionary.at(0).Front().get();
  EXPECT_EQ(pool->ReturnFromPool(0), front);
}

TEST_F(ObjectPoolTest, ASecondPoolDestroysItselfAndTheFirstKeepsTheSlot) {
  MyObjectPool* first = MakePool({{0, plain, 1}}, "First");
  MyObjectPool* second = MakePool({{0, plain, 1}}, "Second");
  // Unlike the raw pointer, the Ref turns false once its object is destroyed, so it can still be
  // tested after the step.
  Ref<MyObjectPool> secondRef(second);
  engine.Step(1 / 60.f);
  EXPECT_EQ(MyObjectPool::instance.get(), first);
  EXPECT_FALSE(secondRef);
}

}  // namespace
}  // namespace lb
