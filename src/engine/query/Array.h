// Array<T>: a fixed-size array of elements; the length is set when it is made.
//
// A value type here (copy = new array); share it by std::shared_ptr or
// ObjectRef where it stands as a reference. Index access is checked
// (IndexError). Not synchronised.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/errors.h"
#include "engine/query/internal/VectorStorage.h"

namespace engine {

template <class T>
class Array : public query_internal::VectorStorage<T> {
  using Base = query_internal::VectorStorage<T>;

 public:
  Array() = default;
  // length elements of T's zero value; ArgumentError for a negative length.
  explicit Array(std::int32_t length) : Base(std::vector<T>(CheckedLength(length))) {}
  Array(std::initializer_list<T> items) : Base(std::vector<T>(items)) {}
  explicit Array(std::vector<T> items) : Base(std::move(items)) {}

  std::int32_t Length() const { return this->Count(); }

 private:
  static std::size_t CheckedLength(std::int32_t length) {
    if (length < 0) throw ArgumentError("negative array length " + std::to_string(length));
    return static_cast<std::size_t>(length);
  }
};

}  // namespace engine
