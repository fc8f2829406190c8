/*
 * Tracks live objects by id in one set, so a Ptr can test its target without touching memory that
 * may be freed.
 */
#include "engine/scene/Object.h"

#include <unordered_set>

namespace engine {
namespace {

std::unordered_set<std::uint64_t>& Live() {
  // Never destroyed: objects may outlive static destruction at exit.
  static auto* live = new std::unordered_set<std::uint64_t>;
  return *live;
}

// Starts at 1 because Ptr uses 0 for no target.
std::uint64_t nextId = 1;

}  // namespace

Object::Object() : id_(nextId++) { Live().insert(id_); }
Object::Object(const Object&) : Object() {}
Object::~Object() { Live().erase(id_); }

bool Object::alive() const { return IsAlive(id_); }
bool Object::IsAlive(std::uint64_t instanceId) { return Live().count(instanceId) != 0; }

void MarkDestroyed(Object& object) { Live().erase(object.id_); }

}  // namespace engine
