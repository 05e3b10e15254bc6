// Months of the clock in Europe/Berlin on the headless backend, with the window re-armed between
// armed seconds as a user would: each armed second fires where the rules say and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace pellowin {
namespace {

using headless::ExitCall;
using headless::MessageCall;
using headless::PlayCall;
using testing::LocalInstant;

// Plain counts of elapsed seconds. A kDay of 86400 is not a calendar day in Berlin on the two days
// a year when the clocks change, so local dates come from LocalInstant and only elapsed time is
// added with these.
constexpr std::int64_t kMinute = 60, kHour = 3600, kDay = 86400;

struct Power {
  UnitId button;
  int exitMode;
};
// Each button is paired with the mode its exit call must carry, and RunPeriod builds the expected
// fires from that mode, so a button wired to another action's mode fails the comparison.
constexpr Power kLogOff{unit::注销1, 3}, kShutDown{unit::关机1, 1}, kRestart{unit::重启1, 2};

// The two middle values name the click whose message box stays open while the clock runs through
// the armed second. Refused means that both buttons must still be enabled after the clicks.
enum class Arming { Normally, PowerUnderItsBox, AlarmUnderItsBox, Refused };

// One armed second, from the moment the user sets it up until the next one is set up.
struct SoakCase {
  const char* name;
  // Cases must be listed in time order, each armAt after the last fire of the case before. The
  // clock only runs forward, arming cancels the previous case, and the expected fires are joined
  // in list order.
  std::int64_t armAt;
  std::array<const char*, 6> boxes;  // year, month, day, hour, minute, second, as typed
  Power power;
  Arming arming;
  std::int64_t watched;  // the second it is about
  int lateBy;  // 0, or the ticks stop 10 s before it and the next comes this long after it
  std::vector<std::int64_t> powerFires, alarmFires;  // the ticks that should fire
};

// The zone abbreviation matters: on 27 October 2024 the two passes of 02:30:00 differ only in CEST
// and CET, so without %Z a fire in the wrong pass would compare equal.
std::string Local(std::int64_t instant) {
  const auto t = static_cast<std::time_t>(instant);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &tm);
  return text;
}

std::string PowerFire(std::int64_t at, int mode) {
  return Local(at) + ", mode " + std::to_string(mode);
}

// Seconds near an armed second: every second ticks within 10 s of it, and every minute within
// two hours of it and within half an hour of its time of day on the days it is armed, so that
// catch-up hands the handlers each second. Elsewhere the clock stalls for up to an hour and
// lands on whole hours, so every midnight's last minute is still tested.
struct Zone {
  // Half-open: a tick at from already uses step, a tick at to no longer does.
  std::int64_t from, to, step;
};

class ClockPlan {
 public:
  // Zones may overlap and are left unsorted, because Next takes the smallest step that applies.
  explicit ClockPlan(const std::vector<SoakCase>& cases) {
    for (const SoakCase& c : cases) {
      std::vector<std::int64_t> near = c.powerFires;
      near.insert(near.end(), c.alarmFires.begin(), c.alarmFires.end());
      // Refused and stalled cases expect no fires, so the watched second is added by itself.
      // Otherwise nothing would tick closely around the very moment that must stay silent.
      near.push_back(c.watched);
      for (std::int64_t at : near) {
        zones_.push_back({at - 2 * kHour, at + 2 * kHour, kMinute});
        zones_.push_back({at - 10, at + 11, 1});
      }
      const auto watchedTime = static_cast<std::time_t>(c.watched);
      std::tm tod{};
      localtime_r(&watchedTime, &tod);
      // The extra kDay keeps the watched day in when arming happens later in the day than the
      // armed time. Armed on 4 April at 09:00 for 5 April at 08:00, the loop visits 5 April 09:00,
      // which a bound of c.watched would drop.
      for (std::int64_t day = c.armAt; day < c.watched + kDay; day += kDay) {
        const auto dayTime = static_cast<std::time_t>(day);
        std::tm date{};
        localtime_r(&dayTime, &date);
        // The time of day is rebuilt from each local date rather than by adding 86400 to the last
        // one, which would drift by an hour across a clock change.
        const std::int64_t same = LocalInstant(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday,
                                               tod.tm_hour, tod.tm_min, tod.tm_sec);
        zones_.push_back({same - 30 * kMinute, same + 30 * kMinute, kMinute});
      }
    }
  }

