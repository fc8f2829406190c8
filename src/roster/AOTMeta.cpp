#include "roster/AOTMeta.h"

#include "roster/Manifest.h"

// None of these bodies runs: they name the rows so that the compiler emits
// each compiled form from inside its holder.

void AOTMeta::Main() {
  roster::Manifest::Name(*this);
  _struct = roster::ConstructTargetId::Run(_string);
}

AOTMeta::_List::_List() {
  _listByObject = roster::NewList<O>::Run();
  _listByIStruct = roster::NewList<UI::Badge::TargetID>::Run();
  _ListByValueTupleByEnumAndInt = roster::NewList<std::tuple<E, I>>::Run();
  roster::Manifest::Name(*this);
}

AOTMeta::_IEnumerable::_IEnumerable() { roster::Manifest::Name(*this); }

AOTMeta::_IOrderedEnumerable::_IOrderedEnumerable() { roster::Manifest::Name(*this); }

AOTMeta::_Dictionary::_Dictionary() { roster::Manifest::Name(*this); }

AOTMeta::_Tuple::_Tuple() { roster::Manifest::Name(*this); }
