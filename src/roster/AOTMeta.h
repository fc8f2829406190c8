// AOTMeta: the root of the generic instantiation roster, and its holders.
//
// The roster states which compiled forms the host carries for game code:
// the types of the holders' fields (declared in order, under the names the
// game's manifest uses) and the rows their never-run constructors and `Main`
// name (roster/Forms.h). Nothing constructs a holder or calls `Main`; a
// constructed AOTMeta holds empty fields and the zero TargetID and has no
// effect. roster::Manifest walks the rows; roster::Registry lists them.
//
// Container fields are shared references in the object form of their
// argument kinds (a list of texts is a list of engine::ObjectRef), null
// here; value fields keep their zero values.
#pragma once

#include <cstdint>
#include <memory>
#include <tuple>

#include "engine/ecs/Entity.h"
#include "engine/ecs/IComponent.h"
#include "engine/query/EnumNames.h"
#include "roster/Forms.h"
#include "roster/TypeList.h"

namespace roster {
struct Manifest;
template <auto... Members>
struct FieldList {};
}  // namespace roster

// The value fields that the sequence holders' placeholder selectors return,
// after their containers: five named ones, then one each of int32, int64,
// float32, object (text) and bool. Some are read by no placeholder; they
// stay, since the manifest names them.
#define STARTHOST_ROSTER_VALUE_FIELDS                 \
  [[maybe_unused]] std::int64_t _long = 0;            \
  [[maybe_unused]] double _double = 0;                \
  engine::ObjectRef _object;                          \
  std::shared_ptr<engine::Entity> _entity;            \
  [[maybe_unused]] float _single = 0;                 \
  [[maybe_unused]] std::int32_t _int = 0;             \
  [[maybe_unused]] std::int64_t _int64 = 0;           \
  [[maybe_unused]] float _float = 0;                  \
  engine::ObjectRef _text;                            \
  [[maybe_unused]] bool _bool = false;

class AOTMeta {
 public:
  AOTMeta() = default;

 private:
  friend struct roster::Manifest;
  friend struct AOTMetaTestAccess;

  enum class Enum : std::int32_t { A = 0 };
  friend struct engine::EnumNames<Enum>;

  // The canonical kinds as the rows write them.
  using O = engine::ObjectRef;
  using I = std::int32_t;
  using L = std::int64_t;
  using F = float;
  using D = double;
  using B = bool;
  using E = Enum;
  template <class K, class V>
  using Pair = engine::KeyValuePair<K, V>;
  template <class T>
  using Ref = std::shared_ptr<T>;
  using Keys = roster::TypeList<I, L, F, D, B, O, E>;

  void Main();

  engine::ObjectRef _string;
  engine::ObjectRef _type;
  engine::ObjectRef _assetBundle;
  engine::ObjectRef _transform;
  UI::Badge::TargetID _struct;
  Ref<engine::Array<O>> _arrObject;
  std::shared_ptr<engine::Entity> _entity;
  std::shared_ptr<engine::IComponent> _iComponent;
  Ref<engine::Grouping<O, O>> _iGroupingByStringAndIEntity;
  Ref<engine::ObservableCollection<I>> _observableCollection;

  using Fields = roster::FieldList<&AOTMeta::_arrObject, &AOTMeta::_iGroupingByStringAndIEntity,
                                   &AOTMeta::_observableCollection>;
  using Rows = roster::Rows<roster::Cast<O, E>, roster::ToArray<E>, roster::EnumParse<O, E>, roster::Repeat<I>,
                            roster::LoadAsset, roster::CreateValueTuple<F>, roster::CreateValueTuple<F, F>,
                            roster::CreateValueTuple<F, F, F>, roster::CreateValueTuple<F, F, F, F>,
                            roster::LoadAssetByName, roster::LoadAssetByNameAndType, roster::InstantiateUnderParent,
                            roster::ConstructTargetId>;

  class _List {
    friend struct roster::Manifest;
    _List();

