#pragma once
#include "platform/clock.h"
#include "platform/framework.h"

namespace pellowin {

// A box matches a clock field when it holds only ASCII digits that, leading zeros aside, are
// the field's decimal text. Blanks, signs, prompts and other digit forms never match.
bool FieldMatches(const Text& box, int field);

// True when the six date and time boxes of the start window name this second.
bool ScheduleMatches(Framework& framework, const DateTime& t);

}  // namespace pellowin
