/*
 * Pins down which generic combinations the roster's registry provides, which holders name them,
 * and what it answers when asked for one it lacks. The tests reach the registry through R() and
 * either walk its entries or put a text to Check, which folds it to canonical form before looking
 * it up. NamedBy and Ops cut the entries down to one holder's texts or operation words, so that
 * whole sets can be compared. Many expectations are exact counts or sets, so a change to the
 * manifest has to be matched by a change here. The last test reads a default-constructed AOTMeta
 * through an access struct.
 */
#include "roster/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/base/errors.h"
#include "roster/AOTMeta.h"
#include "support/CaseName.h"

namespace {

using roster::Registry;

// Returns a reference, not a copy, because some tests compare the addresses of entries, as in
// FindRow(e.row) against &e.
const Registry& R() { return Registry::Get(); }

// Text that does not parse is no plain false here: Check throws engine::FormatError, as it does
// for "list<".
bool Provided(const std::string& text) { return R().Check(text).Provided(); }

// The entries that one holder names.
std::set<std::string> NamedBy(const std::string& holder) {
  // An unknown holder gives an empty set rather than a failure, so a check that something is
  // absent means little unless the same holder also passes a check that something is present.
  std::set<std::string> out;
  for (const roster::Entry& e : R().Entries())
    if (std::find(e.holders.begin(), e.holders.end(), holder) != e.holders.end()) out.insert(e.text);
  return out;
}

// The entries of a holder whose word is `word` and whose first kind is `source`.
std::set<std::string> Ops(const std::string& holder, const std::string& source) {
  std::set<std::string> out;
  for (const std::string& text : NamedBy(holder)) {
    // The text was taken from an entry, so it is already canonical, as Find(text) requires, and
    // the result needs no null check.
    const roster::Entry* e = R().Find(text);
    // Types that the holder also names are dropped, leaving operations only.
    if (roster::FindWord(e->combination.word)->wordClass != roster::WordClass::Operation) continue;
    // Later kinds are ignored: every order-by over key-value-pair<int32, object>, whatever its
    // key, adds the single word order-by. An entry without kinds, such as construct-target-id, has
    // no source and is left out.
    if (!e->combination.kinds.empty() && e->combination.kinds[0].Text() == source) out.insert(e->combination.word);
  }
  return out;
}

TEST(Registry, CountsOfTheContainerInstantiations) {
  // Counts go by word alone, whatever the kinds. Reading a word that has no entry creates it with
  // 0, so a container that disappears shows up as 0 against the expected number.
  std::map<std::string, int> count;
  for (const roster::Entry& e : R().Entries()) ++count[e.combination.word];
  EXPECT_EQ(count["list"], 9);
  EXPECT_EQ(count["sequence"], 7);
  EXPECT_EQ(count["ordered-sequence"], 4);
  EXPECT_EQ(count["dictionary"], 17);
  EXPECT_EQ(count["hash-set"], 5);
  EXPECT_EQ(count["linked-list"], 4);
  EXPECT_EQ(count["tuple"], 13);
  EXPECT_EQ(count["engine-event"], 5);
  EXPECT_EQ(count["entity-index"], 2);
  EXPECT_EQ(count["primary-entity-index"], 2);
  EXPECT_EQ(count["grouping"], 1);
  EXPECT_EQ(count["array"], 1);
  EXPECT_EQ(count["observable-collection"], 1);
}

TEST(Registry, EveryEntryIsCanonicalSortedAndHasACompiledForm) {
  std::set<void (*)()> forms;
  std::string previous;
  for (const roster::Entry& e : R().Entries()) {
    SCOPED_TRACE(e.text);
    // Strictly less covers both order and uniqueness, since a repeated text would compare equal.
    // The empty starting value sorts before the first entry.
    EXPECT_LT(previous, e.text);
    previous = e.text;
    // A stored text must survive parsing and canonicalizing unchanged, or a lookup by canonical
    // text would miss it.
    EXPECT_EQ(roster::Combination::Parse(e.text).Canonical(), e.combination);
    // Canonical form writes a typed reference such as object(entity) as plain object, so the
    // longer spelling may not appear in an entry.
    EXPECT_EQ(e.text.find("object("), std::string::npos);
    EXPECT_NE(e.form, nullptr);
    // insert reports false for an address already seen. Forms are told apart by address, so a
    // linker set to fold identical functions could make this fail even though the sources differ.
    EXPECT_TRUE(forms.insert(e.form).second) << "two entries share a compiled form";
    EXPECT_FALSE(e.holders.empty());
    // The row must lead back to the very same Entry object, not merely to an equal one.
    EXPECT_EQ(R().FindRow(e.row), &e);
  }
}

TEST(Registry, EveryGenericTypeAnEntryStandsOnIsItselfAnEntry) {
  for (const roster::Entry& e : R().Entries()) {
    // Check also looks at the generic types nested inside a combination, so passing each entry
    // through it shows that no entry depends on a type the manifest lacks.
    auto answer = R().Check(e.combination);
    EXPECT_TRUE(answer.Provided()) << e.text << ": " << answer.Reason();
  }
}

// The text is written as a caller might write it, not necessarily in canonical form; provided is
// the expected verdict.
struct Case {
  const char* text;
  bool provided;
};

class Presence : public ::testing::TestWithParam<Case> {};

TEST_P(Presence, AgainstTheWholeManifest) {
  auto answer = R().Check(GetParam().text);
  EXPECT_EQ(answer.Provided(), GetParam().provided) << answer.Canonical() << ": " << answer.Reason();
}

// Two rules explain many of the verdicts. Folding comes first: tuple<object(string),
// Enum(SystemLanguage)> is looked up as tuple<object, Enum>. Nested types are then checked on
// their own: both list<dictionary<...>> cases fold to list<object>, and only the inner dictionary
// tells them apart. The index in front of each test name keeps names distinct even if CaseName
// turns two texts into the same one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Presence,
    ::testing::Values(
        // References are served by the object form of their container.
        Case{"list<object(string)>", true}, Case{"hash-set<object(entity)>", true},
        Case{"linked-list<object(scene-object)>", true},
        Case{"list<dictionary<Enum, int32>>", true}, Case{"list<dictionary<Enum, Vector3>>", false},
        // int32-backed enumerations are served by every Enum row, others by none.
        Case{"hash-set<enum(int32)>", true}, Case{"hash-set<Enum(BadgeType)>", true},
        Case{"select<object, Enum(SystemLanguage)>", true}, Case{"hash-set<enum(int64)>", false},
        Case{"select<object, enum(uint8)>", false}, Case{"list<enum(int16)>", false},
        Case{"tuple<object(string), Enum(SystemLanguage)>", true}, Case{"tuple<object, Enum>", true},
        // The field tables are the whole of the field-only holders' containers.
        Case{"hash-set<float64>", false}, Case{"linked-list<bool>", false}, Case{"linked-list<Enum>", false},
        Case{"hash-set<bool>", false}, Case{"linked-list<object>", true},
        // Then-by and then-by-descending over any ordered reference sequence.
        Case{"then-by<object(entity-interface), int64>", true}, Case{"then-by<object, Enum>", true},
        Case{"then-by-descending<object, float64>", true}, Case{"then-by-descending<object, int64>", false},
        Case{"then-by-descending<object, object>", false}, Case{"then-by-descending<object, Enum>", false},
        Case{"then-by<int32, int32>", false}, Case{"ordered-sequence<int64>", true},
        Case{"ordered-sequence<bool>", false},
        // Lists.
        Case{"select<object(entity), float64>", true}, Case{"group-by<object, float64>", true},
        Case{"order-by<object, float64>", true}, Case{"order-by-descending<object, float64>", true},
        Case{"max-numeric<object(entity), float64>", true}, Case{"max-general<object(entity), float64>", false},
        Case{"max-general<object(entity), bool>", true}, Case{"max-numeric<object(entity), bool>", false},
        Case{"max-numeric<object, object>", false}, Case{"max-general<object, Enum>", true},
        Case{"to-dictionary<object, Enum, int32>", true}, Case{"where<key-value-pair<Enum, int32>>", true},
        Case{"select<key-value-pair<Enum, int32>, Enum>", true}, Case{"to-hash-set<Enum>", true},
        Case{"new-list<TargetID>", true}, Case{"new-list<value-tuple<Enum, int32>>", true},
        Case{"new-list<int32>", false}, Case{"list<value-tuple<Enum(BadgeType), int32>>", true},
        // Dictionaries.
        Case{"order-by<key-value-pair<int32, object>, key-value-pair<int32, object>>", true},
        Case{"order-by-descending<key-value-pair<int32, object>, key-value-pair<int32, object>>", false},
        Case{"select<key-value-pair<int32, float32>, key-value-pair<int32, float32>>", true},
        Case{"order-by<key-value-pair<int32, float32>, int32>", false},
        Case{"select<key-value-pair<Enum, int32>, int32>", false}, Case{"sum<float32>", true},
        Case{"sum<int32>", false}, Case{"dictionary-enumerator<object(type-descriptor), float32>", true},
        Case{"dictionary-enumerator<int32, object>", false},
        Case{"dictionary<int32, AttenuationAttackHitInfo>", true},
        Case{"dictionary<object(scene-transform), object(string)>", true},
        Case{"dictionary<int32, float64>", false},
        // The root.
        Case{"cast<object, Enum>", true}, Case{"to-array<Enum>", true}, Case{"enum-parse<object(string), Enum>", true},
        Case{"repeat<int32>", true}, Case{"load-asset<object(scene-object)>", true},
        Case{"create-value-tuple<float32, float32, float32, float32>", true},
        Case{"create-value-tuple<float64>", false}, Case{"construct-target-id", true},
        Case{"load-asset-by-name", true}, Case{"load-asset-by-name-and-type", true},
        Case{"instantiate-under-parent", true}, Case{"deconstruct-tuple<float32, float32>", true},
        Case{"deconstruct-tuple<float32, float32, float32>", false}, Case{"observable-collection<int32>", true},
        Case{"grouping<object(string), object(entity-interface)>", true}, Case{"array<object>", true}),
    [](const auto& info) { return std::to_string(info.index) + "_" + testsupport::CaseName(info.param.text); });