  // Gives the instant of the next tick: the nearest of the next whole hour, the step of a zone
  // that now lies in, the start of a later zone, and to. At 10:20 with a zone starting at 10:45,
  // the hour allows 2400 s but the zone cuts that to 1500 s, so the zone is entered exactly at its
  // start. The step is at least 1, so the clock advances whenever to is ahead of now.
  std::int64_t Next(std::int64_t now, std::int64_t to) const {
    // On a whole hour this gives a full 3600, not 0. The second modulo keeps the remainder from
    // going negative for instants before 1970.
    std::int64_t step = kHour - ((now % kHour) + kHour) % kHour;
    for (const Zone& z : zones_) {
      if (now >= z.from && now < z.to) step = std::min(step, z.step);
      if (z.from > now) step = std::min(step, z.from - now);
    }
    return std::min(now + step, to);
  }

 private:
  std::vector<Zone> zones_;
};

class Soak : public testing::ProgramTest {
 protected:
  void SetUp() override {
    // Read before anything here changes TZ. The optional keeps an unset variable apart from an
    // empty one, so TearDown can restore either state.
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    ProgramTest::SetUp();
    testing::UseTimeZone("Europe/Berlin");
    // Without the zone's data the clock would run in UTC and every case would be moot.
    ASSERT_EQ(LocalInstant(2024, 3, 31, 3, 0, 0) - LocalInstant(2024, 3, 31, 1, 59, 59), 1)
        << "no time zone data for Europe/Berlin (package tzdata)";
  }
  void TearDown() override {
    if (savedTz_) {
      setenv("TZ", savedTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // The C library has to reread TZ, or later tests in the process could keep Berlin's rules.
    tzset();
  }

  // Looks only at the calls this tick added, and records them under the tick's own instant rather
  // than the armed second. A fire caught up 59 s late is therefore expected at the armed second
  // plus 59.
  void Tick(std::int64_t instant) {
    const std::size_t before = hp.Calls().size();
    TickAt(instant);
    for (std::size_t i = before; i < hp.Calls().size(); ++i) {
      if (const auto* exit = std::get_if<ExitCall>(&hp.Calls()[i])) {
        powerFires_.push_back(PowerFire(instant, exit->mode));
        EXPECT_FALSE(exit->force) << Local(instant);
      } else if (const auto* play = std::get_if<PlayCall>(&hp.Calls()[i])) {
        alarmFires_.push_back(Local(instant));
        EXPECT_EQ(play->count, 3) << Local(instant);
        EXPECT_EQ(play->path, kSong) << Local(instant);
      }
    }
  }

  // Lands exactly on to, since Next never passes it. Does nothing if the clock is already there.
  void RunClockTo(const ClockPlan& plan, std::int64_t to) {
    while (hp.NowInstant() < to) Tick(plan.Next(hp.NowInstant(), to));
  }

  // Cancels what was armed, types the boxes and arms both, as a user would.
  void Arm(const SoakCase& c) {
    // Comes first so that the previous case cannot fire again or leave its buttons disabled for
    // the checks below.
    hp.Click(unit::按钮5);
    const UnitId boxes[] = {unit::编辑框年, unit::编辑框月, unit::编辑框日,
                            unit::编辑框时, unit::编辑框分, unit::编辑框秒};
    for (int i = 0; i < 6; ++i) Edit(boxes[i], c.boxes[i]);
    // Runs inside the click that opened the box. With armAt 3 s before the armed second, it ticks
    // from 2 s before to 2 s after, so a missed fire and a repeated one both show.
    auto underTheBox = [&](const MessageCall&) {
      for (std::int64_t t = hp.NowInstant() + 1; t <= c.watched + 2; ++t) Tick(t);
      return 0;
    };
    if (c.arming == Arming::AlarmUnderItsBox) {
      hp.Click(c.power.button);
      // The answer must be queued after the other button's click and right before this one,
      // because it goes to whichever message comes next.
      hp.AnswerNextMessage(underTheBox);
      hp.Click(unit::闹钟);
    } else {
      hp.Click(unit::闹钟);
      if (c.arming == Arming::PowerUnderItsBox) hp.AnswerNextMessage(underTheBox);
      hp.Click(c.power.button);
    }
    const bool armed = c.arming != Arming::Refused;
    // In the two box cases the armed second has already passed here, so this also checks that
    // firing leaves the buttons disabled.
    EXPECT_EQ(Disabled(unit::闹钟), armed) << c.name;
    EXPECT_EQ(Disabled(c.power.button), armed) << c.name;
  }

  // Runs all cases in one program run and then compares the complete lists of fires, so an extra
  // fire anywhere between start and end fails as surely as a missing one.
  void RunPeriod(std::int64_t start, std::int64_t end, const std::vector<SoakCase>& cases) {
    const ClockPlan plan(cases);
    hp.SetNow(start);
    Run([&] {
      Edit(unit::编辑框1, kSong);
      Tick(start);
      for (const SoakCase& c : cases) {
        RunClockTo(plan, c.armAt);
        Arm(c);
        if (c.lateBy != 0) {
          // Stops short of the armed second, so the next tick jumps over it: with lateBy 59 the
          // gap is 69 s, with 60 it is 70 s.
          RunClockTo(plan, c.watched - 10);
          Tick(c.watched + c.lateBy);
        }
      }
      RunClockTo(plan, end);
    });

    std::vector<std::string> powerWanted, alarmWanted;
    for (const SoakCase& c : cases) {
      for (std::int64_t at : c.powerFires) powerWanted.push_back(PowerFire(at, c.power.exitMode));
      for (std::int64_t at : c.alarmFires) alarmWanted.push_back(Local(at));
    }
    EXPECT_EQ(powerFires_, powerWanted);
    EXPECT_EQ(alarmFires_, alarmWanted);
  }

  static constexpr const char* kSong = "/music/soak.mp3";
  std::optional<std::string> savedTz_;
  std::vector<std::string> powerFires_, alarmFires_;
};

TEST_F(Soak, FromMidJanuaryToMidApril) {
  const std::int64_t januaryEnd = LocalInstant(2024, 1, 31, 23, 59, 59);
  const std::int64_t leapDay = LocalInstant(2024, 2, 29, 0, 0, 0);
  const std::int64_t dayAfter = LocalInstant(2024, 3, 1, 7, 5, 9);
  const std::int64_t skip = LocalInstant(2024, 3, 31, 1, 0, 0) + kHour;  // 03:00, after 01:59:59
  const std::int64_t afterSkip = LocalInstant(2024, 3, 31, 3, 30, 0);
  const std::int64_t powerBox = LocalInstant(2024, 4, 2, 12, 0, 0);
  const std::int64_t alarmBox = LocalInstant(2024, 4, 3, 12, 0, 0);
  // This case and the stall below pin the limit from both sides: a tick 59 s after the armed
  // second still fires, one 60 s after it does not.
  const std::int64_t late = LocalInstant(2024, 4, 5, 8, 0, 0);
  const std::int64_t stall = LocalInstant(2024, 4, 10, 8, 0, 0);
  using enum Arming;
  RunPeriod(LocalInstant(2024, 1, 15, 0, 0, 0), LocalInstant(2024, 4, 15, 0, 0, 0),
            {
                {"JanuaryEndsAtMidnight",
                 LocalInstant(2024, 1, 15, 9, 0, 0),
                 {"2024", "1", "31", "23", "59", "59"},
                 kLogOff,
                 Normally,
                 januaryEnd,
                 0,
                 {januaryEnd},
                 {januaryEnd}},
                {"LeapDayAtMidnight",
                 LocalInstant(2024, 2, 1, 8, 0, 0),
                 {"2024", "2", "29", "0", "0", "0"},
                 kRestart,
                 Normally,
                 leapDay,
                 0,
                 {leapDay},
                 {leapDay}},
                {"TypedWithLeadingZeros",
                 LocalInstant(2024, 2, 29, 9, 0, 0),
                 {"02024", "03", "01", "07", "05", "09"},
                 kShutDown,
                 Normally,
                 dayAfter,
                 0,
                 {dayAfter},
                 {dayAfter}},
                {"InTheSkippedHour",
                 LocalInstant(2024, 3, 1, 12, 0, 0),
                 {"2024", "3", "31", "2", "30", "0"},
                 kShutDown,
                 Refused,
                 skip,
                 0,
                 {},
                 {}},
                {"RightAfterTheSkippedHour",
                 skip + 10 * kMinute,
                 {"2024", "3", "31", "3", "30", "0"},
                 kLogOff,
                 Normally,
                 afterSkip,
                 0,
                 {afterSkip},
                 {afterSkip}},
                {"PassesUnderThePowerActionsBox",
                 powerBox - 3,
                 {"2024", "4", "2", "12", "0", "0"},
                 kRestart,
                 PowerUnderItsBox,
                 powerBox,
                 0,
                 {powerBox},
                 {powerBox}},
                {"PassesUnderTheAlarmsBox",
                 alarmBox - 3,
                 {"2024", "4", "3", "12", "0", "0"},
                 kShutDown,
                 AlarmUnderItsBox,
                 alarmBox,
                 0,
                 {alarmBox},
                 {alarmBox}},
                {"ALateTickWithinTheMinute",
                 LocalInstant(2024, 4, 4, 9, 0, 0),
                 {"2024", "4", "5", "8", "0", "0"},
                 kLogOff,
                 Normally,
                 late,
                 59,
                 {late + 59},
                 {late + 59}},
                {"AStallOfAMinutePastIt",
                 LocalInstant(2024, 4, 6, 9, 0, 0),
                 {"2024", "4", "10", "8", "0", "0"},
                 kRestart,
                 Normally,
                 stall,
                 60,
                 {},
                 {}},
            });
}

TEST_F(Soak, FromLateOctoberIntoNovember) {
  // Counted from 01:00, which occurs once that day, because 02:30 as a local time is ambiguous and
  // could resolve to either pass.
  const std::int64_t firstPass = LocalInstant(2024, 10, 27, 1, 0, 0) + 90 * kMinute;  // 02:30
  const std::int64_t secondPass = firstPass + kHour;  // 02:30 again, an hour of seconds later
  const std::int64_t octoberEnd = LocalInstant(2024, 10, 31, 23, 59, 59);
  const std::int64_t november = LocalInstant(2024, 11, 4, 0, 0, 0);
  using enum Arming;
  // The first case expects a single arming to fire twice, since both passes show the typed time.
  // The next one is armed at 06:00, after both.
  RunPeriod(LocalInstant(2024, 10, 20, 0, 0, 0), LocalInstant(2024, 11, 5, 0, 0, 0),
            {
                {"TheRepeatedHourFiresInEachPass",
                 LocalInstant(2024, 10, 20, 9, 0, 0),
                 {"2024", "10", "27", "2", "30", "0"},
                 kShutDown,
                 Normally,
                 firstPass,
                 0,
                 {firstPass, secondPass},
                 {firstPass, secondPass}},
                {"OctoberEndsAtMidnight",
                 LocalInstant(2024, 10, 27, 6, 0, 0),
                 {"2024", "10", "31", "23", "59", "59"},
                 kRestart,
                 Normally,
                 octoberEnd,
                 0,
                 {octoberEnd},
                 {octoberEnd}},
                {"MidnightTypedWithZeros",
                 LocalInstant(2024, 11, 1, 9, 0, 0),
                 {"2024", "011", "004", "00", "00", "000"},
                 kLogOff,
                 Normally,
                 november,
                 0,
                 {november},
                 {november}},
            });
}

}  // namespace
}  // namespace pellowin
