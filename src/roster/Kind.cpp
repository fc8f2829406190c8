/*
 * Writes kinds as text and reduces them to the form under which they are shared. Text() and
 * KindListText() call each other to spell out nested kinds. Canonical() recurses through composite
 * kinds and returns a new value, leaving its source unchanged.
 */
#include "roster/Kind.h"

namespace roster {

const char* SimpleKindWord(KindTag tag) {
  switch (tag) {
    case KindTag::Object: return "object";
    case KindTag::Int32: return "int32";
    case KindTag::Int64: return "int64";
    case KindTag::Float32: return "float32";
    case KindTag::Float64: return "float64";
    case KindTag::Bool: return "bool";
    case KindTag::Enum: return "Enum";
    case KindTag::OtherEnum: return "enum";
    case KindTag::TargetID: return "TargetID";
    case KindTag::AttenuationAttackHitInfo: return "AttenuationAttackHitInfo";
    case KindTag::Vector3: return "Vector3";
    case KindTag::Quaternion: return "Quaternion";
    case KindTag::AnimationClipInfo: return "AnimationClipInfo";
    case KindTag::KeyValuePair:
    case KindTag::ValueTuple: return nullptr;
  }
  return nullptr;
}

std::string KindListText(const std::vector<Kind>& kinds) {
  std::string out = "<";
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i) out += ", ";
    out += kinds[i].Text();
  }
  return out + ">";
}

std::string Kind::Text() const {
  switch (tag) {
    case KindTag::KeyValuePair: return "key-value-pair" + KindListText(items);
    case KindTag::ValueTuple: return "value-tuple" + KindListText(items);
    default: break;
  }
  // Composite tags must have returned above: SimpleKindWord gives null for them, which std::string
  // cannot be built from.
  std::string out = SimpleKindWord(tag);
  // Items show only beside a name: Object named "list" with one plain object item gives
  // "object(list<object>)".
  if (!name.empty()) out += "(" + name + (items.empty() ? std::string() : KindListText(items)) + ")";
  return out;
}

Kind Kind::Canonical() const {
  switch (tag) {
    case KindTag::Object: return Kind::Of(KindTag::Object);
    case KindTag::Enum: return Kind::Of(KindTag::Enum);
    // Over "int64" the name survives, so the text stays "enum(int64)".
    case KindTag::OtherEnum: return name == "int32" ? Kind::Of(KindTag::Enum) : *this;
    case KindTag::KeyValuePair:
    case KindTag::ValueTuple: {
      // Rebuilt item by item: value-tuple<object(string), enum(int32)> becomes value-tuple<object,
      // Enum>.
      Kind out{tag, {}, {}};
      for (const Kind& item : items) out.items.push_back(item.Canonical());
      return out;
    }
    default: return Kind::Of(tag);
  }
}

}  // namespace roster
