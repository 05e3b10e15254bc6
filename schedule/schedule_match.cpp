#include "schedule/schedule_match.h"

#include <algorithm>

#include "schedule/window_description/window_description.h"

namespace pellowin {
namespace {

// Five digits hold every field; anything longer is not one.
constexpr std::size_t kMaxFieldDigits = 5;
// The clock shows years of four digits.
constexpr int kLastYear = 9999;

constexpr UnitId kDateTimeBoxes[] = {unit::编辑框年, unit::编辑框月, unit::编辑框日,
                                     unit::编辑框时, unit::编辑框分, unit::编辑框秒};

Text ContentOf(Framework& framework, UnitId box) {
  return AsText(framework.GetUnitProperty(启动窗口, box, prop::kContent));
}

}  // namespace

std::optional<int> FieldValue(const Text& box) {
  if (box.empty() ||
      !std::all_of(box.begin(), box.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const std::size_t firstSignificant = std::min(box.find_first_not_of('0'), box.size() - 1);
  if (box.size() - firstSignificant > kMaxFieldDigits) return std::nullopt;
  return std::stoi(box.substr(firstSignificant));
}

bool FieldMatches(const Text& box, int field) {
  return FieldValue(box) == field;
}

bool ScheduleMatches(Framework& framework, const DateTime& t) {
  const int fields[] = {YearOf(t), MonthOf(t), DayOf(t), HourOf(t), MinuteOf(t), SecondOf(t)};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (!FieldMatches(ContentOf(framework, kDateTimeBoxes[i]), fields[i])) return false;
  }
  return true;
}

bool EnteredSecondCanCome(Framework& framework, const DateTime& now) {
  int v[std::size(kDateTimeBoxes)];
  for (std::size_t i = 0; i < std::size(kDateTimeBoxes); ++i) {
    const std::optional<int> value = FieldValue(ContentOf(framework, kDateTimeBoxes[i]));
    if (!value) return false;
    v[i] = *value;
  }
  if (v[0] < 1 || v[0] > kLastYear) return false;
  // An instant whose local time does not give back the same six fields names no real second.
  const std::vector<std::int64_t> instants = InstantsOf(v[0], v[1], v[2], v[3], v[4], v[5]);
  return !instants.empty() && instants.back() >= now.instant;
}

}  // namespace pellowin