    Ref<engine::List<O>> _listByObject;
    Ref<engine::List<UI::Badge::TargetID>> _listByIStruct;
    Ref<engine::List<I>> _listByInt;
    Ref<engine::List<L>> _listByLong;
    Ref<engine::List<F>> _listByFloat;
    Ref<engine::List<O>> _listByString;
    Ref<engine::List<B>> _listByBool;
    Ref<engine::List<O>> _listByListByObject;
    Ref<engine::List<F>> _listBySingle;
    Ref<engine::List<O>> _listByIEntity;
    Ref<engine::List<E>> _ListByEnum;
    Ref<engine::List<O>> _ListByDictionaryByEnumAndIEntity;
    Ref<engine::List<O>> _ListByDictionaryByEnumAndInt;
    Ref<engine::List<O>> _ListByDictionaryByEnumAndSceneObject;
    Ref<engine::List<O>> _ListByDictionaryByIntAndObject;
    Ref<engine::List<O>> _ListByDictionaryByIntAndSingle;
    Ref<engine::List<O>> _ListByDictionaryByObjectAndSceneObject;
    Ref<engine::List<O>> _ListByIGroupingByStringAndString;
    Ref<engine::List<std::tuple<E, I>>> _ListByValueTupleByEnumAndInt;
    Ref<engine::List<engine::AnimationClipInfo>> _listByAnimationClipInfo;
    STARTHOST_ROSTER_VALUE_FIELDS

    using Fields =
        roster::FieldList<&_List::_listByObject, &_List::_listByIStruct, &_List::_listByInt, &_List::_listByLong,
                          &_List::_listByFloat, &_List::_listByString, &_List::_listByBool,
                          &_List::_listByListByObject, &_List::_listBySingle, &_List::_listByIEntity,
                          &_List::_ListByEnum, &_List::_ListByDictionaryByEnumAndIEntity,
                          &_List::_ListByDictionaryByEnumAndInt, &_List::_ListByDictionaryByEnumAndSceneObject,
                          &_List::_ListByDictionaryByIntAndObject, &_List::_ListByDictionaryByIntAndSingle,
                          &_List::_ListByDictionaryByObjectAndSceneObject, &_List::_ListByIGroupingByStringAndString,
                          &_List::_ListByValueTupleByEnumAndInt, &_List::_listByAnimationClipInfo>;
    using Rows = roster::Rows<
        // The element types of the object lists are required in their own right.
        roster::Type<engine::Dictionary<E, O>>, roster::Type<engine::Dictionary<E, I>>,
        roster::Type<engine::Dictionary<I, O>>, roster::Type<engine::Dictionary<I, F>>,
        roster::Type<engine::Dictionary<O, O>>, roster::Type<engine::Grouping<O, O>>,
        roster::NewList<O>, roster::NewList<UI::Badge::TargetID>, roster::NewList<std::tuple<E, I>>,
        roster::Cross<roster::Select, roster::TypeList<O>, Keys>,
        roster::Cross<roster::GroupBy, roster::TypeList<O>, Keys>,
        roster::Cross<roster::OrderBy, roster::TypeList<O>, Keys>,
        roster::Cross<roster::OrderByDescending, roster::TypeList<O>, Keys>,
        roster::Cross<roster::MaxNumeric, roster::TypeList<O>, roster::TypeList<I, L, F, D>>,
        roster::Cross<roster::MaxGeneral, roster::TypeList<O>, roster::TypeList<I, L, F, B, O, E>>,
        roster::Cross<roster::Select, roster::TypeList<I>, roster::TypeList<L, I, O>>, roster::Select<F, F>,
        roster::Select<E, O>, roster::Select<Pair<E, I>, E>, roster::SelectMany<O, O>, roster::GroupBy<I, E>,
        roster::OrderBy<I, I>, roster::ToDictionary<O, I>, roster::ToDictionary<O, E, O>,
        roster::ToDictionary<O, E, I>, roster::ToDictionary<O, I, O>, roster::ToDictionary<O, O, I>,
        roster::Each<roster::Where, O, I, Pair<E, I>>, roster::Each<roster::All, O, I, E>,
        roster::Each<roster::Any, O, I, E, engine::AnimationClipInfo>, roster::Each<roster::AnyWithPredicate, I, B>,
        roster::Each<roster::Count, O, I, E, Pair<E, I>>, roster::CountWithPredicate<I>,
        roster::Each<roster::First, O, I, E>, roster::Each<roster::FirstOrDefault, O, I, E>,
        roster::Each<roster::LastOrDefault, O, I, E>, roster::Each<roster::Distinct, O, I, E>,
        roster::Each<roster::ElementAt, O, I, E>, roster::Each<roster::Contains, O, I, E>,
        roster::Each<roster::ToList, O, I, L, F, E>, roster::ToHashSet<E>, roster::Concat<I>, roster::Union<I>,
        roster::Except<I>>;
  };

