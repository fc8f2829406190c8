// Registers the launch sequence's component types under their own names so
// that scene files can place them. The player calls it once before loading
// the first scene; running it again is harmless. (An explicit call, because
// a linker drops unreferenced static registration objects of a static
// library.)
#pragma once

void RegisterLaunchComponents();
