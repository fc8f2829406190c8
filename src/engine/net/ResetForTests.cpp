/*
 * Passes the net area's reset on to the HTTP client's.
 */
#include "engine/net/ResetForTests.h"

#include "engine/net/Http.h"

namespace engine::net {

void ResetForTests() {
  http::ResetForTests();
}

}  // namespace engine::net