  class _EngineEvent {
    friend struct roster::Manifest;
    _EngineEvent() {}

    Ref<engine::EngineEvent<O, engine::Vector3>> _engineEventByObjectAndVector3;
    Ref<engine::EngineEvent<E>> _engineEventByEnum;
    Ref<engine::EngineEvent<I, O>> _engineEventByIntAndEventAndObject;
    Ref<engine::EngineEvent<O, I>> _engineEventByPointerEventAndInt;
    Ref<engine::EngineEvent<E, E, O>> _engineEventByEnumAndEnumAndString;

    using Fields = roster::FieldList<&_EngineEvent::_engineEventByObjectAndVector3, &_EngineEvent::_engineEventByEnum,
                                     &_EngineEvent::_engineEventByIntAndEventAndObject,
                                     &_EngineEvent::_engineEventByPointerEventAndInt,
                                     &_EngineEvent::_engineEventByEnumAndEnumAndString>;
    using Rows = roster::TypeList<>;
  };

  class _EntityIndex {
    friend struct roster::Manifest;
    _EntityIndex() {}

    Ref<engine::EntityIndex<I>> _entityIndexByInt;
    Ref<engine::EntityIndex<E>> _entityIndexByEnum;
    Ref<engine::PrimaryEntityIndex<I>> _primaryEntityByIndexInt;
    Ref<engine::PrimaryEntityIndex<E>> _primaryEntityIndexByEnum;

    using Fields = roster::FieldList<&_EntityIndex::_entityIndexByInt, &_EntityIndex::_entityIndexByEnum,
                                     &_EntityIndex::_primaryEntityByIndexInt,
                                     &_EntityIndex::_primaryEntityIndexByEnum>;
    using Rows = roster::TypeList<>;
  };

  class _LinkedList {
    friend struct roster::Manifest;
    _LinkedList() {}

    Ref<engine::LinkedList<O>> _linkedListByObject;
    Ref<engine::LinkedList<I>> _linkedListByInt;
    Ref<engine::LinkedList<L>> _linkedListByLong;
    Ref<engine::LinkedList<F>> _linkedListByFloat;
    Ref<engine::LinkedList<O>> _linkedListByString;

    using Fields = roster::FieldList<&_LinkedList::_linkedListByObject, &_LinkedList::_linkedListByInt,
                                     &_LinkedList::_linkedListByLong, &_LinkedList::_linkedListByFloat,
                                     &_LinkedList::_linkedListByString>;
    using Rows = roster::TypeList<>;
  };

  class _IEnumerable {
    friend struct roster::Manifest;
    _IEnumerable();

    Ref<engine::Sequence<O>> _iEnumerableByObjrct;
    Ref<engine::Sequence<I>> _iEnumerableByInt;
    Ref<engine::Sequence<L>> _iEnumerableByLong;
    Ref<engine::Sequence<F>> _iEnumerableByFloat;
    Ref<engine::Sequence<O>> _iEnumerableByString;
    Ref<engine::Sequence<B>> _iEnumerableByBool;
    Ref<engine::Sequence<E>> _iEnumerableByEnum;
    Ref<engine::Sequence<F>> _iEnumerableBySingle;
    Ref<engine::Sequence<O>> _iEnumerableByIEntity;
    Ref<engine::Sequence<Pair<I, O>>> _iEnumerableByKeyValuePairByIntAndObject;
    STARTHOST_ROSTER_VALUE_FIELDS