// The set agrees with the count of 5 engine-event entries expected in the first test, so a new
// event needs both changed. Argument order matters: <int32, object> and <object, int32> are
// separate entries.
TEST(Registry, TheTypedEventsAreExactlyTheFiveArgumentLists) {
  std::set<std::string> events;
  for (const roster::Entry& e : R().Entries())
    if (e.combination.word == "engine-event") events.insert(e.text);
  EXPECT_EQ(events, (std::set<std::string>{"engine-event<Enum>", "engine-event<Enum, Enum, object>",
                                           "engine-event<int32, object>", "engine-event<object, Vector3>",
                                           "engine-event<object, int32>"}));
}

TEST(Registry, SecondaryOrderingIsTheOrderedSequenceHoldersAlone) {
  // These collect key kinds: kinds[0] is the element and kinds[1] the key, so then-by<object,
  // int64> adds int64.
  std::set<std::string> thenBy, thenByDescending;
  for (const roster::Entry& e : R().Entries()) {
    if (e.combination.word == "then-by" || e.combination.word == "then-by-descending") {
      // Comparing the whole vector also rules out a second holder naming the same entry.
      EXPECT_EQ(e.holders, std::vector<std::string>{"_IOrderedEnumerable"}) << e.text;
      (e.combination.word == "then-by" ? thenBy : thenByDescending).insert(e.combination.kinds[1].Text());
    }
  }
  EXPECT_EQ(thenBy, (std::set<std::string>{"int32", "int64", "float32", "float64", "bool", "object", "Enum"}));
  // Descending lacks int64, object and Enum, which matches the three then-by-descending cases
  // marked false in the Presence list.
  EXPECT_EQ(thenByDescending, (std::set<std::string>{"float64", "int32", "bool", "float32"}));
  EXPECT_EQ(Ops("_IOrderedEnumerable", "object"),
            (std::set<std::string>{"to-list", "then-by", "then-by-descending"}));
}

