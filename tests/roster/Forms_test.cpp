#include "roster/Forms.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/errors.h"
#include "roster/Manifest.h"

namespace {

using engine::ObjectRef;
using Enum = roster::Manifest::Enum;
using CastToEnum = roster::Cast<ObjectRef, Enum>;
using Deconstruct = roster::DeconstructTuple<float, float>;
using Pair = roster::CreateValueTuple<float, float>;
using Enumerator = roster::DictionaryEnumerator<ObjectRef, float>;

std::vector<ObjectRef> Texts(std::initializer_list<const char*> texts) {
  std::vector<ObjectRef> out;
  for (const char* t : texts) out.push_back(ObjectRef::MakeText(t));
  return out;
}

std::vector<std::string> TextsOf(const engine::OrderedSequence<ObjectRef>& sequence) {
  std::vector<std::string> out;
  for (const ObjectRef& o : sequence) out.push_back(o.Text());
  return out;
}

TEST(Forms, OrderingIsStableAndThenByRefinesOnlyAmongEqualKeys) {
  auto items = Texts({"bb", "a", "cc", "d", "ab"});
  auto length = [](const ObjectRef& o) { return static_cast<std::int32_t>(o.Text().size()); };
  auto first = [](const ObjectRef& o) { return static_cast<double>(o.Text()[0]); };
  auto ordered = roster::OrderBy<ObjectRef, std::int32_t>::Run(items, roster::Fn<std::int32_t, ObjectRef>(length));
  EXPECT_EQ(TextsOf(ordered), (std::vector<std::string>{"a", "d", "bb", "cc", "ab"}));
  auto refined = roster::ThenByDescending<ObjectRef, double>::Run(ordered, roster::Fn<double, ObjectRef>(first));
  EXPECT_EQ(TextsOf(refined), (std::vector<std::string>{"d", "a", "cc", "bb", "ab"}));
  EXPECT_EQ(TextsOf(ordered), (std::vector<std::string>{"a", "d", "bb", "cc", "ab"}));
}

TEST(Forms, ASelectorThatThrowsLeavesNoResult) {
  auto items = Texts({"a", "b"});
  int calls = 0;
  auto failing = [&](const ObjectRef&) -> std::int32_t {
    if (++calls == 2) throw engine::ArgumentError("no key");
    return 1;
  };
  std::shared_ptr<engine::Dictionary<std::int32_t, ObjectRef>> result;
  EXPECT_THROW(result = (roster::ToDictionary<ObjectRef, std::int32_t>::Run(
                   items, roster::Fn<std::int32_t, ObjectRef>(failing))),
               engine::ArgumentError);
  EXPECT_EQ(result, nullptr);
  auto same = [](const ObjectRef&) { return std::int32_t{7}; };
  EXPECT_THROW(
      (roster::ToDictionary<ObjectRef, std::int32_t>::Run(items, roster::Fn<std::int32_t, ObjectRef>(same))),
      engine::ArgumentError);
}

TEST(Forms, RootOperations) {
  auto parsed = roster::EnumParse<ObjectRef, Enum>::Run(ObjectRef::MakeText("A"));
  EXPECT_EQ(parsed.values, std::make_tuple(true, Enum::A));
  EXPECT_FALSE(std::get<0>(roster::EnumParse<ObjectRef, Enum>::Run(ObjectRef::MakeText("a")).values));
  EXPECT_FALSE(std::get<0>(roster::EnumParse<ObjectRef, Enum>::Run(ObjectRef()).values));

  auto cast = CastToEnum::Run(std::vector<ObjectRef>{ObjectRef::Make<std::int32_t>(0)});
  EXPECT_EQ(cast.Items(), std::vector<Enum>{Enum::A});
  EXPECT_THROW(CastToEnum::Run(std::vector<ObjectRef>{ObjectRef()}), engine::NullReferenceError);

  EXPECT_EQ(Pair::Run(1.5f, 2.5f), std::make_tuple(1.5f, 2.5f));
  auto pair = std::make_shared<engine::Tuple<float, float>>(3.0f, 4.0f);
  EXPECT_EQ(Deconstruct::Run(pair).values, std::make_tuple(3.0f, 4.0f));
  EXPECT_THROW(Deconstruct::Run(nullptr), engine::NullReferenceError);

  EXPECT_EQ(roster::ConstructTargetId::Run(ObjectRef::MakeText("a#x")).BadgeType, UI::Badge::BadgeType::Alert);
  EXPECT_THROW(roster::ConstructTargetId::Run(ObjectRef()), engine::NullReferenceError);
  EXPECT_THROW(roster::ConstructTargetId::Run(ObjectRef::Make<std::int32_t>(1)), engine::ArgumentError);
  EXPECT_THROW(Enumerator::Run(nullptr), engine::NullReferenceError);
  EXPECT_EQ(roster::Repeat<std::int32_t>::Run(4, 3).Items(), (std::vector<std::int32_t>{4, 4, 4}));
}

}  // namespace
