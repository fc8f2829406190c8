// Hierarchies of any depth: a scene that is one chain of 100,000 parents
// loads with the right parents and activity, and the walks over it (waking,
// copying, destroying, keeping alive) get to the bottom of it.
#include <gtest/gtest.h>

#include <functional>

#include "engine/EngineFixture.h"

using namespace enginetest;
using engine::Engine;
using engine::GameObject;
using engine::LoadSceneMode;
using engine::SceneManager;

namespace {

constexpr int kDepth = 100000;

// Object k (1..count) is named "o<k>", carries a probe tagged so and is the
// child of object k - 1; the file lists them from the top or from the bottom.
std::string ChainScene(int count, bool bottomFirst, int inactive) {
  std::string objects;
  for (int n = 0; n < count; ++n) {
    int k = bottomFirst ? count - n : n + 1;
    std::string name = "o" + std::to_string(k);
    if (!objects.empty()) objects += ",";
    objects += R"({"id":)" + std::to_string(k) + R"(,"name":")" + name + "\"" +
               (k > 1 ? R"(,"parent":)" + std::to_string(k - 1) : std::string()) +
               (k == inactive ? R"(,"active":false)" : "") + R"(,"components":[{"type":"Probe","fields":{"tag":")" +
               name + R"("}}]})";
  }
  return R"({"objects":[)" + objects + "]}";
}

// The objects from `top` down its only children; fails when one has more.
std::vector<GameObject*> Chain(GameObject* top) {
  std::vector<GameObject*> chain;
  for (GameObject* o = top; o; o = o->children().empty() ? nullptr : o->children().front()) {
    EXPECT_LE(o->children().size(), 1u) << o->name();
    chain.push_back(o);
  }
  return chain;
}

std::size_t Count(const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& e : Events()) n += e.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace

class Hierarchy : public EngineFixture {};
class DeepChain : public Hierarchy, public ::testing::WithParamInterface<bool> {};

TEST_P(DeepChain, LoadsWithEachObjectUnderThePreviousOneAndWakesDownToTheBottom) {
  WriteScene("Deep", ChainScene(kDepth, GetParam(), kDepth / 2));
  auto op = SceneManager::LoadSceneAsync("Deep");
  Engine::Step();
  ASSERT_TRUE(op.isDone() && !op.failed());
  auto roots = op.scene().GetRootGameObjects();
  ASSERT_EQ(roots.size(), 1u);
  auto chain = Chain(roots[0]);
  ASSERT_EQ(chain.size(), static_cast<std::size_t>(kDepth));
  for (int k = 1; k <= kDepth; ++k) {
    GameObject* o = chain[k - 1];
    if (o->name() != "o" + std::to_string(k) || o->parent() != (k > 1 ? chain[k - 2] : nullptr) ||
        o->activeInHierarchy() != (k < kDepth / 2)) {
      ADD_FAILURE() << "object " << k << " is " << o->name() << ", active " << o->activeInHierarchy();
      break;
    }
  }
  EXPECT_EQ(Count("Awake:"), static_cast<std::size_t>(kDepth / 2 - 1)) << "only above the inactive object";

  chain[kDepth / 2 - 1]->SetActive(true);
  EXPECT_EQ(Count("Awake:"), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(Events().back(), "Awake:o" + std::to_string(kDepth));
  EXPECT_TRUE(chain.back()->activeInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(FileOrder, DeepChain, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BottomFirst" : "TopFirst"; });

TEST_F(Hierarchy, DeepChainIsCopiedKeptAliveAndDestroyedWhole) {
  WriteScene("Deep", ChainScene(kDepth, false, 0));
  WriteProbeScene("Next", {"next"});
  SceneManager::LoadSceneAsync("Deep");
  Engine::Step();
  auto scene = SceneManager::GetSceneAt(0);
  GameObject* top = scene.GetRootGameObjects().at(0);

  GameObject* copy = engine::Instantiate(*top);
  ASSERT_NE(copy, nullptr);
  auto copied = Chain(copy);
  ASSERT_EQ(copied.size(), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(copied.back()->name(), "o" + std::to_string(kDepth));
  EXPECT_EQ(copied.back()->parent(), copied[kDepth - 2]);
  EXPECT_EQ(engine::FindComponents<Probe>().size(), 2u * kDepth);

  Events().clear();
  engine::Destroy(top);
  EXPECT_EQ(Count("OnDestroy:"), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(scene.GetRootGameObjects(), std::vector<GameObject*>{copy});

  // Kept alive from its bottom object, the whole copy survives a single load.
  engine::DontDestroyOnLoad(copied.back());
  SceneManager::LoadSceneAsync("Next", LoadSceneMode::Single);
  Engine::Step();
  auto kept = engine::FindComponents<Probe>();
  ASSERT_EQ(kept.size(), kDepth + 1u);
  EXPECT_EQ(kept.front()->tag, "next");
  EXPECT_EQ(kept[1]->tag, "o1");
  EXPECT_EQ(kept.back()->tag, "o" + std::to_string(kDepth));
}

// activeInHierarchy follows every change of an active flag or a parent, for
// the whole part of the tree below the change.
TEST_F(Hierarchy, ActiveInHierarchyFollowsEachChangeBelowIt) {
  auto scene = SceneManager::CreateScene("Code");
  GameObject* a = GameObject::Create(scene, "a");
  GameObject* b = GameObject::Create(scene, "b");
  GameObject* c = GameObject::Create(scene, "c");
  GameObject* d = GameObject::Create(scene, "d");
  b->SetParent(a);
  c->SetParent(b);
  d->SetParent(c);
  struct Step {
    const char* change;
    std::function<void()> apply;
    const char* active;  // of a, b, c, d
  };
  const Step steps[] = {
      {"b off", [&] { b->SetActive(false); }, "1000"},
      {"c under a", [&] { c->SetParent(a); }, "1011"},
      {"b on", [&] { b->SetActive(true); }, "1111"},
      {"a off", [&] { a->SetActive(false); }, "0000"},
      {"d a root", [&] { d->SetParent(nullptr); }, "0001"},
      {"c under b, d under c",
       [&] {
         c->SetParent(b);
         d->SetParent(c);
       },
       "0000"},
      {"a on", [&] { a->SetActive(true); }, "1111"},
      {"c off", [&] { c->SetActive(false); }, "1100"},
      {"c off again", [&] { c->SetActive(false); }, "1100"},
  };
  for (const auto& step : steps) {
    step.apply();
    std::string active;
    for (GameObject* o : {a, b, c, d}) active += o->activeInHierarchy() ? '1' : '0';
    EXPECT_EQ(active, step.active) << "after " << step.change;
  }
}
