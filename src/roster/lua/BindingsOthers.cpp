/*
 * Compiles the bindings of holders 0, 2, 3, 4, 8 and 9 together in one unit.
 */
#include "roster/lua/internal/BindingsOf.h"

template void roster::lua::AddBindings<0>(BindingMap&);
template void roster::lua::AddBindings<2>(BindingMap&);
template void roster::lua::AddBindings<3>(BindingMap&);
template void roster::lua::AddBindings<4>(BindingMap&);
template void roster::lua::AddBindings<8>(BindingMap&);
template void roster::lua::AddBindings<9>(BindingMap&);
