/*
 * Reads the text form with a one-pass recursive-descent parser and works out what a combination
 * requires. A name read from the text is looked up in the static word table, which fixes its class
 * and how many kinds it takes; kinds then nest through mutual recursion between the parser's
 * methods. One cursor is shared by these methods, and errors report where it stands, so several
 * checks move it back to the offending name before failing.
 */
#include "roster/Combination.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "engine/base/errors.h"

namespace roster {

const std::vector<WordInfo>& Words() {
  // Each row holds the word, its class, and the smallest and largest number of kinds it takes:
  // tuple accepts 1 to 7, to-dictionary 2 or 3. The table is built on first use and never changed
  // afterwards.
  static const std::vector<WordInfo> words = {
      // Reference containers: as an argument of another type they are object.
      {"list", WordClass::Container, 1, 1},
      {"dictionary", WordClass::Container, 2, 2},
      {"hash-set", WordClass::Container, 1, 1},
      {"linked-list", WordClass::Container, 1, 1},
      {"tuple", WordClass::Container, 1, 7},
      {"observable-collection", WordClass::Container, 1, 1},
      {"engine-event", WordClass::Container, 1, 3},
      {"entity-index", WordClass::Container, 1, 1},
      {"primary-entity-index", WordClass::Container, 1, 1},
      {"sequence", WordClass::Container, 1, 1},
      {"ordered-sequence", WordClass::Container, 1, 1},
      {"grouping", WordClass::Container, 2, 2},
      {"array", WordClass::Container, 1, 1},
      // Composite value types.
      {"key-value-pair", WordClass::Container, 2, 2},
      {"value-tuple", WordClass::Container, 1, 7},
      // Operations: the source element kind first, then key or result kinds.
      {"select", WordClass::Operation, 2, 2},
      {"select-many", WordClass::Operation, 2, 2},
      {"where", WordClass::Operation, 1, 1},
      {"any", WordClass::Operation, 1, 1},
      {"any-with-predicate", WordClass::Operation, 1, 1},
      {"all", WordClass::Operation, 1, 1},
      {"count", WordClass::Operation, 1, 1},
      {"count-with-predicate", WordClass::Operation, 1, 1},
      {"contains", WordClass::Operation, 1, 1},
      {"distinct", WordClass::Operation, 1, 1},
      {"first", WordClass::Operation, 1, 1},
      {"first-or-default", WordClass::Operation, 1, 1},
      {"last-or-default", WordClass::Operation, 1, 1},
      {"element-at", WordClass::Operation, 1, 1},
      {"max-numeric", WordClass::Operation, 2, 2},
      {"max-general", WordClass::Operation, 2, 2},
      {"sum", WordClass::Operation, 1, 1},
      {"group-by", WordClass::Operation, 2, 2},
      {"order-by", WordClass::Operation, 2, 2},
      {"order-by-descending", WordClass::Operation, 2, 2},
      {"then-by", WordClass::Operation, 2, 2},
      {"then-by-descending", WordClass::Operation, 2, 2},
      {"to-list", WordClass::Operation, 1, 1},
      {"to-array", WordClass::Operation, 1, 1},
      {"to-hash-set", WordClass::Operation, 1, 1},
      {"to-dictionary", WordClass::Operation, 2, 3},
      {"concat", WordClass::Operation, 1, 1},
      {"union", WordClass::Operation, 1, 1},
      {"except", WordClass::Operation, 1, 1},
      {"cast", WordClass::Operation, 2, 2},
      {"repeat", WordClass::Operation, 1, 1},
      {"as-sequence", WordClass::Operation, 1, 1},
      {"create-value-tuple", WordClass::Operation, 1, 7},
      {"deconstruct-tuple", WordClass::Operation, 1, 7},
      {"enum-parse", WordClass::Operation, 2, 2},
      {"load-asset", WordClass::Operation, 1, 1},
      {"new-list", WordClass::Operation, 1, 1},
      {"dictionary-enumerator", WordClass::Operation, 2, 2},
      // Plain operations.
      {"load-asset-by-name", WordClass::Plain, 0, 0},
      {"load-asset-by-name-and-type", WordClass::Plain, 0, 0},
      {"instantiate-under-parent", WordClass::Plain, 0, 0},
      {"construct-target-id", WordClass::Plain, 0, 0},
  };
  return words;
}

const WordInfo* FindWord(std::string_view word) {
  // The index is built once. Its keys and pointers refer straight into the table of Words(), which
  // stays valid because that vector is static and const; a table that could grow would leave them
  // dangling.
  static const auto byWord = [] {
    std::unordered_map<std::string_view, const WordInfo*> out;
    for (const WordInfo& w : Words()) out.emplace(w.word, &w);
    return out;
  }();
  auto it = byWord.find(word);
  return it == byWord.end() ? nullptr : it->second;
}

namespace {

const char* const kUnderlyingTypes[] = {"int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64"};

// The hyphen is needed for words such as hash-set, and the dot lets a declared type be a dotted
// name. The cast matters because std::isalnum is undefined for negative char values.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// Holds a view of the text, not a copy, so the text must outlive the parser. An instance reads one
// text once, through one of the two Whole methods, which also refuse anything left over after the
// value.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Combination WholeCombination() {
    Combination out = ReadCombination(ReadName("a word"));
    ExpectEnd();
    return out;
  }

