/*
 * Reads a Value as a number, a truth value or a text; a kind that does not fit gives 0, false or
 * the empty text.
 */
#include "platform/units.h"

namespace pellowin {

std::int32_t AsInt(const Value& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return 0;
}

bool AsBool(const Value& v) {
  return AsInt(v) != 0;
}

Text AsText(const Value& v) {
  if (const auto* t = std::get_if<Text>(&v)) return *t;
  return {};
}

}  // namespace pellowin
