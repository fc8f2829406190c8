/*
 * Builds a badge target from its id text: "c#7" gives Cont, "a#7" gives Alert, "x7" gives NULL_.
 */
#include "roster/TargetID.h"

#include "engine/base/errors.h"
#include "engine/base/text.h"

namespace UI::Badge {

TargetID::TargetID(const std::optional<std::string>& targetID) {
  // Tested first, since the prefix tests below dereference the optional.
  if (!targetID) throw engine::NullReferenceError("TargetID: the target id is null");
  if (engine::text::StartsWith(*targetID, "c#"))
    BadgeType = UI::Badge::BadgeType::Cont;
  else if (engine::text::StartsWith(*targetID, "a#"))
    BadgeType = UI::Badge::BadgeType::Alert;
  else
    BadgeType = UI::Badge::BadgeType::NULL_;
  id = *targetID;
}

}  // namespace UI::Badge
