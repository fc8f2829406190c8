/*
 * Exercises filling existing records from JSON text through the field lists they declare. Most
 * tests start from a fully populated Doc, overwrite part of it and check what changed, often by
 * comparing ToJson snapshots taken before and after. The contract they pin down is all or nothing:
 * a text is applied completely, or it raises a FormatError and the record stays as it was.
 */
#include "engine/base/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/errors.h"

namespace {

// n cannot be null, while label can; the null and wrong-type tests rely on this difference.
struct Inner {
  std::int32_t n = 0;
  std::optional<std::string> label;
  static auto JsonFields() {
    return std::tuple{engine::json::Field("n", &Inner::n), engine::json::Field("label", &Inner::label)};
  }
};

// Has a member for each kind of field the mapping handles: scalars, optional, nested record by
// value and by pointer, and lists of values, of records and of pointers.
struct Doc {
  bool flag = false;
  std::int32_t i32 = 0;
  std::int64_t i64 = 0;
  float f = 0;
  double d = 0;
  std::string text;
  std::optional<std::string> maybe;
  Inner plain;
  std::shared_ptr<Inner> shared;
  std::vector<std::int32_t> numbers;
  // The pointer allows the whole list to be absent, which numbers cannot express: a null clears
  // this one.
  std::shared_ptr<std::vector<Inner>> items;
  // Here single elements may be null, as the last one in kFull is.
  std::vector<std::shared_ptr<Inner>> refs;

  // Ties each JSON key to its member. Keys match by exact case, and a member left out of this list
  // would be treated as an unknown key and ignored.
  static auto JsonFields() {
    using engine::json::Field;
    return std::tuple{Field("flag", &Doc::flag),     Field("i32", &Doc::i32),         Field("i64", &Doc::i64),
                      Field("f", &Doc::f),           Field("d", &Doc::d),             Field("text", &Doc::text),
                      Field("maybe", &Doc::maybe),   Field("plain", &Doc::plain),     Field("shared", &Doc::shared),
                      Field("numbers", &Doc::numbers), Field("items", &Doc::items), Field("refs", &Doc::refs)};
  }
};

// Gives each Doc field a value other than its default, so a later test notices when one is lost or
// reset.
const char* kFull = R"({"flag": true, "i32": 5, "i64": 6, "f": 1.5, "d": 2.5, "text": "t", "maybe": "m",
    "plain": {"n": 1, "label": "p"}, "shared": {"n": 2, "label": "s"}, "numbers": [1, 2, 3],
    "items": [{"n": 3}, {"n": 4, "label": "four"}], "refs": [{"n": 5}, null]})";

// Builds a new Doc on each call, so tests that change the shared records do not affect each other.
Doc Full() {
  Doc doc;
  engine::json::FromJsonOverwrite(kFull, doc);
  return doc;
}

}  // namespace

TEST(JsonOverwrite, FillsEveryFieldType) {
  Doc doc = Full();
  EXPECT_TRUE(doc.flag);
  EXPECT_EQ(doc.i32, 5);
  EXPECT_EQ(doc.i64, 6);
  EXPECT_FLOAT_EQ(doc.f, 1.5f);
  EXPECT_DOUBLE_EQ(doc.d, 2.5);
  EXPECT_EQ(doc.text, "t");
  EXPECT_EQ(doc.maybe, "m");
  EXPECT_EQ(doc.plain.label, "p");
  ASSERT_NE(doc.shared, nullptr);
  EXPECT_EQ(doc.shared->n, 2);
  EXPECT_EQ(doc.numbers, (std::vector<std::int32_t>{1, 2, 3}));
  ASSERT_NE(doc.items, nullptr);
  ASSERT_EQ(doc.items->size(), 2u);
  EXPECT_EQ((*doc.items)[1].label, "four");
  ASSERT_EQ(doc.refs.size(), 2u);
  EXPECT_EQ(doc.refs[0]->n, 5);
  EXPECT_EQ(doc.refs[1], nullptr);
}

TEST(JsonOverwrite, AbsentKeysKeepAndUnknownKeysAreIgnored) {
  Doc doc = Full();
  auto before = engine::json::ToJson(doc);
  // "Flag" and "TEXT" differ from real keys only in case. If "TEXT" did match, its number would be
  // a type error, so passing without an exception also shows that it was skipped.
  engine::json::FromJsonOverwrite(R"({"unknown": {"deep": [1]}, "Flag": false, "TEXT": 3})", doc);
  EXPECT_EQ(engine::json::ToJson(doc), before);
  engine::json::FromJsonOverwrite(std::string("{}"), doc);
  EXPECT_EQ(engine::json::ToJson(doc), before);
}

TEST(JsonOverwrite, NestedRecordsMergeAndListsAreReplaced) {
  Doc doc = Full();
  // Holding the old pointer lets the test tell an update in place from a new object. It also keeps
  // the old object alive, so a new one could not turn up at the same address.
  auto shared = doc.shared;
  engine::json::FromJsonOverwrite(R"({"plain": {"n": 10}, "shared": {"label": "S"}, "numbers": [9],
      "items": [{"label": "only"}]})",
                                  doc);
  EXPECT_EQ(doc.plain.n, 10);
  EXPECT_EQ(doc.plain.label, "p");
  EXPECT_EQ(doc.shared, shared);  // merged in place
  EXPECT_EQ(doc.shared->n, 2);
  EXPECT_EQ(doc.shared->label, "S");
  EXPECT_EQ(doc.numbers, std::vector<std::int32_t>{9});
  ASSERT_EQ(doc.items->size(), 1u);
  EXPECT_EQ((*doc.items)[0].n, 0);  // a replaced list starts from new elements
  EXPECT_EQ((*doc.items)[0].label, "only");

  Doc empty;
  engine::json::FromJsonOverwrite(R"({"shared": {"n": 7}})", empty);
  ASSERT_NE(empty.shared, nullptr);  // created when absent
  EXPECT_EQ(empty.shared->n, 7);
  EXPECT_EQ(empty.shared->label, std::nullopt);
}

