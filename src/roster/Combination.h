// A combination of the manifest written in the kinds' text form: a container
// word, an operation word or a plain operation, with its argument kinds.
//
//   list<object(string)>            container word with one kind
//   dictionary<Enum, int32>         container word with two kinds
//   order-by-descending<object, float64>   operation: source kind, key kind
//   to-dictionary<object, Enum, int32>     source, key and element kinds
//   construct-target-id             plain operation, no kinds
//
// Parse() reads such a text (white space around the punctuation is free) and
// throws engine::FormatError naming what does not parse: an unknown word or
// kind, a wrong number of kinds, a stray character. Text() writes the form
// back with ", " between kinds. Canonical() applies the sharing rule to every
// kind; Requirements() lists what a use of the combination needs: the
// canonical combination itself, then every generic type that stands among its
// kinds at any depth (a list of dictionaries <Enum, int32> needs the list of
// object and the dictionary <Enum, int32>).
//
// Plain values; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "roster/Kind.h"

namespace roster {

enum class WordClass { Container, Operation, Plain };

struct WordInfo {
  const char* word;
  WordClass wordClass;
  int minKinds;
  int maxKinds;
};

// Every word of the text form, in one table; null when `word` is none of them.
const WordInfo* FindWord(std::string_view word);
const std::vector<WordInfo>& Words();

struct Combination {
  std::string word;
  std::vector<Kind> kinds;

  static Combination Parse(std::string_view text);

  std::string Text() const;
  Combination Canonical() const;
  std::vector<Combination> Requirements() const;

  bool operator==(const Combination&) const = default;
};

// Reads one kind alone ("object(string)", "key-value-pair<int32, object>").
Kind ParseKind(std::string_view text);

}  // namespace roster
