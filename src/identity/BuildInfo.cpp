// BuildInfo is header-only; this unit keeps the header self-contained.
#include "identity/BuildInfo.h"