    using P = Pair<I, O>;
    using Fields = roster::FieldList<&_IEnumerable::_iEnumerableByObjrct, &_IEnumerable::_iEnumerableByInt,
                                     &_IEnumerable::_iEnumerableByLong, &_IEnumerable::_iEnumerableByFloat,
                                     &_IEnumerable::_iEnumerableByString, &_IEnumerable::_iEnumerableByBool,
                                     &_IEnumerable::_iEnumerableByEnum, &_IEnumerable::_iEnumerableBySingle,
                                     &_IEnumerable::_iEnumerableByIEntity,
                                     &_IEnumerable::_iEnumerableByKeyValuePairByIntAndObject>;
    using Rows = roster::Rows<
        roster::Cross<roster::Select, roster::TypeList<O>, Keys>,
        roster::Cross<roster::GroupBy, roster::TypeList<O>, Keys>,
        roster::Cross<roster::OrderBy, roster::TypeList<O>, Keys>,
        roster::Cross<roster::OrderByDescending, roster::TypeList<O>, Keys>,
        roster::Cross<roster::MaxNumeric, roster::TypeList<O>, roster::TypeList<I, L, F, D>>,
        roster::Cross<roster::MaxGeneral, roster::TypeList<O>, roster::TypeList<I, L, F, B, O, E>>,
        roster::ToDictionary<O, I>, roster::ToDictionary<O, E, O>,
        roster::Cross<roster::Select, roster::TypeList<I>, roster::TypeList<L, I, O>>, roster::Select<F, F>,
        roster::Select<E, O>, roster::Cross<roster::Select, roster::TypeList<P>, roster::TypeList<O, I>>,
        roster::GroupBy<I, E>, roster::GroupBy<P, E>, roster::OrderBy<I, I>, roster::ToDictionary<P, I, O>,
        roster::Each<roster::ElementAt, O, I, E, P>, roster::Each<roster::Any, O, I, E, P>,
        roster::Each<roster::Count, O, I, E, P>, roster::Each<roster::Distinct, O, I, E, P>,
        roster::Each<roster::FirstOrDefault, O, I, E, P>, roster::Each<roster::LastOrDefault, O, I, E, P>,
        roster::Each<roster::Contains, O, I, E>, roster::Each<roster::ToList, O, I, L, F, E, P>,
        roster::ToArray<O>, roster::Each<roster::AnyWithPredicate, I, B, E, P>,
        roster::Each<roster::CountWithPredicate, I, P>, roster::Each<roster::Where, I, P>,
        roster::Each<roster::Concat, I, P>, roster::Each<roster::Union, I, P>, roster::Each<roster::Except, I, P>>;
  };

  class _IOrderedEnumerable {
    friend struct roster::Manifest;
    _IOrderedEnumerable();

    Ref<engine::OrderedSequence<O>> _iOrderedEnumerableByObject;
    Ref<engine::OrderedSequence<I>> _iOrderedEnumerableByInt;
    Ref<engine::OrderedSequence<L>> _iOrderedEnumerableByLong;
    Ref<engine::OrderedSequence<F>> _iOrderedEnumerableByFloat;
    Ref<engine::OrderedSequence<O>> _iOrderedEnumerableByString;
    Ref<engine::OrderedSequence<O>> _iOrderedEnumerableByIEntity;
    STARTHOST_ROSTER_VALUE_FIELDS

    using Fields = roster::FieldList<
        &_IOrderedEnumerable::_iOrderedEnumerableByObject, &_IOrderedEnumerable::_iOrderedEnumerableByInt,
        &_IOrderedEnumerable::_iOrderedEnumerableByLong, &_IOrderedEnumerable::_iOrderedEnumerableByFloat,
        &_IOrderedEnumerable::_iOrderedEnumerableByString, &_IOrderedEnumerable::_iOrderedEnumerableByIEntity>;
    using Rows = roster::Rows<roster::ToList<O>,
                              roster::Cross<roster::ThenByDescending, roster::TypeList<O>, roster::TypeList<D, I, B, F>>,
                              roster::Cross<roster::ThenBy, roster::TypeList<O>, Keys>>;
  };

  class _Dictionary {
    friend struct roster::Manifest;
    _Dictionary();