TEST(JsonOverwrite, NullMakesNullableFieldsAbsent) {
  Doc doc = Full();
  // The null inside "plain" clears just its label; the record itself has to stay, because it is
  // held by value.
  engine::json::FromJsonOverwrite(R"({"maybe": null, "shared": null, "items": null, "plain": {"label": null}})", doc);
  EXPECT_EQ(doc.maybe, std::nullopt);
  EXPECT_EQ(doc.shared, nullptr);
  EXPECT_EQ(doc.items, nullptr);
  EXPECT_EQ(doc.plain.label, std::nullopt);
  EXPECT_EQ(engine::json::ToJson(doc)["shared"], nullptr);
}

TEST(JsonOverwrite, WrongTypeRejectsNamingThePathAndChangesNothing) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Messages start with a path: $ is the root, a dot leads to a key and [n] to a list element
  // counted from 0, so the third item's label is $.items[2].label. 5.0 is refused for an integer
  // although it is whole. 2147483648 is one past the int32 maximum, and 1e39 fits a double but
  // exceeds the largest float, about 3.4e38.
  const Case cases[] = {
      {R"({"flag": 1})", "$.flag: expected true or false, got integer"},
      {R"({"flag": null})", "$.flag: expected true or false, got null"},
      {R"({"i32": "5"})", "$.i32: expected an integer, got string"},
      {R"({"i32": 5.0})", "$.i32: expected an integer, got number"},
      {R"({"i32": 2147483648})", "$.i32: number out of range"},
      {R"({"i32": -2147483649})", "$.i32: number out of range"},
      {R"({"i64": 9223372036854775808})", "$.i64: number out of range"},
      {R"({"f": 1e39})", "$.f: number out of range"},
      {R"({"d": "1"})", "$.d: expected a number, got string"},
      {R"({"text": null})", "$.text: expected a string, got null"},
      {R"({"maybe": 3})", "$.maybe: expected a string or null, got integer"},
      {R"({"plain": null})", "$.plain: expected an object, got null"},
      {R"({"plain": {"n": true}})", "$.plain.n: expected an integer, got boolean"},
      {R"({"shared": [1]})", "$.shared: expected an object, got array"},
      {R"({"numbers": [1, "2"]})", "$.numbers[1]: expected an integer, got string"},
      {R"({"items": [{"n": 1}, {"n": 2}, {"label": false}]})", "$.items[2].label: expected a string or null, got boolean"},
      {R"({"items": {"n": 1}})", "$.items: expected a list, got object"},
      {R"({"refs": [7]})", "$.refs[0]: expected an object, got integer"},
      // The bad key comes after good ones: those are not applied either.
      {R"({"flag": false, "i32": 99, "text": "new", "d": []})", "$.d: expected a number, got array"},
      {"[]", "$: expected an object, got array"},
      {"\"text\"", "$: expected an object, got string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Doc doc = Full();
    // Taken before the call, so the comparison after the catch covers each mapped field, including
    // those whose good values came before the bad one.
    auto before = engine::json::ToJson(doc);
    try {
      engine::json::FromJsonOverwrite(c.text, doc);
      ADD_FAILURE() << "accepted";
    } catch (const engine::FormatError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(engine::json::ToJson(doc), before);
  }
}

TEST(JsonOverwrite, Int32BoundsAreAccepted) {
  Doc doc;
  // These are the last values accepted; one step further out is refused in the cases above.
  engine::json::FromJsonOverwrite(R"({"i32": 2147483647, "i64": -9223372036854775808})", doc);
  EXPECT_EQ(doc.i32, INT32_MAX);
  EXPECT_EQ(doc.i64, INT64_MIN);
  // A whole number is accepted for a double, though 5.0 is not accepted for an integer.
  engine::json::FromJsonOverwrite(R"({"i32": -2147483648, "d": 3})", doc);
  EXPECT_EQ(doc.i32, INT32_MIN);
  EXPECT_DOUBLE_EQ(doc.d, 3.0);
}

TEST(JsonOverwrite, MalformedTextIsAFormatError) {
  // Strict JSON only: a trailing comma, text after the document, a comment, single quotes and a
  // cut-off literal are all refused. The last entry holds the byte FF, which never occurs in valid
  // UTF-8.
  const char* bad[] = {"", "{", R"({"flag": true,})", "{} x", R"({"a": 1 /* c */})", "{'a': 1}", "nul",
                       "{\"s\": \"\xFF\"}"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    Doc doc = Full();
    auto before = engine::json::ToJson(doc);
    try {
      engine::json::FromJsonOverwrite(text, doc);
      ADD_FAILURE() << "accepted";
    } catch (const engine::FormatError& e) {
      // Only the start is compared, since the offset and the parser's explanation differ from text
      // to text.
      EXPECT_EQ(std::string(e.what()).rfind("malformed JSON at byte ", 0), 0u) << e.what();
    }
    EXPECT_EQ(engine::json::ToJson(doc), before);
  }
}
