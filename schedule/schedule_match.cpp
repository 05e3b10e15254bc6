#include "schedule/schedule_match.h"

#include <algorithm>

#include "schedule/window_description/window_description.h"

namespace pellowin {

bool FieldMatches(const Text& box, int field) {
  if (box.empty() ||
      !std::all_of(box.begin(), box.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const std::size_t firstSignificant = std::min(box.find_first_not_of('0'), box.size() - 1);
  return CompareText(std::string_view(box).substr(firstSignificant), ValueToText(field)) == 0;
}

bool ScheduleMatches(Framework& framework, const DateTime& t) {
  const struct {
    UnitId box;
    int field;
  } fields[] = {
      {unit::编辑框年, YearOf(t)}, {unit::编辑框月, MonthOf(t)},  {unit::编辑框日, DayOf(t)},
      {unit::编辑框时, HourOf(t)}, {unit::编辑框分, MinuteOf(t)}, {unit::编辑框秒, SecondOf(t)},
  };
  for (const auto& [box, field] : fields) {
    const Text content = AsText(framework.GetUnitProperty(启动窗口, box, prop::kContent));
    if (!FieldMatches(content, field)) return false;
  }
  return true;
}

}  // namespace pellowin