    Ref<engine::Dictionary<O, O>> _dictionaryByObjectAndObject;
    Ref<engine::Dictionary<O, O>> _dictionaryByTypeAndObject;
    Ref<engine::Dictionary<E, I>> _dictionaryByEnumAndInt;
    Ref<engine::Dictionary<E, D>> _dictionaryByEnumAndDouble;
    Ref<engine::Dictionary<E, O>> _dictionaryByEnumAndString;
    Ref<engine::Dictionary<E, B>> _dictionaryByEnumAndBool;
    Ref<engine::Dictionary<E, E>> _dictionaryByEnumAndEnum;
    Ref<engine::Dictionary<E, F>> _dictionaryByEnumAndSingle;
    Ref<engine::Dictionary<E, O>> _dictionaryByEnumAndSceneObject;
    Ref<engine::Dictionary<I, O>> _dictionaryByIntAndObject;
    Ref<engine::Dictionary<I, F>> _dictionaryByIntAndFloat;
    Ref<engine::Dictionary<I, B>> _dictionaryByIntAndBool;
    Ref<engine::Dictionary<I, O>> _dictionaryByIntAndString;
    Ref<engine::Dictionary<I, E>> _dictionaryByIntAndEnum;
    Ref<engine::Dictionary<I, engine::Vector3>> _dictionaryByIntAndVector3;
    Ref<engine::Dictionary<I, F>> _dictionaryByIntAndSingle;
    Ref<engine::Dictionary<I, L>> _dictionaryByIntAndLong;
    Ref<engine::Dictionary<I, Battle::Unit::AttenuationAttackHitInfo>> _dictionaryByIntAndAttenuationAttackHitInfo;
    Ref<engine::Dictionary<O, O>> _dictionaryByStringAndString;
    Ref<engine::Dictionary<O, O>> _dictionaryByStringAndObject;
    Ref<engine::Dictionary<O, D>> _dictionaryByStringAndDouble;
    Ref<engine::Dictionary<O, F>> _dictionaryByStringAndFloat;
    Ref<engine::Dictionary<O, F>> _dictionaryByObjectAndFloat;
    Ref<engine::Dictionary<O, I>> _dictionaryByObjectAndInt;
    Ref<engine::Dictionary<O, O>> _dictionaryByTransformAndObject;
    Ref<engine::Dictionary<O, O>> _dictionaryByStringAndSceneObject;
    STARTHOST_ROSTER_VALUE_FIELDS

    using EI = Pair<E, I>;
    using IO = Pair<I, O>;
    using OO = Pair<O, O>;
    using IF = Pair<I, F>;
    template <class P>
    using PairKeys = roster::TypeList<P, I, L, F, D, B, O, E>;
    using Fields = roster::FieldList<
        &_Dictionary::_dictionaryByObjectAndObject, &_Dictionary::_dictionaryByTypeAndObject,
        &_Dictionary::_dictionaryByEnumAndInt, &_Dictionary::_dictionaryByEnumAndDouble,
        &_Dictionary::_dictionaryByEnumAndString, &_Dictionary::_dictionaryByEnumAndBool,
        &_Dictionary::_dictionaryByEnumAndEnum, &_Dictionary::_dictionaryByEnumAndSingle,
        &_Dictionary::_dictionaryByEnumAndSceneObject, &_Dictionary::_dictionaryByIntAndObject,
        &_Dictionary::_dictionaryByIntAndFloat, &_Dictionary::_dictionaryByIntAndBool,
        &_Dictionary::_dictionaryByIntAndString, &_Dictionary::_dictionaryByIntAndEnum,
        &_Dictionary::_dictionaryByIntAndVector3, &_Dictionary::_dictionaryByIntAndSingle,
        &_Dictionary::_dictionaryByIntAndLong, &_Dictionary::_dictionaryByIntAndAttenuationAttackHitInfo,
        &_Dictionary::_dictionaryByStringAndString, &_Dictionary::_dictionaryByStringAndObject,
        &_Dictionary::_dictionaryByStringAndDouble, &_Dictionary::_dictionaryByStringAndFloat,
        &_Dictionary::_dictionaryByObjectAndFloat, &_Dictionary::_dictionaryByObjectAndInt,
        &_Dictionary::_dictionaryByTransformAndObject, &_Dictionary::_dictionaryByStringAndSceneObject>;
    using Rows = roster::Rows<
        roster::Cross<roster::OrderBy, roster::TypeList<EI>, PairKeys<EI>>,
        roster::Cross<roster::OrderBy, roster::TypeList<IO>, PairKeys<IO>>,
        roster::Cross<roster::OrderBy, roster::TypeList<OO>, PairKeys<OO>>,
        roster::Cross<roster::OrderByDescending, roster::TypeList<IO>, Keys>,
        roster::Cross<roster::Select, roster::TypeList<IF>, PairKeys<IF>>, roster::AsSequence<IO>, roster::Any<IO>,
        roster::Count<IO>, roster::Distinct<IO>, roster::ElementAt<IO>, roster::FirstOrDefault<IO>,
        roster::LastOrDefault<IO>, roster::ToList<IO>, roster::ElementAt<OO>, roster::Where<Pair<E, O>>,
        roster::FirstOrDefault<Pair<E, O>>, roster::Sum<F>, roster::DictionaryEnumerator<O, F>>;
  };

