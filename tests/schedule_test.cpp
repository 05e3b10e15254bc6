// The handlers of the start window, driven as a user and a clock would drive them.
#include <gtest/gtest.h>

#include "schedule/schedule_match.h"
#include "schedule/window_description/icons.h"
#include "tests/test_support.h"

namespace pellowin {
namespace {

using headless::ExitCall;
using headless::MessageCall;
using headless::PlayCall;
using headless::PrepareCall;
using testing::LocalInstant;
using testing::ProgramTest;
using testing::UseTimeZone;

// 10:00:05 on the start day (2024-06-09, UTC).
const std::int64_t kStart = LocalInstant(2024, 6, 9, 10, 0, 0);
// The second that EnterTime("10", "0", "5") names on the start day. Tests that tick from kStart up
// to here pass 10:00:00 to 10:00:05, and the entered second is the last of them.
const std::int64_t kEntered = kStart + 5;

// ---------------------------------------------------------------- start and time prompts

TEST(ScheduleStart, DateBoxesComeFromOneReadingAtTheTurnOfAMonth) {
  UseTimeZone("UTC");
  headless::HeadlessBackend hp;
  hp.SetNow(LocalInstant(2024, 6, 30, 23, 59, 59));
  hp.SetAdvancePerReading(1);  // any second reading would fall on 1 July
  // The checks run inside the session, while the window is open, so they see the boxes as the
  // start handler left them. With a reading per box, the year could come from 30 June and the day
  // from 1 July, giving 2024, 6, 1.
  hp.SetSession([&] {
    const UnitModel& m = hp.Core().Model();
    EXPECT_EQ(AsText(m.Get(unit::编辑框年, prop::kContent)), "2024");
    EXPECT_EQ(AsText(m.Get(unit::编辑框月, prop::kContent)), "6");
    EXPECT_EQ(AsText(m.Get(unit::编辑框日, prop::kContent)), "30");
  });
  RunProgram(hp);
}

class ScheduleTest : public ProgramTest {};

TEST_F(ScheduleTest, OpensWithTodayThePromptsAndTheStyle) {
  Run([&] {
    EXPECT_EQ(Content(unit::编辑框年), "2024");
    EXPECT_EQ(Content(unit::编辑框月), "6");
    EXPECT_EQ(Content(unit::编辑框日), "9");
    EXPECT_EQ(Content(unit::编辑框时), "\xCA\xE4\xC8\xEB\xCA\xB1");
    EXPECT_EQ(Content(unit::编辑框分), "\xCA\xE4\xC8\xEB\xB7\xD6");
    EXPECT_EQ(Content(unit::编辑框秒), "\xCA\xE4\xC8\xEB\xC3\xEB");
    EXPECT_EQ(ClockLabel(), "\xCF\xD6\xD4\xDA\xB1\xEA\xD7\xBC\xCA\xB1\xBC\xE4");  // 现在标准时间
  });
  // The recorded calls outlive the session, so what was asked of the backend can be counted after
  // Run returns. One call means the style is set once at start and not again.
  const auto styles = hp.CallsOf<headless::StyleCall>();
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(styles[0].scheme, 3);
}

// The box is emptied by the focus event, not by a change of content. The three parts try a first
// visit, a return from another box, and a return of the whole window's activation.
TEST_F(ScheduleTest, ATimeBoxIsEmptiedOnEveryFocusGainAndNeverOnWrites) {
  Run([&] {
    hp.Click(unit::编辑框时);
    EXPECT_EQ(Content(unit::编辑框时), "");
    hp.Type("23");
    hp.Click(unit::编辑框分);
    EXPECT_EQ(Content(unit::编辑框时), "23");  // leaving keeps what was typed
    hp.Click(unit::编辑框时);
    EXPECT_EQ(Content(unit::编辑框时), "");  // coming back loses it
    hp.Type("7");
    // The hour box still has the focus here. Losing and regaining the activation counts as a new
    // focus gain for it, so the "7" is lost without a click.
    hp.Deactivate();
    hp.Activate();
    EXPECT_EQ(Content(unit::编辑框时), "");  // the remembered box gets the focus again
  });
}

// ---------------------------------------------------------------- arming and cancelling

struct PowerCase {
  // Becomes the suffix of the test's name, so it must be unique and hold letters, digits or
  // underscores alone, as GoogleTest requires.
  const char* name;
  UnitId button;
  const char* confirmation;
  // The mode expected in the exit request: 3 for 注销1, 1 for 关机1, 2 for 重启1.
  int exitMode;
};
// kArmingButtons takes its confirmations from here by index, 0 to 2. Reordering these rows without
// changing it would pair a button with another one's message.
const PowerCase kPowerCases[] = {
    {"LogOff", unit::注销1, "\xD7\xA2\xCF\xFA\xC9\xE8\xD6\xC3\xB3\xC9\xB9\xA6", 3},
    {"ShutDown", unit::关机1, "\xB9\xD8\xBB\xFA\xC9\xE8\xD6\xC3\xB3\xC9\xB9\xA6", 1},
    {"Restart", unit::重启1, "\xD6\xD8\xC6\xF4\xC9\xE8\xD6\xC3\xB3\xC9\xB9\xA6", 2},
};
// Velmora提示：请设置时间
constexpr char kAskForTime[] =
    "Velmora\xCC\xE1\xCA\xBE\xA3\xBA\xC7\xEB\xC9\xE8\xD6\xC3\xCA\xB1\xBC\xE4";

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PowerCase. Without it a failure would print the bytes of the struct instead of the name.
void PrintTo(const PowerCase& c, std::ostream* os) {
  *os << c.name;
}

class PowerArming : public ScheduleTest, public ::testing::WithParamInterface<PowerCase> {};

// A refusal must leave the button enabled, which is why the second click gets a message of its
// own: two clicks, two messages. The ticks afterwards pass 10:00:05 to show that neither click
// armed anything.
TEST_P(PowerArming, RefusesWhileAllThreePromptsStand) {
  Run([&] {
    hp.Click(GetParam().button);
    hp.Click(GetParam().button);
    EXPECT_FALSE(Disabled(GetParam().button));
    TickEverySecond(kStart, kEntered);
  });
  const auto messages = hp.CallsOf<MessageCall>();
  ASSERT_EQ(messages.size(), 2u);
  for (const MessageCall& m : messages) {
    EXPECT_EQ(m.text, kAskForTime);
    EXPECT_EQ(m.style, 0);
    EXPECT_EQ(m.title, "\xD0\xC5\xCF\xA2\xA3\xBA");  // 信息：
  }
  EXPECT_TRUE(ExitModes().empty());
}

// The callback runs while the message box is still open, so what it sees is the state before the
// box returns. If the handler armed after the message, the button would still be enabled here and
// the ticks up to 10:00:05 would find nothing to fire.
TEST_P(PowerArming, IsArmedBeforeItsMessageAndFiresWhileItIsOpen) {
  Run([&] {
    EnterTime("10", "0", "5");
    hp.AnswerNextMessage([&](const MessageCall& m) {
      EXPECT_EQ(m.text, GetParam().confirmation);
      EXPECT_TRUE(Disabled(GetParam().button));
      TickEverySecond(kStart, kEntered);  // the entered second passes under the box
      EXPECT_EQ(ExitModes(), std::vector<int>{GetParam().exitMode});
      return 0;
    });
    hp.Click(GetParam().button);
    EXPECT_TRUE(Disabled(GetParam().button));
    TickEverySecond(kEntered + 1, kEntered + 3);
  });
  // Comparing the whole list checks the count as well as the mode: the ticks after the box closed
  // must not have added a second request.
  EXPECT_EQ(ExitModes(), std::vector<int>{GetParam().exitMode});
}

TEST_P(PowerArming, FiresOnceAtTheEnteredSecondWithItsMode) {
  Run([&] {
    EnterTime("10", "0", "5");
    hp.Click(GetParam().button);
    // Stops at 10:00:04, one second short, so an action that fires early is caught before the
    // entered second is ticked.
    TickEverySecond(kStart, kEntered - 1);
    EXPECT_TRUE(ExitModes().empty());
    TickAt(kEntered);
    TickAt(kEntered);  // a second tick in the same second asks nothing more
    TickEverySecond(kEntered + 1, kEntered + 5);
  });
  EXPECT_EQ(ExitModes(), std::vector<int>{GetParam().exitMode});
  // The list is known to hold one call from the check above, so this loop cannot pass by being
  // empty.
  for (const ExitCall& call : hp.CallsOf<ExitCall>()) EXPECT_FALSE(call.force);
}

INSTANTIATE_TEST_SUITE_P(EachAction, PowerArming, ::testing::ValuesIn(kPowerCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Arming 关机1 replaces the action of 注销1 but does not enable its button again. Both buttons stay
// disabled, yet the entered second brings one request, with mode 1.
TEST_F(ScheduleTest, TheActionArmedLastIsTheOneThatFires) {
  Run([&] {
    EnterTime("10", "0", "5");
    hp.Click(unit::注销1);
    hp.Click(unit::关机1);
    EXPECT_TRUE(Disabled(unit::注销1));
    EXPECT_TRUE(Disabled(unit::关机1));
    TickEverySecond(kStart, kEntered);
  });
  EXPECT_EQ(ExitModes(), std::vector<int>{1});
}

TEST_F(ScheduleTest, CancelDisarmsEverythingAndArmingAgainWorks) {
  Run([&] {
    EnterTime("10", "0", "5");
    Edit(unit::编辑框1, "/music/a.mp3");
    for (UnitId button : {unit::闹钟, unit::注销1, unit::关机1, unit::重启1}) hp.Click(button);
    hp.Click(unit::按钮5);
    // One cancel has to release all four buttons, the alarm's included, and the ticks that follow
    // must bring neither an exit nor a song.
    for (UnitId button : {unit::闹钟, unit::注销1, unit::关机1, unit::重启1})
      EXPECT_FALSE(Disabled(button));
    TickEverySecond(kStart, kEntered);
    EXPECT_TRUE(ExitModes().empty());
    EXPECT_TRUE(hp.CallsOf<PlayCall>().empty());

    // The clock now stands at 10:00:05, so the old entry would name the current second. Moving the
    // second box to 9 puts the target four seconds ahead, and the ticks from 10:00:06 to 10:00:09
    // reach it.
    Edit(unit::编辑框秒, "9");
    hp.Click(unit::注销1);
    TickEverySecond(kEntered + 1, kStart + 9);
  });
  EXPECT_EQ(ExitModes(), std::vector<int>{3});
}

// ---------------------------------------------------------------- what can be armed

// Velmora恭喜你，闹钟已经设置成功
constexpr char kAlarmArmed[] =
    "Velmora\xB9\xA7\xCF\xB2\xC4\xE3\xA3\xAC\xC4\xD6\xD6\xD3\xD2\xD1\xBE\xAD\xC9\xE8\xD6\xC3"
    "\xB3\xC9\xB9\xA6";
// 请选择闹种的提醒歌曲或设置时间
constexpr char kAskForSongOrTime[] =
    "\xC7\xEB\xD1\xA1\xD4\xF1\xC4\xD6\xD6\xD6\xB5\xC4\xCC\xE1\xD0\xD1\xB8\xE8\xC7\xFA\xBB\xF2"
    "\xC9\xE8\xD6\xC3\xCA\xB1\xBC\xE4";

// One row of box contents typed over today's date and the prompts. The text in `what` appears in
// the failure message, since all rows run inside a single test.
struct Entry {
  const char* what;
  const char* boxes[6];  // year, month, day, hour, minute, second
  // Whether arming must succeed. Many refused rows would be in the future if the fields were
  // carried over instead of checked: hour 24 would become midnight on 10 June, 31 June would
  // become 1 July, and month 0 of 2025 would become December 2024. Their refusal therefore tests
  // the range of each field and not merely that the time is past.
  bool accepted;
};
// The clock stands at 2024-06-09 10:00:00 UTC.
const Entry kEntries[] = {
    {"a second ahead", {"2024", "6", "9", "10", "0", "1"}, true},
    {"the current second", {"2024", "6", "9", "10", "0", "0"}, true},
    {"a second past", {"2024", "6", "9", "9", "59", "59"}, false},
    {"yesterday", {"2024", "6", "8", "23", "0", "0"}, false},
    {"leading zeros", {"02024", "06", "09", "010", "00", "05"}, true},
    {"the last second of the day", {"2024", "6", "9", "23", "59", "59"}, true},
    {"hour 24", {"2024", "6", "9", "24", "0", "0"}, false},
    {"minute 60", {"2024", "6", "9", "11", "60", "0"}, false},
    {"minute 61", {"2024", "6", "9", "11", "61", "0"}, false},
    {"second 60", {"2024", "6", "9", "11", "0", "60"}, false},
    {"month 12", {"2024", "12", "31", "0", "0", "0"}, true},
    {"month 13", {"2024", "13", "1", "0", "0", "0"}, false},
    {"month 0", {"2025", "0", "1", "0", "0", "0"}, false},
    {"day 0", {"2024", "7", "0", "0", "0", "0"}, false},
    {"30 June", {"2024", "6", "30", "0", "0", "0"}, true},
    {"31 June", {"2024", "6", "31", "0", "0", "0"}, false},
    {"30 February", {"2025", "2", "30", "0", "0", "0"}, false},
    {"29 February of a leap year", {"2028", "2", "29", "0", "0", "0"}, true},
    {"29 February of a common year", {"2025", "2", "29", "0", "0", "0"}, false},
    {"year 9999", {"9999", "12", "31", "23", "59", "59"}, true},
    {"year 99999", {"99999", "1", "1", "0", "0", "0"}, false},
    {"a negative number", {"2024", "6", "9", "11", "-1", "0"}, false},
    {"letters", {"2024", "6", "9", "ab", "0", "0"}, false},
    {"Chinese characters", {"2024", "6", "9", "\xCA\xAE", "0", "0"}, false},  // 十
    {"an empty box", {"2024", "6", "9", "11", "", "0"}, false},
    {"a blank", {"2024", "6", "9", "11", " 0", "0"}, false},
    {"a space", {"2024", "6", "9", "11", "0", " "}, false},
    {"a prompt left in one box", {"2024", "6", "9", "11", "0", "\xCA\xE4\xC8\xEB\xC3\xEB"}, false},
    {"all three prompts",
     {"2024", "6", "9", "\xCA\xE4\xC8\xEB\xCA\xB1", "\xCA\xE4\xC8\xEB\xB7\xD6",
      "\xCA\xE4\xC8\xEB\xC3\xEB"},
     false},
};

// Every arming button, with what it confirms and what it refuses with.
const struct {
  UnitId button;
  const char* confirmation;
  // For 闹钟 the same refusal covers a missing song and a bad time. ArmWith fills in a song, so
  // there it can stand for the time alone.
  const char* refusal;
} kArmingButtons[] = {
    {unit::注销1, kPowerCases[0].confirmation, kAskForTime},
    {unit::关机1, kPowerCases[1].confirmation, kAskForTime},
    {unit::重启1, kPowerCases[2].confirmation, kAskForTime},
    {unit::闹钟, kAlarmArmed, kAskForSongOrTime},
};

// Arms through each button with the boxes set; the messages shown and whether it armed.
void ArmWith(const Text (&boxes)[6], std::int64_t now,
             const std::function<void(UnitId, const MessageCall&, bool)>& check) {
  // In the order of the boxes array: units[i] receives boxes[i].
  const UnitId units[] = {unit::编辑框年, unit::编辑框月, unit::编辑框日,
                          unit::编辑框时, unit::编辑框分, unit::编辑框秒};
  for (const auto& arming : kArmingButtons) {
    // A new backend for each button, so that an action armed or a message shown by the previous
    // button cannot count towards this one.
    headless::HeadlessBackend backend;
    backend.SetNow(now);
    backend.SetSession([&] {
      Framework& fw = backend.Core();
      fw.ContentEdited(unit::编辑框1, "/music/a.mp3");
      for (int i = 0; i < 6; ++i) fw.ContentEdited(units[i], boxes[i]);
      backend.Click(arming.button);
      const auto messages = backend.CallsOf<MessageCall>();
      // Inside the session's lambda this leaves the lambda, not ArmWith: the check below is then
      // skipped for this button, and the loop goes on to the next.
      ASSERT_EQ(messages.size(), 1u);
      // The disabled button is the sign of being armed. The message is compared with that state,
      // so this function tests that the two agree; whether arming was right is left to the
      // caller's check.
      const bool armed = AsBool(fw.Model().Get(arming.button, prop::kDisabled));
      EXPECT_EQ(messages[0].text, armed ? arming.confirmation : arming.refusal);
      EXPECT_EQ(messages[0].style, 0);
      check(arming.button, messages[0], armed);
    });
    RunProgram(backend);
  }
}

// Each row of kEntries is tried with all four arming buttons, so the power actions and the alarm
// are held to the same rule. The clock stands at 10:00:00, and the current second itself still
// counts as one to come.
TEST(ArmingRule, OnlyASecondThatCanStillComeIsArmedByAnyButton) {
  UseTimeZone("UTC");
  for (const Entry& e : kEntries) {
    const Text boxes[6] = {e.boxes[0], e.boxes[1], e.boxes[2], e.boxes[3], e.boxes[4], e.boxes[5]};
    ArmWith(boxes, kStart, [&](UnitId button, const MessageCall&, bool armed) {
      EXPECT_EQ(armed, e.accepted) << e.what << ", button " << std::hex << button;
    });
  }
}

// On 31 March the clock goes from 02:00 straight to 03:00, so 02:30 does not exist. On 27 October
// 02:30 comes twice, 3600 seconds apart, and an entry is good as long as one of the two is still
// ahead.
TEST(ArmingRule, TheSkippedHourIsRefusedAndTheRepeatedOneArmsInItsSecondPass) {
  UseTimeZone("Europe/Berlin");
  const struct {
    const char* what;
    // The case between the passes is built from 01:45, which occurs once, plus an hour. That gives
    // 02:45 in the first pass without having to ask for a local time that has two meanings; the
    // second 02:30 is then 45 minutes away.
    std::int64_t now;
    Text boxes[6];
    bool accepted;
  } cases[] = {
      {"inside the gap",
       LocalInstant(2024, 3, 31, 1, 0, 0),
       {"2024", "3", "31", "2", "30", "0"},
       false},
      {"just after the gap",
       LocalInstant(2024, 3, 31, 1, 0, 0),
       {"2024", "3", "31", "3", "0", "0"},
       true},
      {"the repeat, before it",
       LocalInstant(2024, 10, 27, 1, 0, 0),
       {"2024", "10", "27", "2", "30", "0"},
       true},
      // 02:45 of the first pass: 02:30 has gone once and comes again.
      {"the repeat, between",
       LocalInstant(2024, 10, 27, 1, 45, 0) + 3600,
       {"2024", "10", "27", "2", "30", "0"},
       true},
      {"the repeat, after both",
       LocalInstant(2024, 10, 27, 3, 0, 0),
       {"2024", "10", "27", "2", "30", "0"},
       false},
  };
  for (const auto& c : cases) {
    ArmWith(c.boxes, c.now, [&](UnitId button, const MessageCall&, bool armed) {
      EXPECT_EQ(armed, c.accepted) << c.what << ", button " << std::hex << button;
    });
  }
  // Back to the zone in which kStart and the entries of the other tests are stated.
  UseTimeZone("UTC");
}

// The current second is accepted for arming, so it has to be able to fire. Its own tick is already
// over, and the tick at 10:00:06 must look back to 10:00:05 for both handlers. The tick at
// 10:00:07 must not find it again.
TEST_F(ScheduleTest, ArmedInItsOwnSecondAfterThatSecondsTickItStillFires) {
  Run([&] {
    Edit(unit::编辑框1, "/music/a.mp3");
    EnterTime("10", "0", "5");
    TickAt(kEntered);  // the second's tick has been and found nothing armed
    hp.Click(unit::关机1);
    hp.Click(unit::闹钟);
    TickAt(kEntered + 1);
    TickAt(kEntered + 2);
  });
  EXPECT_EQ(ExitModes(), std::vector<int>{1});
  EXPECT_EQ(hp.CallsOf<PlayCall>().size(), 1u);
}

// ---------------------------------------------------------------- the schedule match

TEST(FieldMatch, DigitsMatchWithOrWithoutLeadingZerosAndNothingElseDoes) {
  // The box text is compared with a clock field by value, and the text must consist of ASCII
  // digits. Signs and blanks are refused even where a lenient number parser would take them, and
  // an empty box does not count as 0.
  const struct {
    const char* box;
    int field;
    bool matches;
  } cases[] = {
      {"8", 8, true},
      {"08", 8, true},
      {"0008", 8, true},
      {"0", 0, true},
      {"00", 0, true},
      {"2024", 2024, true},
      {"80", 8, false},
      {"", 0, false},
      {" 8", 8, false},
      {"8 ", 8, false},
      {"+8", 8, false},
      {"-0", 0, false},
      {"\xA3\xB8", 8, false},                  // full-width 8
      {"\xCA\xE4\xC8\xEB\xCA\xB1", 0, false},  // the hour prompt
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FieldMatches(c.box, c.field), c.matches) << '"' << c.box << "\" vs " << c.field;
  }
  // The explicit length keeps the zero byte in the text. Code that treated it as a C string would
  // stop there and see a plain "8".
  EXPECT_FALSE(FieldMatches(Text("8\0", 2), 8));
  // 65536 zeros in front of the 7 leave the value at 7, so neither the length of the text nor the
  // number of digits may decide the match.
  EXPECT_TRUE(FieldMatches(Text(65536, '0') + "7", 7));
}

TEST_F(ScheduleTest, EachTickReadsTheClockOnce) {
  Run([&] {
    EnterTime("10", "0", "5");
    hp.Click(unit::关机1);
    // Taken after arming, so that readings made at start and by the click stay out of the count.
    const int before = hp.ClockReadings();
    TickAt(kEntered);
    EXPECT_EQ(hp.ClockReadings() - before, 2);  // one per handler
  });
}

TEST_F(ScheduleTest, AMatchIsNotTornByTheTurnOfASecond) {
  // Entered 10:59:59: a reading per field would see minute 0 once the second turned.
  const std::int64_t entered = LocalInstant(2024, 6, 9, 10, 59, 59);
  Run([&] {
    EnterTime("10", "59", "59");
    hp.Click(unit::关机1);
    // Set after arming, so the readings before this point do not move the clock. SetNow follows
    // it, so the handler's first reading is exactly 10:59:59 and any further one would be 11:00:00
    // or later.
    hp.SetAdvancePerReading(1);
    hp.SetNow(entered);
    // Ticks the one timer directly. With TickAt the other handler could take the first reading and
    // push this one past the entered second.
    hp.Tick(unit::时钟注关重);
  });
  EXPECT_EQ(ExitModes(), std::vector<int>{1});
}

TEST_F(ScheduleTest, TwentyThreeHundredTypedWithZerosFires) {
  const std::int64_t entered = LocalInstant(2024, 6, 9, 23, 0, 0);
  Run([&] {
    EnterTime("23", "00", "00");
    Edit(unit::编辑框1, "/music/a.mp3");
    hp.Click(unit::关机1);
    hp.Click(unit::闹钟);
    // The clock jumps from the start time to 22:59:58 and then runs second by second. The "00"
    // boxes must match minute 0 and second 0, for the power action and the alarm alike.
    TickEverySecond(entered - 2, entered + 2);
  });
  EXPECT_EQ(ExitModes(), std::vector<int>{1});
  EXPECT_EQ(hp.CallsOf<PlayCall>().size(), 1u);
}

// Ticks that arrive late, twice, after a stall or after the clock went back.
struct TickPattern {
  const char* name;
  std::vector<std::int64_t> offsets;  // from the start; the entered second is +5
  // How often each of the two handlers fires over the whole pattern, not how often both do
  // together.
  int fires;
};
// A tick tests the seconds since the previous one, at most the last 60. After a stall to +64 these
// are +5 to +64, which still hold the entered second; after one to +65 they are +6 to +65, which
// do not. In the pattern 4, 10, 6, 8 the step to +10 tests +5, and the later steps stay above it.
const TickPattern kTickPatterns[] = {
    {"EverySecond", {0, 1, 2, 3, 4, 5, 6, 7}, 1},
    {"SkipsTheSecond", {3, 7}, 1},
    {"TwiceInTheSecond", {4, 5, 5, 6}, 1},
    {"StallOf59Seconds", {0, 64}, 1},  // +5 is one of the last 60 seconds
    {"StallOf60Seconds", {0, 65}, 0},  // +5 is just older than that
    {"BackToTheSecond", {10, 5}, 1},   // only the current second after going back
    {"BackBeforeIt", {10, 3, 7}, 1},
    {"BackPastItOnly", {4, 10, 6, 8}, 1},  // +5 tested on the way up, not again
    {"NeverReached", {0, 1, 2, 3, 4}, 0},
};

void PrintTo(const TickPattern& p, std::ostream* os) {
  *os << p.name;
}

class TickCatchUp : public ScheduleTest, public ::testing::WithParamInterface<TickPattern> {};

// The power action and the alarm are armed together on the same entry and then see the same ticks.
// Equal counts show that each handler follows the pattern by itself and that one firing does not
// use up the second for the other.
TEST_P(TickCatchUp, EachEnteredSecondIsTestedOncePerHandler) {
  Run([&] {
    EnterTime("10", "0", "5");
    Edit(unit::编辑框1, "/music/a.mp3");
    hp.Click(unit::重启1);
    hp.Click(unit::闹钟);
    for (std::int64_t offset : GetParam().offsets) TickAt(kStart + offset);
  });
  EXPECT_EQ(ExitModes().size(), static_cast<size_t>(GetParam().fires));
  EXPECT_EQ(hp.CallsOf<PlayCall>().size(), static_cast<size_t>(GetParam().fires));
}

INSTANTIATE_TEST_SUITE_P(Patterns, TickCatchUp, ::testing::ValuesIn(kTickPatterns),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ScheduleTest, DaylightSavingRepeatMatchesInBothPassesAndTheSkippedHourNever) {
  UseTimeZone("Europe/Berlin");
  // 27 October 2024: 02:00 to 03:00 comes twice. 31 March 2024: 02:00 to 03:00 never comes.
  const std::int64_t firstPass = LocalInstant(2024, 10, 27, 1, 59, 0);
  // 01:59 is still an unambiguous local time on both days, so each run starts one minute before
  // the hour in question.
  const std::int64_t springGap = LocalInstant(2024, 3, 31, 1, 59, 0);
  // Set before the session, so that the entry of 27 October is a time to come when the button is
  // clicked.
  hp.SetNow(firstPass);
  Run([&] {
    Edit(unit::编辑框年, "2024");
    Edit(unit::编辑框月, "10");
    Edit(unit::编辑框日, "27");
    EnterTime("2", "30", "0");
    hp.Click(unit::关机1);
    // Runs for two hours and two minutes. From 01:59 the first 02:30 comes after 31 minutes and
    // the second an hour later, and the run ends at 03:01 of the new time. Both passes fire, so
    // firing does not disarm the action.
    TickEverySecond(firstPass, firstPass + 2 * 3600 + 120);
    EXPECT_EQ(ExitModes().size(), 2u);

    // The action is still armed and the boxes are read at the tick, so changing the date is enough
    // to move the entry to the spring gap. The count must stay at the two requests from October.
    Edit(unit::编辑框月, "3");
    Edit(unit::编辑框日, "31");
    TickEverySecond(springGap, springGap + 3600 + 120);
    EXPECT_EQ(ExitModes().size(), 2u);
  });
}

TEST_F(ScheduleTest, A64KibPasteIsKeptAndNeverMatchesUnlessItIsTheNumber) {
  const Text paste(64 * 1024, '\xB0');  // half a GBK character, 65536 times
  // As long as the paste, but its value is 5.
  const Text zeros = Text(64 * 1024 - 1, '0') + "5";
  Run([&] {
    EnterTime("10", "0", "5");
    hp.Click(unit::关机1);
    // Goes in while the action is armed, past the check made at arming, so it is the tick that has
    // to cope with it.
    hp.Core().ContentEdited(unit::编辑框秒, paste);
    EXPECT_EQ(Content(unit::编辑框秒), paste);
    TickEverySecond(kStart, kEntered + 1);
    EXPECT_TRUE(ExitModes().empty());
    // 10:00:05 has gone by, so the minute moves on to make the target 10:01:05, which is kStart +
    // 65. The ticks resume at kStart + 7 and run one second beyond it.
    Edit(unit::编辑框分, "1");
    Edit(unit::编辑框秒, zeros);
    TickEverySecond(kEntered + 2, kStart + 66);  // past 10:01:05
  });
  EXPECT_EQ(ExitModes(), std::vector<int>{1});
}

// ---------------------------------------------------------------- ticks under a message box

TEST_F(ScheduleTest, BothTimersRunWhileAMessageBoxIsOpen) {
  Run([&] {
    EnterTime("10", "0", "5");
    Edit(unit::编辑框1, "/music/a.mp3");
    hp.Click(unit::注销1);
    hp.Click(unit::闹钟);
    // Set after both arming clicks, because each of those shows a message too and would have used
    // up this answer.
    hp.AnswerNextMessage([&](const MessageCall&) {
      TickEverySecond(kStart, kEntered);
      return 0;
    });
    hp.Click(unit::按钮3);  // the about box
  });
  EXPECT_EQ(ExitModes(), std::vector<int>{3});
  EXPECT_EQ(hp.CallsOf<PlayCall>().size(), 1u);
}

// ---------------------------------------------------------------- alarm song and arming

TEST_F(ScheduleTest, ArmAlarmNeedsASongAndASecondToCome) {
  const struct {
    const char* song;
    const char* second;
    bool arms;
  } cases[] = {
      {"", "5", false},
      {"a.mp3", "", false},
      {"a.mp3", " \xCA\xE4\xC8\xEB\xC3\xEB", false},  // blank + prompt
      {"a.mp3", "5", true},
      {"no such file", "5", true},  // the player finds out at the second
  };
  for (const auto& c : cases) {
    // A backend of its own for each row, so that the song box starts empty and a button armed by
    // an earlier row does not stay disabled.
    headless::HeadlessBackend backend;
    backend.SetNow(kStart);
    backend.SetSession([&] {
      Framework& fw = backend.Core();
      if (*c.song) fw.ContentEdited(unit::编辑框1, c.song);
      fw.ContentEdited(unit::编辑框时, "10");
      fw.ContentEdited(unit::编辑框分, "0");
      fw.ContentEdited(unit::编辑框秒, c.second);
      backend.Click(unit::闹钟);
      EXPECT_EQ(AsBool(fw.Model().Get(unit::闹钟, prop::kDisabled)), c.arms) << c.song;
    });
    RunProgram(backend);
    ASSERT_EQ(backend.CallsOf<MessageCall>().size(), 1u);
    EXPECT_EQ(backend.CallsOf<MessageCall>()[0].text, c.arms ? kAlarmArmed : kAskForSongOrTime);
  }
}

TEST_F(ScheduleTest, TheAlarmIsArmedBeforeItsMessageAndPlaysWhileItIsOpen) {
  Run([&] {
    EnterTime("10", "0", "5");
    Edit(unit::编辑框1, "/music/a.mp3");
    hp.AnswerNextMessage([&](const MessageCall&) {
      EXPECT_TRUE(Disabled(unit::闹钟));
      TickEverySecond(kStart, kEntered);
      // Checked before the box is answered: the song must have started under the open message, not
      // once it is closed.
      EXPECT_EQ(hp.CallsOf<PlayCall>().size(), 1u);
      return 0;
    });
    hp.Click(unit::闹钟);
    TickEverySecond(kEntered + 1, kEntered + 3);
  });
  EXPECT_EQ(hp.CallsOf<PlayCall>().size(), 1u);
}

TEST_F(ScheduleTest, ChooseAlarmSongOffersMp3OnlyAndKeepsTheLastConfirmedPath) {
  const Text path = "/home/u/\xB8\xE8.mp3";  // 歌.mp3
  Run([&] {
    Edit(unit::编辑框1, "typed by hand");
    // With no answer prepared the dialog counts as cancelled. The box is then set to the last
    // confirmed path, which is empty so far, and the typed text is lost.
    hp.Click(unit::按钮1);  // cancelled, nothing confirmed yet
    EXPECT_EQ(Content(unit::编辑框1), "");
    hp.AnswerNextDialog([&](const OpenFileRequest&) { return path; });
    hp.Click(unit::按钮1);
    EXPECT_EQ(Content(unit::编辑框1), path);
    Edit(unit::编辑框1, "other");
    hp.Click(unit::按钮1);  // cancelled again
    EXPECT_EQ(Content(unit::编辑框1), path);
  });
  const auto dialogs = hp.CallsOf<headless::DialogCall>();
  ASSERT_EQ(dialogs.size(), 3u);
  const OpenFileRequest& first = dialogs[0].request;
  ASSERT_EQ(first.filters.size(), 1u);
  EXPECT_EQ(first.filters[0].first, "MP3\xCE\xC4\xBC\xFE");  // MP3文件
  EXPECT_EQ(first.filters[0].second, "*.mp3");
  // With a single filter in the list, 1 stands for the first one.
  EXPECT_EQ(first.selectedFilter, 1);
  EXPECT_TRUE(first.fileMustExist);
  EXPECT_TRUE(first.pathMustExist);
  EXPECT_EQ(first.presetFile, "");
  // The third dialog opens with the confirmed path although the box held "other" by then: the
  // preset comes from the last confirmation, not from the box.
  EXPECT_EQ(dialogs[2].request.presetFile, path);
}

// ---------------------------------------------------------------- clock and alarm firing

TEST_F(ScheduleTest, TheClockLabelShowsEveryTicksReading) {
  Run([&] {
    TickAt(LocalInstant(2024, 6, 9, 8, 5, 9));
    // Numbers carry no leading zeros: 08:05:09 is shown as 8, 5 and 9. The literal is cut before
    // each number because a hex escape takes in all hex digits that follow it, so "\xEA" directly
    // followed by "6" would be read as one escape.
    EXPECT_EQ(ClockLabel(),
              "2024\xC4\xEA"
              "6\xD4\xC2"
              "9\xC8\xD5"
              "8\xCA\xB1"
              "5\xB7\xD6"
              "9\xC3\xEB");
    // At exactly midnight the label holds the date alone. Elsewhere a zero part is kept, such as
    // the minute in 10:00:07.
    TickAt(LocalInstant(2024, 6, 10, 0, 0, 0));
    EXPECT_EQ(ClockLabel(),
              "2024\xC4\xEA"
              "6\xD4\xC2"
              "10\xC8\xD5");
  });
}

TEST_F(ScheduleTest, TheAlarmPlaysTheSongBoxThreeTimesAndTheClockGoesOn) {
  Run([&] {
    EnterTime("10", "0", "5");
    Edit(unit::编辑框1, "/music/old.mp3");
    hp.Click(unit::闹钟);
    Edit(unit::编辑框1, "/music/new.mp3");  // read at the tick, not at arming
    TickEverySecond(kStart, kEntered + 2);
    EXPECT_TRUE(
        ClockLabel().ends_with("10\xCA\xB1"
                               "0\xB7\xD6"
                               "7\xC3\xEB"));  // still ticking
    // Playing the song does not disarm the alarm, so the button stays disabled until 按钮5 is
    // clicked. That is why the second round begins with a cancel.
    EXPECT_TRUE(Disabled(unit::闹钟));

    hp.Click(unit::按钮5);
    Edit(unit::编辑框秒, "9");
    hp.Click(unit::闹钟);
    TickEverySecond(kEntered + 3, kStart + 12);
  });
  const auto plays = hp.CallsOf<PlayCall>();
  ASSERT_EQ(plays.size(), 2u);
  // The three repeats are asked for in one call. The two calls in the list come from the two
  // rounds, at 10:00:05 and 10:00:09.
  EXPECT_EQ(plays[0].count, 3);
  EXPECT_EQ(plays[0].path, "/music/new.mp3");
}

TEST_F(ScheduleTest, AnAlarmNotArmedOrWithAnEmptySongBox) {
  Run([&] {
    EnterTime("10", "0", "5");
    TickEverySecond(kStart, kEntered);  // not armed: only the label
    EXPECT_TRUE(hp.CallsOf<PlayCall>().empty());

    Edit(unit::编辑框1, "a.mp3");
    Edit(unit::编辑框秒, "9");
    hp.Click(unit::闹钟);
    // Arming needed a song, but the box is read again when the second comes. Emptying it in
    // between does not stop the alarm: the player is still called, with an empty path.
    Edit(unit::编辑框1, "");
    TickEverySecond(kEntered + 1, kStart + 9);
  });
  const auto plays = hp.CallsOf<PlayCall>();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].path, "");
}

// The player is told, in order, what to get ready for: the armed song, again when its box
// changes, and nothing once the alarm is cancelled.
std::vector<Text> Prepared(const headless::HeadlessBackend& hp) {
  std::vector<Text> paths;
  for (const PrepareCall& call : hp.CallsOf<PrepareCall>()) paths.push_back(call.path);
  return paths;
}

// Preparing happens at arming and then at a tick that finds the song changed. An edit alone does
// nothing, and neither does a tick with the same song. An empty path tells the player to let the
// song go.
TEST_F(ScheduleTest, TheArmedSongIsPreparedBeforeItsMessageAndWhenItsBoxChanges) {
  Run([&] {
    EnterTime("10", "0", "9");
    Edit(unit::编辑框1, "/music/a.mp3");
    TickAt(kStart);  // not armed: nothing to prepare
    EXPECT_TRUE(Prepared(hp).empty());
    hp.AnswerNextMessage([&](const MessageCall&) {
      EXPECT_EQ(Prepared(hp), std::vector<Text>{"/music/a.mp3"});
      return 0;
    });
    hp.Click(unit::闹钟);
    TickEverySecond(kStart + 1, kStart + 2);  // unchanged: not again
    EXPECT_EQ(Prepared(hp).size(), 1u);
    Edit(unit::编辑框1, "/music/b.mp3");
    EXPECT_EQ(Prepared(hp).size(), 1u);  // at the next tick, not on the edit
    TickAt(kStart + 3);
    EXPECT_EQ(Prepared(hp).back(), "/music/b.mp3");
    // The alarm remains armed after firing at kStart + 9, but the song is unchanged, so the ticks
    // up to kStart + 12 must not prepare it again.
    TickEverySecond(kStart + 4, kStart + 12);  // fires at :09; nothing is prepared after it
    ASSERT_EQ(hp.CallsOf<PlayCall>().size(), 1u);
    EXPECT_EQ(Prepared(hp), (std::vector<Text>{"/music/a.mp3", "/music/b.mp3"}));

    hp.Click(unit::按钮5);  // cancelled: the next tick lets the song go
    TickAt(kStart + 13);
    EXPECT_EQ(Prepared(hp).back(), "");
    // The clock stands at 10:00:13, past the old entry of 9, so arming again needs a later second.
    Edit(unit::编辑框秒, "20");
    hp.Click(unit::闹钟);  // armed again with the same song: prepared again
    EXPECT_EQ(Prepared(hp).back(), "/music/b.mp3");
    hp.Click(unit::按钮5);
    hp.Click(unit::闹钟);  // cancelled and armed between two ticks: still prepared anew
    TickAt(kStart + 14);
  });
  // In order: armed, box changed, let go after the cancel, armed again, and armed once more after
  // a cancel that no tick saw. That last cancel leaves no empty path behind, but the song must
  // still be prepared a second time.
  EXPECT_EQ(Prepared(hp), (std::vector<Text>{"/music/a.mp3", "/music/b.mp3", "", "/music/b.mp3",
                                             "/music/b.mp3"}));
}

// ---------------------------------------------------------------- tray and about

TEST_F(ScheduleTest, TrayHidesAndOnlyADoubleClickBringsTheWindowBack) {
  Run([&] {
    hp.Click(unit::按钮2);
    EXPECT_FALSE(hp.WindowShown());
    EXPECT_TRUE(hp.Core().HasTrayIcon());
    hp.TrayMouse(tray::kLeftClick);
    hp.TrayMouse(tray::kRightClick);
    EXPECT_FALSE(hp.WindowShown());

    TickAt(kStart + 1);  // timers go on while hidden
    EXPECT_NE(ClockLabel().find("10\xCA\xB1"), Text::npos);

    hp.TrayMouse(tray::kLeftDoubleClick);
    EXPECT_TRUE(hp.WindowShown());
    EXPECT_EQ(hp.Core().Focused(), unit::按钮2);
    hp.TrayMouse(tray::kLeftDoubleClick);  // already shown: nothing changes
    EXPECT_TRUE(hp.WindowShown());

    // Showing the window left the icon in place, so this click finds one already there. It makes a
    // second tray call, which is why two are expected below.
    hp.Click(unit::按钮2);  // replaces the image; still one icon
    EXPECT_FALSE(hp.WindowShown());
    hp.TrayMouse(tray::kLeftDoubleClick);
  });
  const auto trays = hp.CallsOf<headless::TrayCall>();
  ASSERT_EQ(trays.size(), 2u);
  const auto ico = TrayIconIco();
  EXPECT_EQ(trays[0].ico, ByteArray(ico.begin(), ico.end()));
  EXPECT_EQ(trays[0].tip, "");
  EXPECT_TRUE(hp.CallsOf<headless::MinimizeCall>().empty());
}

TEST_F(ScheduleTest, AnIconTheNotificationAreaWillNotTakeBackBringsTheHiddenWindowBack) {
  Run([&] {
    hp.Click(unit::按钮2);
    ASSERT_FALSE(hp.WindowShown());
    // The window is hidden and the icon was the way to bring it back, so losing the icon must show
    // the window again. The model's visible property has to follow, or the framework and the
    // backend would disagree.
    hp.LoseTrayIcon();
    EXPECT_TRUE(hp.WindowShown());
    EXPECT_TRUE(AsBool(hp.Core().Model().Get(kWindowUnit, prop::kVisible)));
    EXPECT_FALSE(hp.Core().HasTrayIcon());
    EXPECT_EQ(hp.Core().Focused(), unit::按钮2);

    hp.Click(unit::按钮2);  // a notification area that came back takes a new icon
    EXPECT_FALSE(hp.WindowShown());
    EXPECT_TRUE(hp.Core().HasTrayIcon());
  });
  EXPECT_EQ(hp.CallsOf<headless::TrayCall>().size(), 2u);
}

TEST_F(ScheduleTest, WithoutANotificationAreaTheWindowIsMinimisedNotLost) {
  hp.SetNotificationArea(false);
  Run([&] {
    hp.Click(unit::按钮2);
    // Minimised still counts as shown: the window was not hidden, so the taskbar can restore it.
    EXPECT_TRUE(hp.WindowShown());
    EXPECT_TRUE(hp.WindowMinimized());
    EXPECT_FALSE(hp.Core().HasTrayIcon());
    hp.RestoreFromTaskbar();
    EXPECT_EQ(hp.Core().Focused(), unit::按钮2);
    // Esc after the restore shows that the window takes keys again, and it ends the program, as
    // the posted quit confirms.
    hp.Press(Key::Esc);
  });
  EXPECT_EQ(hp.CallsOf<headless::MinimizeCall>().size(), 1u);
  EXPECT_TRUE(hp.QuitPosted());
}

// The double click brings back a hidden window, which the first one does here. A window minimised
// afterwards is not hidden, so the second double click leaves it as it is.
TEST_F(ScheduleTest, AWindowMinimisedByItsBoxStaysMinimisedOnADoubleClick) {
  Run([&] {
    hp.Click(unit::按钮2);
    hp.TrayMouse(tray::kLeftDoubleClick);
    hp.Minimize();
    hp.TrayMouse(tray::kLeftDoubleClick);
    EXPECT_TRUE(hp.WindowMinimized());
  });
}

TEST_F(ScheduleTest, TheAboutBoxShowsTheSiteWithTheExclamationIcon) {
  Run([&] { hp.Click(unit::按钮3); });
  const auto messages = hp.CallsOf<MessageCall>();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text,
            "Velmora\xC8\xED\xBC\xFE\xD5\xBE|vel.test \xCC\xE1\xB9\xA9\xB7\xD6\xCF\xED!\r\n"
            "\xCF\xEA\xCF\xB8\xB2\xD9\xD7\xF7\xBA\xCD\xB8\xFC\xB6\xE0Velmora\xD4\xAD\xB4\xB4"
            "\xD7\xF7\xC6\xB7\xC7\xEB\xB5\xC7\xC2\xBD:vel.test");
  // The Win32 value for an OK box with the exclamation icon; the arming messages use style 0,
  // without an icon.
  EXPECT_EQ(messages[0].style, 0x30);
  EXPECT_EQ(messages[0].title, "Velmora\xCC\xE1\xCA\xBE");  // Velmora提示
}

}  // namespace
}  // namespace pellowin
