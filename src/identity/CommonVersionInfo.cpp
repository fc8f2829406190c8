// CommonVersionInfo is header-only; this unit keeps the header self-contained.
#include "identity/CommonVersionInfo.h"
