#pragma once
// Texts are GBK byte strings owned by whoever holds them; an absent text is the empty one.
#include <cstdint>
#include <string>
#include <string_view>

namespace pellowin {

using Text = std::string;

// 0 when the two texts hold the same bytes, otherwise non-zero.
int CompareText(std::string_view a, std::string_view b);

// Decimal, no leading zeros, '-' for negatives.
Text ValueToText(std::int64_t value);

}  // namespace pellowin
