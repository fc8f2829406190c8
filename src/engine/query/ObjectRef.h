// ObjectRef: the object form, one shared, type-erased reference that stands
// for every reference kind (texts, lists, dictionaries, groupings, entities,
// host-owned foreign values) and for boxed values. Null is absent.
//
// Copies share the referent (shared ownership; copying costs one reference
// count). Default equality is identity, except that texts compare by value,
// and so do boxed values: arithmetic and enumeration types, and any T for
// which ObjectByValue<T> is specialised as true (next to T's definition).
// Hashing (std::hash<ObjectRef>) agrees with that equality.
//
// Default order (Compare): the same referent and two nulls are equal; null
// comes before everything; texts compare byte by byte (ordinal); two
// by-value referents of the same ordered type by that type's default order.
// Any other pair has no default order: NotSupportedError.
//
// Get<T> is an exact-type access: a referent made as Entity is not reached
// as IEntity; hold polymorphic objects under the type callers will ask for
// (FromShared<IEntity>(entity)). Texts are read-only.
// Not synchronised: one thread at a time per referent, like any std object.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/base/errors.h"
#include "engine/query/Defaults.h"

namespace engine {

template <class T>
struct ObjectByValue : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T>> {};
template <>
struct ObjectByValue<std::string> : std::true_type {};

class ObjectRef {
  template <class T>
  using Access = std::conditional_t<std::is_same_v<std::remove_cv_t<T>, std::string>, const std::string, T>;

 public:
  ObjectRef() noexcept = default;
  ObjectRef(std::nullptr_t) noexcept {}  // NOLINT: null converts implicitly, as absent does

  // A new referent of type T built from args. Make<std::string> makes a text.
  template <class T, class... A>
  static ObjectRef Make(A&&... args) {
    static_assert(!std::is_const_v<T> && !std::is_reference_v<T>);
    return ObjectRef(std::make_shared<T>(std::forward<A>(args)...), &OpsFor<T>());
  }
  static ObjectRef MakeText(std::string text) { return Make<std::string>(std::move(text)); }

  // Shares an existing object as a referent of type T; a null pointer gives null.
  template <class T>
  static ObjectRef FromShared(std::shared_ptr<T> object) {
    static_assert(!std::is_same_v<std::remove_cv_t<T>, std::string>, "texts are made with MakeText");
    if (!object) return ObjectRef();
    return ObjectRef(std::const_pointer_cast<std::remove_cv_t<T>>(std::move(object)),
                     &OpsFor<std::remove_cv_t<T>>());
  }

  bool IsNull() const noexcept { return ops_ == nullptr; }
  explicit operator bool() const noexcept { return ops_ != nullptr; }
  bool IsText() const noexcept { return ops_ == &TextOps(); }
  // The referent's type as made; typeid(void) for null.
  const std::type_info& Type() const noexcept { return ops_ ? ops_->type : typeid(void); }
  const void* Address() const noexcept { return ptr_.get(); }

  template <class T>
  bool Is() const noexcept {
    return ops_ != nullptr && ops_->type == typeid(T);
  }
  // The referent as T, or nullptr when null or of another type.
  template <class T>
  Access<T>* TryGet() const noexcept {
    return Is<T>() ? static_cast<Access<T>*>(ptr_.get()) : nullptr;
  }
  // The referent as T: NullReferenceError when null, ArgumentError when of another type.
  template <class T>
  Access<T>& Get() const {
    if (Access<T>* p = TryGet<T>()) return *p;
    ThrowBadAccess(typeid(T));
  }
  // Shared ownership of the referent as T, or null when null or of another type.
  template <class T>
  std::shared_ptr<Access<T>> Share() const noexcept {
    if (!Is<T>()) return nullptr;
    return std::shared_ptr<Access<T>>(ptr_, static_cast<Access<T>*>(ptr_.get()));
  }
  // The text: NullReferenceError when null, ArgumentError when not a text.
  const std::string& Text() const { return Get<std::string>(); }

  static bool SameReference(const ObjectRef& a, const ObjectRef& b) noexcept { return a.ptr_ == b.ptr_; }
  friend bool operator==(const ObjectRef& a, const ObjectRef& b) noexcept {
    if (a.ptr_ == b.ptr_) return true;
    if (a.ops_ != b.ops_ || a.ops_ == nullptr || a.ops_->equals == nullptr) return false;
    return a.ops_->equals(a.ptr_.get(), b.ptr_.get());
  }
  std::size_t Hash() const noexcept {
    if (ops_ == nullptr) return 0;
    if (ops_->hash == nullptr) return std::hash<const void*>{}(ptr_.get());
    return ops_->hash(ptr_.get());
  }
  // The default order: <0, 0, >0; NotSupportedError for a pair without one.
  static int Compare(const ObjectRef& a, const ObjectRef& b);

 private:
  struct Ops {
    const std::type_info& type;
    bool (*equals)(const void*, const void*);  // null: identity
    std::size_t (*hash)(const void*);          // null: by address
    int (*compare)(const void*, const void*);  // null: no default order
  };

  ObjectRef(std::shared_ptr<void> p, const Ops* ops) : ptr_(std::move(p)), ops_(ops) {}

  template <class T>
  static const Ops& OpsFor() {
    if constexpr (ObjectByValue<T>::value) {
      static const Ops ops{
          typeid(T),
          [](const void* a, const void* b) {
            return DefaultEqual<T>{}(*static_cast<const T*>(a), *static_cast<const T*>(b));
          },
          [](const void* a) -> std::size_t { return DefaultHash<T>{}(*static_cast<const T*>(a)); },
          CompareFor<T>()};
      return ops;
    } else {
      static const Ops ops{typeid(T), nullptr, nullptr, nullptr};
      return ops;
    }
  }
  template <class T>
  static auto CompareFor() -> int (*)(const void*, const void*) {
    if constexpr (HasDefaultOrder<T>) {
      return [](const void* a, const void* b) {
        return DefaultOrder<T>{}(*static_cast<const T*>(a), *static_cast<const T*>(b));
      };
    } else {
      return nullptr;
    }
  }
  static const Ops& TextOps() { return OpsFor<std::string>(); }
  [[noreturn]] void ThrowBadAccess(const std::type_info& wanted) const;

  std::shared_ptr<void> ptr_;
  const Ops* ops_ = nullptr;
};

template <>
struct DefaultOrder<ObjectRef> {
  int operator()(const ObjectRef& a, const ObjectRef& b) const { return ObjectRef::Compare(a, b); }
};

template <>
struct DefaultHash<ObjectRef> {
  std::size_t operator()(const ObjectRef& r) const noexcept { return r.Hash(); }
};

}  // namespace engine

template <>
struct std::hash<engine::ObjectRef> {
  std::size_t operator()(const engine::ObjectRef& r) const noexcept { return r.Hash(); }
};
