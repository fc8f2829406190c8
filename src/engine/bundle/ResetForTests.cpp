/*
 * Passes the bundle area's test reset on to the AssetBundle class.
 */
#include "engine/bundle/ResetForTests.h"

#include "engine/bundle/AssetBundle.h"

namespace engine::bundle {

void ResetForTests() {
  AssetBundle::ResetForTests();
}

}  // namespace engine::bundle
