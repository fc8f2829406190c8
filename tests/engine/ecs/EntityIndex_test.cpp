/*
 * Checks the two ways of finding entities by key, and the entity they hold. EntityIndex keeps a
 * list for a key, in the order of adding, while PrimaryEntityIndex allows one entity for a key and
 * throws on a second. Both take shared pointers and refuse null. The last test covers an entity's
 * components and its wrapping in an ObjectRef, which compares by identity.
 */
#include "engine/ecs/EntityIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/errors.h"
#include "engine/ecs/Entity.h"
#include "engine/ecs/PrimaryEntityIndex.h"
#include "engine/query/ObjectRef.h"

using engine::Entity;
using engine::IEntity;

namespace {

enum class Team : std::int32_t { Red, Blue };

// Reduces a list to its ids, so that a failed comparison shows readable numbers in their order.
std::vector<std::int32_t> Ids(const engine::EntityIndex<Team>::Entities& entities) {
  std::vector<std::int32_t> ids;
  for (const auto& e : entities) ids.push_back(e->Id());
  return ids;
}

struct Health : engine::IComponent {
  int points = 10;
};
struct Speed : engine::IComponent {};

}  // namespace

TEST(EntityIndex, ManyEntitiesPerKeyInOrderAdded) {
  engine::EntityIndex<Team> index;
  const auto a = std::make_shared<Entity>(1);
  const auto b = std::make_shared<Entity>(2);
  const auto c = std::make_shared<Entity>(3);
  index.Add(Team::Blue, b);
  index.Add(Team::Blue, a);
  index.Add(Team::Red, c);
  index.Add(Team::Blue, b);  // already there
  // Adding b again neither repeats it nor moves it to the end: b, a, b gives 2, 1.
  EXPECT_EQ(Ids(index.GetEntities(Team::Blue)), (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(Ids(index.GetEntities(Team::Red)), (std::vector<std::int32_t>{3}));
  EXPECT_TRUE(index.Remove(Team::Blue, b));
  // Entity b is indexed, but under Blue; removal goes by key and entity together.
  EXPECT_FALSE(index.Remove(Team::Red, b));
  EXPECT_EQ(Ids(index.GetEntities(Team::Blue)), (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(index.Remove(Team::Red, c));
  // A key whose last entity is gone gives an empty list, not an error.
  EXPECT_TRUE(index.GetEntities(Team::Red).empty());
  EXPECT_THROW(index.Add(Team::Red, nullptr), engine::NullReferenceError);
}

TEST(PrimaryEntityIndex, OneEntityPerKey) {
  engine::PrimaryEntityIndex<std::int32_t> index;
  const auto first = std::make_shared<Entity>(1);
  const auto second = std::make_shared<Entity>(2);
  index.Add(7, first);
  EXPECT_THROW(index.Add(7, second), engine::ArgumentError);
  // Even the entity that already holds the key is refused, unlike in EntityIndex, where adding it
  // again is harmless.
  EXPECT_THROW(index.Add(7, first), engine::ArgumentError);
  EXPECT_EQ(index.GetEntity(7), first);  // the taken key keeps its entity
  EXPECT_EQ(index.Count(), 1);
  // The two lookups differ only on an absent key: GetEntity throws, TryGetEntity gives null.
  EXPECT_THROW(index.GetEntity(8), engine::LookupError);
  EXPECT_EQ(index.TryGetEntity(8), nullptr);
  EXPECT_TRUE(index.Remove(7));
  index.Add(7, second);
  EXPECT_EQ(index.TryGetEntity(7), second);
  EXPECT_THROW(index.Add(9, nullptr), engine::NullReferenceError);
}

TEST(Entity, HoldsComponentsAndTravelsAsAnObject) {
  const auto entity = std::make_shared<Entity>(5);
  const auto health = std::make_shared<Health>();
  entity->AddComponent(health);
  EXPECT_EQ(entity->GetComponent<Health>(), health);
  EXPECT_EQ(entity->GetComponent<Speed>(), nullptr);
  EXPECT_THROW(entity->AddComponent(nullptr), engine::NullReferenceError);
  // Removal goes by the component's address; the local shared pointer keeps the object alive
  // meanwhile.
  EXPECT_TRUE(entity->RemoveComponent(health.get()));
  EXPECT_EQ(entity->GetComponent<Health>(), nullptr);

  const auto asObject = engine::ObjectRef::FromShared<IEntity>(entity);
  EXPECT_EQ(asObject, engine::ObjectRef::FromShared<IEntity>(entity));
  // Same id 5 but another object, so the references differ.
  EXPECT_NE(asObject, engine::ObjectRef::FromShared<IEntity>(std::make_shared<Entity>(5)));
  EXPECT_EQ(asObject.Get<IEntity>().Id(), 5);
  EXPECT_EQ(asObject.Share<IEntity>(), entity);
}