  class _HashSet {
    friend struct roster::Manifest;
    _HashSet() {}

    Ref<engine::HashSet<O>> _hashSetByObject;
    Ref<engine::HashSet<I>> _hashSetByInt;
    Ref<engine::HashSet<L>> _hashSetByLong;
    Ref<engine::HashSet<F>> _hashSetByFloat;
    Ref<engine::HashSet<O>> _hashSetByString;
    Ref<engine::HashSet<E>> _hashSetByEnum;

    using Fields = roster::FieldList<&_HashSet::_hashSetByObject, &_HashSet::_hashSetByInt, &_HashSet::_hashSetByLong,
                                     &_HashSet::_hashSetByFloat, &_HashSet::_hashSetByString,
                                     &_HashSet::_hashSetByEnum>;
    using Rows = roster::TypeList<>;
  };

  class _Tuple {
    friend struct roster::Manifest;
    _Tuple();

    Ref<engine::Tuple<O>> _tupleByObject;
    Ref<engine::Tuple<O, O>> _tupleByObjectAndObject;
    Ref<engine::Tuple<O, O, O>> _tupleByObjectAndObjectAndObject;
    Ref<engine::Tuple<O, E>> _tupleByStringAndLanguage;
    Ref<engine::Tuple<O, I>> _tupleByStringAndInt;
    Ref<engine::Tuple<O, O, I>> _tupleByStringAndStringAndInt;
    Ref<engine::Tuple<B, B>> _tupleByBoolAndBool;
    Ref<engine::Tuple<F, F>> _tupleBySingleAndSingle;
    Ref<engine::Tuple<F, F, F>> _tupleBySingleAndSingleAndSingle;
    Ref<engine::Tuple<F, F, F, F>> _tupleBySingleAndSingleAndSingleAndSingle;
    Ref<engine::Tuple<O, F>> _tupleByObjectAndSingle;
    Ref<engine::Tuple<engine::Vector3, engine::Vector3, engine::Quaternion>> _tupleByVector3AndVector3AndQuaternion;
    Ref<engine::Tuple<O, D>> _tupleByObjectAndDouble;
    [[maybe_unused]] float _single = 0;

    using Fields = roster::FieldList<
        &_Tuple::_tupleByObject, &_Tuple::_tupleByObjectAndObject, &_Tuple::_tupleByObjectAndObjectAndObject,
        &_Tuple::_tupleByStringAndLanguage, &_Tuple::_tupleByStringAndInt, &_Tuple::_tupleByStringAndStringAndInt,
        &_Tuple::_tupleByBoolAndBool, &_Tuple::_tupleBySingleAndSingle, &_Tuple::_tupleBySingleAndSingleAndSingle,
        &_Tuple::_tupleBySingleAndSingleAndSingleAndSingle, &_Tuple::_tupleByObjectAndSingle,
        &_Tuple::_tupleByVector3AndVector3AndQuaternion, &_Tuple::_tupleByObjectAndDouble>;
    using Rows = roster::TypeList<roster::DeconstructTuple<F, F>>;
  };
};

namespace roster {

template <>
struct KindOf<AOTMeta::Enum> : SimpleKind<KindTag::Enum> {};

}  // namespace roster

template <>
struct engine::EnumNames<AOTMeta::Enum> {
  static constexpr EnumName<AOTMeta::Enum> table[] = {{"A", AOTMeta::Enum::A}};
};
