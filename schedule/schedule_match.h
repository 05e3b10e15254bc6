#pragma once
#include <optional>

#include "platform/clock.h"
#include "platform/framework.h"

namespace pellowin {

// The number a date or time box holds: ASCII digits only, leading zeros allowed. Blanks, signs,
// prompts, other digit forms and numbers longer than any field are none.
std::optional<int> FieldValue(const Text& box);

// A box matches a clock field when it holds that field's number.
bool FieldMatches(const Text& box, int field);

// True when the six date and time boxes of the start window name this second.
bool ScheduleMatches(Framework& framework, const DateTime& t);

// True when the six boxes name a local second that is still to come, or is the current one:
// the only seconds that the match can ever find.
bool EnteredSecondCanCome(Framework& framework, const DateTime& now);

}  // namespace pellowin
