/*
 * Orders two references through their types' shared operation table, and reports failed typed
 * accesses with readable type names.
 */
#include "engine/query/ObjectRef.h"

#include <cxxabi.h>

#include <cstdlib>

namespace engine {
namespace {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name ? name : type.name();
  // The demangled buffer is malloc'ed and already copied into text; on failure it is null, which
  // free accepts.
  std::free(name);
  return text;
}

}  // namespace

int ObjectRef::Compare(const ObjectRef& a, const ObjectRef& b) {
  // Tested first, so one referent of an unordered type gives 0 instead of throwing.
  if (a.ptr_ == b.ptr_) return 0;
  if (a.ops_ == nullptr) return -1;
  if (b.ops_ == nullptr) return 1;
  // One shared table means one type, so compare can cast both pointers.
  if (a.ops_ != b.ops_ || a.ops_->compare == nullptr) {
    throw NotSupportedError(std::string("no default order between objects of types ") + TypeName(a.ops_->type) +
                            " and " + TypeName(b.ops_->type));
  }
  return a.ops_->compare(a.ptr_.get(), b.ptr_.get());
}

void ObjectRef::ThrowBadAccess(const std::type_info& wanted) const {
  if (ops_ == nullptr) throw NullReferenceError(std::string("null object where a ") + TypeName(wanted) + " is needed");
  throw ArgumentError(std::string("object of type ") + TypeName(ops_->type) + " is not a " + TypeName(wanted));
}

}  // namespace engine
