/*
 * Compiles the bindings of holders 5 and 6 together.
 */
#include "roster/lua/internal/BindingsOf.h"

template void roster::lua::AddBindings<5>(BindingMap&);
template void roster::lua::AddBindings<6>(BindingMap&);