  Kind WholeKind() {
    Kind out = ReadKind();
    ExpectEnd();
    return out;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // The cursor counts from 0 and the message from 1, so a fault at the first character is
    // reported as position 1.
    throw engine::FormatError("cannot read \"" + std::string(text_) + "\": " + what + " at position " +
                              std::to_string(pos_ + 1));
  }

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  // Skips blanks even when the character does not match; only a match is consumed.
  bool Accept(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Accept(c)) Fail(std::string("'") + c + "' expected");
  }

  void ExpectEnd() {
    SkipSpace();
    if (pos_ != text_.size()) Fail("unexpected '" + std::string(1, text_[pos_]) + "'");
  }

  // Skips blanks before the name but none after it, so the cursor ends exactly behind the last
  // character. Callers rely on this when they subtract the name's length to find where it began.
  std::string ReadName(const char* what) {
    SkipSpace();
    std::size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    if (pos_ == start) Fail(std::string(what) + " expected");
    return std::string(text_.substr(start, pos_ - start));
  }

  std::vector<Kind> ReadKindList() {
    std::vector<Kind> kinds;
    // Without '<' the list is empty and CheckArity decides whether that is allowed. An opened list
    // needs at least one kind, so "list<>" and "list<int32,>" both fail with "a kind expected".
    if (!Accept('<')) return kinds;
    do kinds.push_back(ReadKind());
    while (Accept(','));
    Expect('>');
    return kinds;
  }

  // With "dictionary<int32>" the count is 1 and both limits are 2, so the cursor returns to the
  // word and the message says "dictionary takes 2 kinds, not 1 at position 1".
  void CheckArity(const WordInfo& info, std::size_t count, std::size_t at) {
    if (static_cast<int>(count) >= info.minKinds && static_cast<int>(count) <= info.maxKinds) return;
    pos_ = at;
    std::string wanted = info.minKinds == info.maxKinds
                             ? std::to_string(info.minKinds)
                             : std::to_string(info.minKinds) + " to " + std::to_string(info.maxKinds);
    Fail(std::string(info.word) + " takes " + wanted + (info.maxKinds == 1 ? " kind" : " kinds") + ", not " +
         std::to_string(count));
  }

  Combination ReadCombination(std::string word) {
    // Must be computed before the kinds are read, while the cursor still stands right behind the
    // word.
    std::size_t at = pos_ - word.size();
    const WordInfo* info = FindWord(word);
    if (!info) {
      pos_ = at;
      Fail("unknown word '" + word + "'");
    }
    std::vector<Kind> kinds = ReadKindList();
    CheckArity(*info, kinds.size(), at);
    return Combination{std::move(word), std::move(kinds)};
  }

  // A generic type standing as a kind: value types keep their shape, reference
  // types become object with the type as their declared one.
  Kind GenericKind(std::string word) {
    std::size_t at = pos_ - word.size();
    Combination generic = ReadCombination(std::move(word));
    // FindWord cannot return null here, since ReadCombination has already refused unknown words.
    // Operation and plain words do get this far, so "list<count<int32>>" is stopped at count.
    if (FindWord(generic.word)->wordClass != WordClass::Container) {
      pos_ = at;
      Fail("'" + generic.word + "' is not a type");
    }
    // The arity check has already guaranteed exactly two kinds, so both indexes exist.
    if (generic.word == "key-value-pair") return Kind::Pair(std::move(generic.kinds[0]), std::move(generic.kinds[1]));
    if (generic.word == "value-tuple") return Kind::Tuple(std::move(generic.kinds));
    return Kind::Object(std::move(generic.word), std::move(generic.kinds));
  }

  Kind ReadKind() {
    std::string name = ReadName("a kind");
    std::size_t at = pos_ - name.size();
    if (name == "object") {
      if (!Accept('(')) return Kind::Object();
      std::string declared = ReadName("a declared type");
      // A word of the table is read as a generic type with its own kinds, and another name is kept
      // as it stands. "object(list<int32>)" therefore gives the same kind as "list<int32>".
      Kind out = FindWord(declared) ? GenericKind(std::move(declared)) : Kind::Object(std::move(declared));
      // GenericKind returns a pair or tuple kind for key-value-pair and value-tuple, which are
      // values and not objects, so "object(key-value-pair<int32, bool>)" is refused here.
      if (out.tag != KindTag::Object) {
        pos_ = at;
        Fail("a value type cannot be declared as object");
      }
      Expect(')');
      return out;
    }
    // Names are case-sensitive: "Enum" may stand alone or carry a name, while "enum" must give one
    // of the listed underlying types, as in "enum(uint8)".
    if (name == "Enum") {
      Kind out = Kind::Of(KindTag::Enum);
      if (Accept('(')) {
        out.name = ReadName("an enumeration's name");
        Expect(')');
      }
      return out;
    }
    if (name == "enum") {
      Expect('(');
      std::string underlying = ReadName("an underlying type");
      if (std::find(std::begin(kUnderlyingTypes), std::end(kUnderlyingTypes), underlying) ==
          std::end(kUnderlyingTypes))
        Fail("'" + underlying + "' is not an enumeration's underlying type");
      Expect(')');
      return Kind{KindTag::OtherEnum, std::move(underlying), {}};
    }
    for (auto tag : {KindTag::Int32, KindTag::Int64, KindTag::Float32, KindTag::Float64, KindTag::Bool,
                     KindTag::TargetID, KindTag::AttenuationAttackHitInfo, KindTag::Vector3, KindTag::Quaternion,
                     KindTag::AnimationClipInfo})
      if (name == SimpleKindWord(tag)) return Kind::Of(tag);
    // Any table word is passed on, even an operation, so that the error says it is not a type
    // instead of calling it unknown.
    if (FindWord(name)) return GenericKind(std::move(name));
    pos_ = at;
    Fail("unknown kind '" + name + "'");
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The two overloads call each other, so this one has to be declared before the first body.
void AddRequirements(const Kind& kind, std::vector<Combination>& out);

void AddRequirements(const Combination& combination, std::vector<Combination>& out) {
  // Only the stored entry is canonical. The walk below uses the original kinds, because the
  // sharing rule turns nested reference types into plain object and would hide them:
  // "list<list<int32>>" gives list<object>, then list<int32>.
  Combination canonical = combination.Canonical();
  // A repeated requirement is dropped and the first position kept, so the combination asked about
  // stays at the front.
  if (std::find(out.begin(), out.end(), canonical) == out.end()) out.push_back(std::move(canonical));
  for (const Kind& kind : combination.kinds) AddRequirements(kind, out);
}

void AddRequirements(const Kind& kind, std::vector<Combination>& out) {
  if (kind.IsGenericReference()) AddRequirements(Combination{kind.name, kind.items}, out);
  if (kind.IsGenericValue())
    AddRequirements(Combination{kind.tag == KindTag::KeyValuePair ? "key-value-pair" : "value-tuple", kind.items},
                    out);
}

}  // namespace

Combination Combination::Parse(std::string_view text) { return Parser(text).WholeCombination(); }

Kind ParseKind(std::string_view text) { return Parser(text).WholeKind(); }

std::string Combination::Text() const {
  return kinds.empty() ? word : word + KindListText(kinds);
}

// The word and the number and order of kinds are kept, and the combination itself is left
// unchanged.
Combination Combination::Canonical() const {
  Combination out{word, {}};
  for (const Kind& kind : kinds) out.kinds.push_back(kind.Canonical());
  return out;
}

std::vector<Combination> Combination::Requirements() const {
  std::vector<Combination> out;
  AddRequirements(*this, out);
  return out;
}

}  // namespace roster
