/*
 * Compiles the bindings of holder 7 in this unit alone.
 */
#include "roster/lua/internal/BindingsOf.h"

template void roster::lua::AddBindings<7>(BindingMap&);
