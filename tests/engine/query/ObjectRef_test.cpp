/*
 * Checks the reference type that can hold a text, a boxed value or any other object. The tables
 * pin down equality, where texts and boxed values go by content and other objects by identity, and
 * the order given by Compare, which throws for pairs that have none. The remaining tests cover
 * typed access, where null and a wrong type are told apart, and shared ownership of the referent.
 */
#include "engine/query/ObjectRef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/errors.h"
#include "engine/query/Tuple.h"

using engine::ObjectRef;

namespace {

struct Thing {
  int n = 0;
};

enum class Colour : std::int32_t { Red, Green };

}  // namespace

TEST(ObjectRefEquality, IdentityExceptTextsAndBoxedValues) {
  const ObjectRef thing = ObjectRef::Make<Thing>();
  const auto shared = std::make_shared<Thing>();
  struct Case {
    const char* name;
    ObjectRef a, b;
    bool equal;
  };
  // Boxed NaN counts as equal to itself, unlike NaN under the built-in ==, so a NaN key can be
  // found again. Boxed numbers must also match in type: an int32 3 and an int64 3 differ.
  const Case cases[] = {
      {"equal texts made apart", ObjectRef::MakeText("ab"), ObjectRef::MakeText("ab"), true},
      {"texts differing in case", ObjectRef::MakeText("ab"), ObjectRef::MakeText("AB"), false},
      {"empty texts", ObjectRef::MakeText(""), ObjectRef::MakeText(""), true},
      {"empty text and null", ObjectRef::MakeText(""), ObjectRef(), false},
      {"two nulls", ObjectRef(), nullptr, true},
      {"a copy of an object", thing, thing, true},
      {"equal objects made apart", ObjectRef::Make<Thing>(), ObjectRef::Make<Thing>(), false},
      {"one object shared twice", ObjectRef::FromShared(shared), ObjectRef::FromShared(shared), true},
      {"equal boxed int32", ObjectRef::Make<std::int32_t>(3), ObjectRef::Make<std::int32_t>(3), true},
      {"boxed int32 and int64", ObjectRef::Make<std::int32_t>(3), ObjectRef::Make<std::int64_t>(3), false},
      {"boxed enumeration", ObjectRef::Make<Colour>(Colour::Green), ObjectRef::Make<Colour>(Colour::Green), true},
      {"text and boxed number", ObjectRef::MakeText("1"), ObjectRef::Make<std::int32_t>(1), false},
      {"boxed NaN", ObjectRef::Make<double>(std::nan("")), ObjectRef::Make<double>(std::nan("")), true},
      {"tuples item by item", ObjectRef::Make<engine::Tuple<ObjectRef, float>>(ObjectRef::MakeText("k"), 1.0f),
       ObjectRef::Make<engine::Tuple<ObjectRef, float>>(ObjectRef::MakeText("k"), 1.0f), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    // Hashed containers rely on equal keys having equal hashes. Unequal keys may collide, so
    // nothing is asked of them.
    if (c.equal) {
      EXPECT_EQ(std::hash<ObjectRef>{}(c.a), std::hash<ObjectRef>{}(c.b));
    }
  }
}

TEST(ObjectRefOrder, TextsOrdinalNullFirstOthersUnordered) {
  const ObjectRef thing = ObjectRef::Make<Thing>();
  struct Case {
    const char* name;
    ObjectRef a, b;
    int sign;
  };
  // Bytes must be compared as unsigned: 0xC3 is 195 and sorts after "z" at 122, while as a signed
  // char it would be -61 and sort first.
  const Case cases[] = {
      {"texts", ObjectRef::MakeText("a"), ObjectRef::MakeText("b"), -1},
      {"upper case before lower", ObjectRef::MakeText("B"), ObjectRef::MakeText("a"), -1},
      {"prefix first", ObjectRef::MakeText("ab"), ObjectRef::MakeText("abc"), -1},
      {"bytes beyond ASCII last", ObjectRef::MakeText("\xC3\xA9"), ObjectRef::MakeText("z"), 1},
      {"equal texts", ObjectRef::MakeText("x"), ObjectRef::MakeText("x"), 0},
      {"null first", ObjectRef(), ObjectRef::MakeText(""), -1},
      {"null before any object", thing, ObjectRef(), 1},
      {"the same object", thing, thing, 0},
      {"boxed numbers", ObjectRef::Make<std::int32_t>(-2), ObjectRef::Make<std::int32_t>(1), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int r = ObjectRef::Compare(c.a, c.b);
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1: for r = 5 this
    // gives 1 - 0 = 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
  // Distinct plain objects, an object against a text, and boxed numbers of different types have no
  // order, so Compare throws instead of inventing one.
  EXPECT_THROW(ObjectRef::Compare(ObjectRef::Make<Thing>(), ObjectRef::Make<Thing>()), engine::NotSupportedError);
  EXPECT_THROW(ObjectRef::Compare(thing, ObjectRef::MakeText("a")), engine::NotSupportedError);
  EXPECT_THROW(ObjectRef::Compare(ObjectRef::Make<std::int32_t>(1), ObjectRef::Make<std::int64_t>(2)),
               engine::NotSupportedError);
}

TEST(ObjectRefAccess, ExactTypeOrError) {
  const ObjectRef thing = ObjectRef::Make<Thing>(Thing{7});
  EXPECT_EQ(thing.Get<Thing>().n, 7);
  // On a type mismatch TryGet gives a null pointer, where Get throws.
  EXPECT_EQ(thing.TryGet<std::string>(), nullptr);
  EXPECT_THROW(thing.Get<std::int32_t>(), engine::ArgumentError);
  EXPECT_THROW(thing.Text(), engine::ArgumentError);
  EXPECT_THROW(ObjectRef().Get<Thing>(), engine::NullReferenceError);
  EXPECT_THROW(ObjectRef().Text(), engine::NullReferenceError);
  EXPECT_TRUE(ObjectRef::MakeText("t").IsText());
  // A held std::string is a text, whether it came from Make or from MakeText.
  EXPECT_EQ(ObjectRef::Make<std::string>("t").Text(), "t");
  // Wrapping an empty pointer gives the null reference, not an object with nothing inside.
  EXPECT_TRUE(ObjectRef::FromShared(std::shared_ptr<Thing>()).IsNull());
}

TEST(ObjectRefAccess, SharedReferentOutlivesTheReference) {
  std::shared_ptr<Thing> kept;
  {
    const ObjectRef thing = ObjectRef::Make<Thing>(Thing{4});
    // The reference is const but its referent is not, so the change is allowed and shows up
    // through the pointer taken below.
    thing.Get<Thing>().n = 5;  // copies share one referent
    kept = ObjectRef(thing).Share<Thing>();
  }
  // Both references are gone by now, so kept alone keeps the object alive.
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->n, 5);
  // Asking to share as the wrong type gives an empty pointer and does not throw.
  EXPECT_EQ(ObjectRef::MakeText("t").Share<Thing>(), nullptr);
}