// Each expectation is the complete set for one source kind, so an added word fails just as a
// missing one does. It speaks for this holder alone: a word absent here may still be named by
// another.
TEST(Registry, ListHolderNamesNoSequenceOperationOverTargetIDsOrValuePairs) {
  EXPECT_EQ(Ops("_List", "TargetID"), std::set<std::string>{"new-list"});
  EXPECT_EQ(Ops("_List", "value-tuple<Enum, int32>"), std::set<std::string>{"new-list"});
  EXPECT_EQ(Ops("_List", "AnimationClipInfo"), std::set<std::string>{"any"});
  EXPECT_EQ(Ops("_List", "bool"), std::set<std::string>{"any-with-predicate"});
}

TEST(Registry, SequenceHolderElementKindsHaveTheirOperationsOnly) {
  EXPECT_EQ(Ops("_IEnumerable", "float32"), (std::set<std::string>{"select", "to-list"}));
  EXPECT_EQ(Ops("_IEnumerable", "int64"), std::set<std::string>{"to-list"});
  EXPECT_EQ(Ops("_IEnumerable", "bool"), std::set<std::string>{"any-with-predicate"});
  auto pairOps = Ops("_IEnumerable", "key-value-pair<int32, object>");
  for (const char* word : {"element-at", "any", "count", "distinct", "first-or-default", "last-or-default"}) {
    // These are inclusion checks, so the holder may name further words over the same kinds without
    // failing.
    EXPECT_TRUE(pairOps.count(word)) << word;
    for (const char* source : {"object", "int32", "Enum"}) EXPECT_TRUE(Ops("_IEnumerable", source).count(word));
  }
  EXPECT_FALSE(pairOps.count("contains"));
  for (const char* source : {"object", "int32", "Enum"}) EXPECT_TRUE(Ops("_IEnumerable", source).count("contains"));
  // Pairs become a dictionary only with key and element selectors.
  auto named = NamedBy("_IEnumerable");
  EXPECT_TRUE(named.count("to-dictionary<key-value-pair<int32, object>, int32, object>"));
  // This asks the whole registry rather than the holder, so the form with a key selector alone
  // must be absent everywhere.
  EXPECT_FALSE(Provided("to-dictionary<key-value-pair<int32, object>, int32>"));
  // Order-by-descending is named over entities and serves objects.
  EXPECT_TRUE(named.count("order-by-descending<object, Enum>"));
}

