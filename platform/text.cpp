/*
 * Compares texts byte by byte and writes integers in decimal.
 */
#include "platform/text.h"

namespace pellowin {

int CompareText(std::string_view a, std::string_view b) {
  return a.compare(b);
}

Text ValueToText(std::int64_t value) {
  return std::to_string(value);
}

}  // namespace pellowin
