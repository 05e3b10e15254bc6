#pragma once
// Runs the real program on the headless backend; a test's body is the user's session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

#include "app/program.h"
#include "platform/headless/headless_backend.h"
#include "schedule/window_description/texts.h"
#include "schedule/window_description/window_description.h"

namespace pellowin::testing {

inline void UseTimeZone(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

// Seconds since the epoch of a local date and time; for a repeated hour, the first pass.
inline std::int64_t LocalInstant(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTimeZone("UTC");
    hp.SetNow(LocalInstant(2024, 6, 9, 10, 0, 0));
  }

  int Run(std::function<void()> session) {
    hp.SetSession(std::move(session));
    return RunProgram(hp);
  }

  const UnitModel& Model() { return hp.Core().Model(); }
  Text Content(UnitId box) { return AsText(Model().Get(box, prop::kContent)); }
  Text ClockLabel() { return AsText(Model().Get(unit::现在时间, prop::kLabelCaption)); }
  bool Disabled(UnitId button) { return AsBool(Model().Get(button, prop::kDisabled)); }

  // What a user does to put a text into a box: click into it, then type over what it holds.
  void Edit(UnitId box, const Text& text) {
    hp.Click(box);
    hp.Core().ContentEdited(box, text);
  }
  void EnterTime(const Text& hour, const Text& minute, const Text& second) {
    Edit(unit::编辑框时, hour);
    Edit(unit::编辑框分, minute);
    Edit(unit::编辑框秒, second);
  }
  // Both timers at this instant, the clock's first as on the desktop.
  void TickAt(std::int64_t instant) {
    hp.SetNow(instant);
    hp.Tick(unit::时钟1);
    hp.Tick(unit::时钟注关重);
  }
  void TickEverySecond(std::int64_t from, std::int64_t to) {
    for (std::int64_t t = from; t <= to; ++t) TickAt(t);
  }

  std::vector<int> ExitModes() {
    std::vector<int> modes;
    for (const auto& call : hp.CallsOf<headless::ExitCall>()) modes.push_back(call.mode);
    return modes;
  }

  headless::HeadlessBackend hp;
};

}  // namespace pellowin::testing