TEST(Registry, DictionaryHolderSelectsOneKindOfPairAndOrdersThreeOthers) {
  const auto named = NamedBy("_Dictionary");
  // The text is put together by hand and must match the canonical spacing exactly: select, the
  // int32-float32 pair and int32 become "select<key-value-pair<int32, float32>, int32>".
  auto in = [&](const std::string& word, const std::string& pair, const std::string& key) {
    return named.count(word + "<" + pair + ", " + key + ">") == 1;
  };
  for (const char* pair : {"key-value-pair<Enum, int32>", "key-value-pair<int32, object>",
                           "key-value-pair<object, object>", "key-value-pair<int32, float32>"}) {
    SCOPED_TRACE(pair);
    bool selected = std::string(pair) == "key-value-pair<int32, float32>";
    // The pair itself is the eighth key kind, for selectors that return a whole pair.
    for (std::string key : {"int32", "int64", "float32", "float64", "bool", "object", "Enum", pair}) {
      // The two operations divide the pairs between them. For key-value-pair<int32, float32> all
      // eight selects must exist and no order-by; for the other three pairs it is the reverse.
      // Both presence and absence are therefore checked for each key.
      EXPECT_EQ(in("select", pair, key), selected) << key;
      EXPECT_EQ(in("order-by", pair, key), !selected) << key;
    }
  }
  const roster::Entry* sum = R().Find("sum<float32>");
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->holders, std::vector<std::string>{"_Dictionary"});
  std::set<std::string> enumerators;
  for (const roster::Entry& e : R().Entries())
    if (e.combination.word == "dictionary-enumerator") enumerators.insert(e.text);
  // This one entry is what serves dictionary-enumerator<object(type-descriptor), float32> in the
  // Presence list, as the reference key folds to object.
  EXPECT_EQ(enumerators, std::set<std::string>{"dictionary-enumerator<object, float32>"});
  EXPECT_EQ(Ops("_Dictionary", "key-value-pair<int32, object>"),
            (std::set<std::string>{"order-by", "order-by-descending", "as-sequence", "any", "count", "distinct",
                                   "element-at", "first-or-default", "last-or-default", "to-list"}));
  EXPECT_EQ(Ops("_Dictionary", "key-value-pair<object, object>"), (std::set<std::string>{"order-by", "element-at"}));
  EXPECT_EQ(Ops("_Dictionary", "key-value-pair<Enum, object>"), (std::set<std::string>{"where", "first-or-default"}));
}

TEST(Registry, CheckAnswersTheCanonicalFormAndWhatIsMissing) {
  auto answer = R().Check("list<object(dictionary<Enum, Vector3>)>");
  // The canonical form is filled in even when the answer is no. The reason names the inner
  // dictionary, because list<object> itself has an entry.
  EXPECT_EQ(answer.Canonical(), "list<object>");
  EXPECT_FALSE(answer.Provided());
  EXPECT_EQ(answer.Reason(), "no compiled form of dictionary<Enum, Vector3> in the manifest");
  EXPECT_THROW(R().Check("list<"), engine::FormatError);
  // Without this guard the next comparison would also pass if both lookups returned null.
  ASSERT_NE(R().Find("order-by<object, float64>"), nullptr);
  EXPECT_EQ(R().Find(roster::Combination::Parse("order-by<object(entity), float64>")),
            R().Find("order-by<object, float64>"));
  EXPECT_EQ(R().Find("order-by<object(entity), float64>"), nullptr);  // Find(text) takes canonical texts
}

}  // namespace

// Gathers the reads of AOTMeta's underscore fields at global scope. Moved into the unnamed
// namespace, it would become a different type from the global one of this name.
struct AOTMetaTestAccess {
  static void ExpectEmpty(const AOTMeta& root) {
    EXPECT_TRUE(root._string.IsNull());
    EXPECT_TRUE(root._assetBundle.IsNull());
    // The zero value has kind Cont and no id, whereas a TargetID made from empty text has kind
    // NULL_, so this tells default construction from parsing.
    EXPECT_EQ(root._struct, UI::Badge::TargetID());
    EXPECT_EQ(root._arrObject, nullptr);
    EXPECT_EQ(root._entity, nullptr);
    EXPECT_EQ(root._observableCollection, nullptr);
  }
};

TEST(AOTMeta, AConstructedRootHoldsEmptyFieldsAndTheZeroTargetID) {
  AOTMeta root;
  AOTMetaTestAccess::ExpectEmpty(root);
}
